#pragma once

#include "foundation/gui/ImageCacheEntry.h"

#include <QHash>
#include <QImage>

#include <mutex>

// The process-wide cache of picture file bytes behind the avatar loader.
// Every operation is atomic; callers only ever get copies or decoded images.
class CImageCache
{
public:
    static CImageCache& instance();

    // False for a null entry; otherwise stores a copy under its path.
    bool insert(const CImageCacheEntry* entry);
    bool remove(const QString& path);
    void clear();
    bool contains(const QString& path) const;
    // Decodes the cached bytes of the path; false when nothing is cached.
    bool loadImage(QImage* image, const QString& path) const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, CImageCacheEntry> m_entries;
};
