#pragma once

#include <QString>

// The HTML of a stored text message for the history lists: faces as
// pictures of faceSize pixels, everything else escaped. Each literal,
// case-sensitive occurrence of keyword in the visible text is wrapped in a
// yellow highlight; the markup itself is never searched, so keywords such as
// "img", "24" or "nbsp" and keywords holding & < > " ' work as typed. A match
// that would cut through a face's bracketed key is left unmarked so the face
// stays a picture.
QString historyTextHtml(const QString& text, const QString& keyword, int faceSize);
