/*
 * Free helpers for single widgets: styling from a file, tagging, timed showing, hot-key text and
 * an off-screen first paint. They keep no state between calls. Those that load a style, set an id
 * or show for a time accept null and do nothing; drawOnceOffScreen() needs a real widget.
 */
#include "ui/kit/WidgetHelpers.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVariant>
#include <QWidget>

void loadStyleSheetFile(QWidget* widget, const QString& path)
{
    if (!widget) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    widget->setStyleSheet(QString::fromUtf8(file.readAll()));
}

void setIdProperty(QObject* object, const QString& id)
{
    if (object) {
        object->setProperty("id", id);
    }
}

void showWidgetFor(QWidget* widget, int milliseconds, const QPoint& at)
{
    if (!widget) {
        return;
    }
    widget->show();
    // QPoint(0, 0) counts as null, so it leaves the position alone.
    if (!at.isNull()) {
        widget->move(at);
    }
    if (milliseconds <= 0) {
        return;
    }
    // The widget is the timer's context: a widget deleted before it fires
    // takes the timer with it.
    QTimer::singleShot(milliseconds, widget, &QWidget::close);
}

QString hotKeyText(char key, int modifiers)
{
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    const QString keyText = QString(QChar::fromLatin1(key));
    if (modifiers == 0) {
        return {};
    }
    if (modifiers == (ctrl | shift | alt)) {
        return QStringLiteral("Ctrl + Shift + Alt + ") + keyText;
    }
    if (modifiers == (ctrl | alt)) {
        return QStringLiteral("Ctrl + Alt + ") + keyText;
    }
    if (modifiers == (ctrl | shift)) {
        return QStringLiteral("Ctrl + Shift + ") + keyText;
    }
    if (modifiers == ctrl) {
        return QStringLiteral("Ctrl + ") + keyText;
    }
    // Any other combination gives the bare key: Shift with 'A' gives "A".
    return keyText;
}

void drawOnceOffScreen(QWidget* widget, const QSize& size)
{
    const qreal scale = widget->devicePixelRatioF();
    // Sized in device pixels: 100x50 at scale 2 makes a 200x100 picture, still painted in 100x50
    // coordinates.
    QImage picture(size * scale, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}
