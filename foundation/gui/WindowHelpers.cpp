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
    widget->move(std::max(0, x), std::max(0, y));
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
