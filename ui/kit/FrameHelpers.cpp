#include "ui/kit/FrameHelpers.h"

#include <QApplication>
#include <QImage>
#include <QMetaObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

constexpr char kWindowKey[] = "veltaWindowKey";

} // namespace

void setWindowKey(QWidget* window, const QString& key)
{
    if (window) {
        window->setProperty(kWindowKey, key);
    }
}

QString windowKey(const QWidget* window)
{
    return window ? window->property(kWindowKey).toString() : QString();
}

QWidget* findChildWindow(const QString& key)
{
    if (key.isEmpty()) {
        return nullptr;
    }
    for (QWidget* widget : QApplication::allWidgets()) {
        if (windowKey(widget) == key) {
            return widget;
        }
    }
    return nullptr;
}

bool isMaxOrFullScreen(const QWidget* widget)
{
    return widget && (widget->isMaximized() || widget->isFullScreen());
}

void showMaximizedToDesktop(QWidget* widget)
{
    if (!widget) {
        return;
    }
    widget->showMaximized();
    if (qApp->devicePixelRatio() > 1.0 && (widget->windowFlags() & Qt::FramelessWindowHint)) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            widget->setGeometry(screen->availableGeometry());
        }
    }
}

void flashWindow(QWidget* widget)
{
    if (!widget || !widget->isWindow()) {
        return;
    }
    // Twenty flashes of 400 ms.
    QApplication::alert(widget, 20 * 400);
}

void stopFlashWindow(QWidget* widget)
{
    if (!widget || !widget->isWindow() || !widget->windowHandle()) {
        return;
    }
    // A second alert is ignored while one is on, so it cannot end the first;
    // the window's own clearing slot (what a timed alert runs) does.
    QMetaObject::invokeMethod(widget->windowHandle(), "_q_clearAlert", Qt::DirectConnection);
}

QRect keptOnDesktop(const QRect& wanted, const QList<QRect>& workAreas)
{
    QRect desktop;
    for (const QRect& area : workAreas) {
        desktop = desktop.united(area);
    }
    if (desktop.isEmpty()) {
        return wanted;
    }
    QRect kept(wanted.topLeft(), wanted.size().boundedTo(desktop.size()));
    kept.moveLeft(std::max(desktop.left(), std::min(kept.left(), desktop.right() + 1 - kept.width())));
    kept.moveTop(std::max(desktop.top(), std::min(kept.top(), desktop.bottom() + 1 - kept.height())));
    return kept;
}

bool isDarkBehind(const QImage& picture, const QRect& area)
{
    const QRect inside = area.intersected(picture.rect());
    if (inside.isEmpty()) {
        return false;
    }
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = line[x];
            const double alpha = qAlpha(pixel) / 255.0;
            // Perceived brightness, the uncovered part counted as white.
            sum += alpha * (0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel)) + (1 - alpha) * 255;
        }
    }
    return sum / (double(inside.width()) * inside.height()) < 160;
}
