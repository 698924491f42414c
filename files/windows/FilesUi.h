#pragma once

// Registers the file windows' built-in pictures (transfer panel marks, the
// loading animation). Safe to call more than once.
void initFilesResources();
