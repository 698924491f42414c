#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The message view builds hundreds of small widgets while a conversation
// opens, so its rows set fonts and colours directly (no style sheet per
// widget, which costs a full re-polish each).
namespace ChatLook {
QString fontFamily();
// Font family and pixel size, and the text colour when it is valid.
void setFont(QWidget* widget, int pixelSize, const QColor& textColor = QColor());
// The skin image root ("://Image" when there is no skin manager).
QString imageRoot();
// The mark of a message whose sending failed: the chat row's send-again
// button and the message manager's row show this picture.
QString sendFailedImage();
// The text for a label of one line: every control character and line or
// paragraph separator shows as a blank. A file name may hold line breaks
// (a Linux name can), and would otherwise run over what lies under it.
QString oneLine(QString text);
// A colour from the skin's "public" section; invalid when absent.
QColor publicColor(const QString& key);
// The frame rule of a small white sub-window (a viewer over the chat): the
// skin's sub-window border, rounded, for the widget class named.
QString subWindowFrameRule(const QString& className);
} // namespace ChatLook
