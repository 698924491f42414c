/*
 * Keeps undecoded file bytes in a hash keyed by path, guarded by one mutex, and decodes them
 * afresh whenever an image is asked for.
 */
#include "foundation/gui/ImageCache.h"

#include "foundation/gui/ImageHelpers.h"

CImageCache& CImageCache::instance()
{
    static CImageCache cache;
    return cache;
}

bool CImageCache::insert(const CImageCacheEntry* entry)
{
    if (!entry) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // An entry already stored under this path is replaced.
    m_entries.insert(entry->path, *entry);
    return true;
}

bool CImageCache::remove(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.remove(path) > 0;
}

void CImageCache::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

bool CImageCache::contains(const QString& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.contains(path);
}

bool CImageCache::loadImage(QImage* image, const QString& path) const
{
    QByteArray bytes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_entries.constFind(path);
        if (it == m_entries.constEnd()) {
            return false;
        }
        // QByteArray shares its data by reference count, so this copy is cheap and outlives a
        // remove() while decoding runs unlocked.
        bytes = it->bytes;
    }
    if (image) {
        *image = decodeImageData(bytes);
    }
    return true;
}
