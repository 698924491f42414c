#pragma once

// Registers the file windows' built-in pictures (transfer panel marks, the
// loading animation). Safe to call more than once.
void initFilesResources();

class QWidget;

// The one widget that holds a frameless window's content, filling the window
// (margins 0): it carries the window's look once the shadow is set up around
// it.
QWidget* addContentWidget(QWidget* window);
