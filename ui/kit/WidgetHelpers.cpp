#include "ui/kit/WidgetHelpers.h"

#include <QFile>
#include <QPointer>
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
    if (!at.isNull()) {
        widget->move(at);
    }
    if (milliseconds <= 0) {
        return;
    }
    // The timer has no parent so it outlives nothing it should not; the guard
    // keeps it from closing a widget that was deleted before it fired.
    QPointer<QWidget> guarded(widget);
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [timer, guarded]() {
        timer->stop();
        timer->deleteLater();
        if (guarded) {
            guarded->close();
        }
    });
    timer->start(milliseconds);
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
    return keyText;
}
