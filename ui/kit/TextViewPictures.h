#pragma once

#include <QVariant>

class QUrl;

// Pictures built into the program (emoticons and the like, ":/" and "qrc:"
// paths) decoded once for every text view of the process: a conversation
// shows the same few faces in hundreds of rows, each with its own document.
// Null for any other address, which the view then loads itself.
QVariant builtInTextPicture(const QUrl& name);
