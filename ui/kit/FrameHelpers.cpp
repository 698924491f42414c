#include "ui/kit/FrameHelpers.h"

#include <QApplication>
#include <QImage>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

constexpr char kFirstFrameWatch[] = "veltaFirstFrameWatch";

// Gives the window back its opacity once its first frame is on the screen:
// the native window's first exposure paints and hands the whole frame over
// before the queued call runs.

class CFirstFrameWatch : public QObject
{
public:
    CFirstFrameWatch(QWidget* window, qreal opacity) : QObject(window), m_window(window), m_opacity(opacity)
    {
        setObjectName(QString::fromLatin1(kFirstFrameWatch));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && m_window->windowHandle()) {
            // The native window is made by now and is the one that is mapped.
            m_window->removeEventFilter(this);
            m_window->windowHandle()->installEventFilter(this);
        } else if (watched == m_window->windowHandle() && event->type() == QEvent::Expose &&
                   m_window->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            QPointer<QWidget> window(m_window);
            const qreal opacity = m_opacity;
            QMetaObject::invokeMethod(
                m_window, [window, opacity] {
                    if (window)
                        window->setWindowOpacity(opacity);
                },
                Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
    qreal m_opacity;
};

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

void keepUnseenUntilDrawn(QWidget* window)
{
    if (!window || !window->isWindow() || window->isVisible())
        return;
    // Asked again before the first frame came: the opacity to give back is
    // the one the first watch keeps, not the nought it set.
    if (window->findChild<QObject*>(QString::fromLatin1(kFirstFrameWatch), Qt::FindDirectChildrenOnly))
        return;
    new CFirstFrameWatch(window, window->windowOpacity());
    window->setWindowOpacity(0.0);
}
