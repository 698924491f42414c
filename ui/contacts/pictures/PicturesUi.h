#pragma once

// Registers the picture windows' built-in images (the photo viewer's bar,
// the screenshot form's tool bar). Safe to call more than once; the windows
// call it themselves.
void initPicturesResources();
