#pragma once

// Start-up of the widget kit, before any window: registers the built-in skin
// resources, installs the font substitutions and the accessibility factory of
// the kit's plain widgets, and puts the skinned message box behind the file
// helpers' dialogs. Safe to call more than once.
void initUiKit();
// Only the skin resources (":/Image/…", ":/sound/…").
void initKitResources();
