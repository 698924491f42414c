#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Masked avatars kept for reuse. A list shows the same picture on many rows
// (the skin's default avatar, a person in several groups), and each row asked
// for the same mask again. An entry is found by the picture's content, not
// by the QImage object, so a copy decoded afresh from the same file finds it
// too; the hit is confirmed pixel for pixel, so two pictures never share an
// entry by accident. Bounded by the bytes it holds; safe from any thread.
class CMaskedImageCache
{
public:
    // The picture shaped by the mask, as CImageLoader::maskImage gives it:
    // `size` empty means the mask's own size.
    static QImage masked(const QImage& image, const QString& maskPath, const QSize& size, bool grey);
    // The same at the picture's own size.
    static QImage maskedKeepSize(const QImage& image, const QString& maskPath, bool grey);

    // For tests and for the memory figures: entries now held, and emptying.
    static int count();
    static void clear();
    // The byte budget (default 16 MiB); the least recently used go first.
    static void setMaxBytes(int bytes);
};
