#include "foundation/gui/WindowHelpers.h"

#include "foundation/gui/ImageHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <functional>

QSize fitSize(int w, int h, int maxW, int maxH)
{
    if (w <= maxW && h <= maxH) {
        return QSize(w, h);
    }
    if (w <= 0 || h <= 0 || maxW <= 0 || maxH <= 0) {
        return QSize(std::max(0, std::min(w, maxW)), std::max(0, std::min(h, maxH)));
    }
    const double e = std::max(double(w) / std::min(w, maxW) + 0.00001, double(h) / std::min(h, maxH) + 0.00001);
    return QSize(int(w / e), int(h / e));
}

QRect popupRectAt(const QPoint& at, const QSize& size)
{
    QRect rect(at, size);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return rect;
    }
    const QRect area = screen->geometry();
    if (at.x() + size.width() > area.width()) {
        rect.moveLeft(std::max(0, at.x() - size.width()));
    }
    if (at.y() + size.height() > area.height()) {
        rect.moveTop(std::max(0, at.y() - size.height()));
    }
    return rect;
}

namespace {

std::function<QList<QRect>(quintptr)>& otherWindowsSource()
{
    static std::function<QList<QRect>(quintptr)> source;
    return source;
}

// How far a window steps from one it would cover exactly.
constexpr int kCascadeStep = 32;

// Moves (x, y) down and to the right, by steps, off the top-left corner of
// every shown window of the program (its own top-level widgets and those the
// installed source names), so that the new window does not lie exactly over
// one of them; back to the area's top-left when the steps leave the area.
QPoint cascaded(const QWidget* widget, const QRect& area, QPoint at)
{
    QList<QRect> others =
        otherWindowsSource() ? otherWindowsSource()(static_cast<quintptr>(widget->internalWinId())) : QList<QRect>();
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != widget && window->isVisible() && !window->isMinimized())
            others << window->frameGeometry();
    }
    const auto taken = [&others](const QPoint& point) {
        return std::any_of(others.begin(), others.end(), [&point](const QRect& r) { return r.topLeft() == point; });
    };
    for (int step = 0; step < 64 && taken(at); ++step) {
        at += QPoint(kCascadeStep, kCascadeStep);
        if (!area.isEmpty()
            && (at.x() + widget->width() > area.right() + 1 || at.y() + widget->height() > area.bottom() + 1))
            at = QPoint(area.left() + (step + 1) % kCascadeStep, area.top());
    }
    return at;
}

} // namespace

void setOtherWindowsSource(std::function<QList<QRect>(quintptr exceptWindow)> source)
{
    otherWindowsSource() = std::move(source);
}

int centerWindow(QWidget* widget, QWidget* parent)
{
    if (!widget) {
        return 0;
    }
    const QScreen* screen = nullptr;
    int x = 0;
    int y = 0;
    if (parent) {
        const QPoint origin = parent->isWindow() ? parent->pos() : parent->mapToGlobal(QPoint(0, 0));
        x = origin.x() + (parent->width() - widget->width()) / 2;
        y = origin.y() + (parent->height() - widget->height()) / 2;
        screen = QGuiApplication::screenAt(origin + QPoint(parent->width() / 2, parent->height() / 2));
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        // Kept inside the work area, so the title bar and its buttons stay
        // reachable when the window is taller or wider than its parent.
        const QRect area = screen->availableGeometry();
        if (!parent) {
            x = area.left() + (area.width() - widget->width()) / 2;
            y = area.top() + (area.height() - widget->height()) / 2;
        }
        x = std::max(area.left(), std::min(x, area.left() + area.width() - widget->width()));
        y = std::max(area.top(), std::min(y, area.top() + area.height() - widget->height()));
    }
    QPoint at(std::max(0, x), std::max(0, y));
    if (widget->isWindow())
        at = cascaded(widget, screen ? screen->availableGeometry() : QRect(), at);
    widget->move(at);
    return 0;
}

bool isPointInWidget(const QWidget* widget, const QPoint& screenPoint)
{
    if (!widget) {
        return false;
    }
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(screenPoint);
}

void showAndActivate(QWidget* window)
{
    if (!window) {
        return;
    }
    if (window->isHidden()) {
        window->show();
        return;
    }
    if (window->isMinimized()) {
        if (window->windowState() & Qt::WindowMaximized) {
            window->showMaximized();
        } else {
            window->showNormal();
        }
    }
    window->activateWindow();
    window->raise();
}

void copyImageToClipboard(const QString& imagePath)
{
    QImage image;
    if (!loadImageFile(&image, imagePath) || !QApplication::clipboard()) {
        return;
    }
    auto* data = new QMimeData;
    data->setImageData(image);
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}
