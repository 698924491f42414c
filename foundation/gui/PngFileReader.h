#pragma once

// Qt reads a picture file named by its path (QPixmap(path), QIcon(path),
// QImage(path), the images of style sheets) by asking every installed image
// plug-in whether it reads a ".png" before its own PNG reader is used: with
// the common extra plug-in packages installed that loads some thirty
// libraries and their codecs at the first picture. A plug-in of the program
// named for the "png" suffix is asked first and alone; it reads the file with
// Qt's own PNG reader. Called once before the first picture is read.
void readPngFilesByName();
