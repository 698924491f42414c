/*
 * Gives the chat widgets their shared fonts, colours and image paths. Skin lookups go through the
 * single CSkinManager and cope with its absence: paths fall back to the built-in images, colours
 * come back invalid.
 */
#include "ui/chat/ChatLook.h"

#include "ui/kit/SkinManager.h"

#include <QPalette>
#include <QWidget>

namespace ChatLook {

QString fontFamily()
{
    return QStringLiteral("Microsoft YaHei");
}

QString oneLine(QString text)
{
    for (QChar& c : text) {
        // Each character is replaced one for one, so the length never changes: a CR LF pair
        // becomes two blanks.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

void setFont(QWidget* widget, int pixelSize, const QColor& textColor)
{
    QFont font = widget->font();
    font.setFamily(fontFamily());
    font.setPixelSize(pixelSize);
    widget->setFont(font);
    // Labels, text fields and buttons read their text colour from different palette roles, so all
    // three are set.
    if (textColor.isValid()) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, textColor);
        palette.setColor(QPalette::Text, textColor);
        palette.setColor(QPalette::ButtonText, textColor);
        widget->setPalette(palette);
    }
}

QString sendFailedImage()
{
    return imageRoot() + QStringLiteral("/SessionView/error.png");
}

QString imageRoot()
{
    CSkinManager* skin = CSkinManager::instance();
    const QString root = skin ? skin->imageDir() : QString();
    return root.isEmpty() ? QStringLiteral("://Image") : root;
}

QColor publicColor(const QString& key)
{
    CSkinManager* skin = CSkinManager::instance();
    if (!skin)
        return QColor();
    // The group has to be selected before value() reads from it. It is not put back, so other
    // users of the shared manager must select their own.
    skin->setGroup(QStringLiteral("public"));
    const QString text = skin->value(key);
    // Text that is not a colour also gives an invalid QColor, so callers check isValid().
    return text.isEmpty() ? QColor() : QColor(text);
}

QString subWindowFrameRule(const QString& className)
{
    QColor border = publicColor(QStringLiteral("SubWindowBorderColor"));
    if (!border.isValid())
        border = QColor(0xc8, 0xc8, 0xc8);
    // HexArgb writes alpha first, as style sheets expect: the fallback grey becomes #ffc8c8c8.
    return QStringLiteral("%1 { background: #ffffffff; border: 1px solid %2; border-radius: 8px; }")
        .arg(className, border.name(QColor::HexArgb));
}

} // namespace ChatLook
