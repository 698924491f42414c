#pragma once

// What the display shows, as a person sees it: the display server's own
// pixels, with other programs' windows, video and web pages in them. A test
// takes its picture once the display shows what the picture is for (a page's
// background, a video frame, a window drawn), never after a fixed wait.

#include "tests/support/WaitLimit.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <cstdlib>
#include <functional>

// The display's pixels of a rectangle in screen coordinates (the whole
// screen when it is empty).
inline QImage screenPixels(const QRect& area = QRect())
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QImage();
    if (area.isEmpty())
        return screen->grabWindow(0).toImage();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Waits until the display's pixels of the area are what shows accepts;
// *last gets the last picture looked at. The limit is this build's (see
// WaitLimit.h).
inline bool waitForScreen(const QRect& area, const std::function<bool(const QImage&)>& shows,
    QImage* last = nullptr, int timeoutMs = 30000)
{
    QImage picture;
    const bool shown = QTest::qWaitFor([&] {
        picture = screenPixels(area);
        return !picture.isNull() && shows(picture);
    }, velta_test::waitLimitMs(timeoutMs));
    if (last)
        *last = picture;
    return shown;
}

// Within a few steps of the other colour in each channel (the display may
// round).
inline bool nearColour(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The number of distinct colours in a picture, looked at every step pixels.
inline int colourCount(const QImage& picture, int step = 2)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += step) {
        for (int x = 0; x < picture.width(); x += step)
            colours.insert(picture.pixel(x, y));
    }
    return colours.size();
}

// The number of pixels in which two pictures of one size differ.
inline int changedPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    }
    return changed;
}
