#pragma once

// Accessibility for the kit's plain widgets without Qt's plug-in search.
//
// Qt makes an accessibility interface for a widget the first time it is
// shown. It asks, for each class of the widget from the most derived up, the
// installed factories and then its accessibility plug-ins by class name, and
// remembers only the names a plug-in answered: for the program's own classes
// (CWidget, CBubble, the chat rows ...) every new widget repeats the search,
// and each search reads the metadata of every plug-in linked in. A burst of
// texts shows hundreds of new rows that way.
//
// The factory installed here answers for a widget whose nearest Qt class is
// QWidget itself with the interface Qt would make for it in the end (a
// QAccessibleWidget in the Client role), so the search never starts. A widget
// built on any other Qt class (a label, a button, a frame, a list) is left
// to Qt, which gives those their own interfaces. Once, on the GUI thread.
void installKitAccessibility();
