#pragma once

class CMenu;

// The bare context menu of the kit's text widgets: a CMenu whose rows get
// 20 px side and 8 px top and bottom padding.
CMenu* newKitContextMenu();
