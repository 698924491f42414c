/*
 * Keeps masked pictures in one process-wide store, keyed by a hash of the picture's pixels plus
 * the mask path, target size and grey flag. A miss is masked outside the store's lock, so two
 * threads may shape the same picture at once; the later insert then replaces the earlier entry.
 */
#include "foundation/gui/MaskedImageCache.h"

#include "foundation/gui/ImageLoader.h"

#include <QCache>
#include <QHash>

#include <mutex>

namespace {

struct Key
{
    uint contentHash = 0;
    QSize pictureSize;
    QString maskPath;
    QSize size;
    bool grey = false;

    bool operator==(const Key& other) const
    {
        return contentHash == other.contentHash && pictureSize == other.pictureSize && grey == other.grey &&
            size == other.size && maskPath == other.maskPath;
    }
};

// The picture's size is left to operator==; equal keys still hash equally. The width's factor
// keeps swapped sides apart: 40 x 50 gives 164010, 50 x 40 gives 204990.
uint qHash(const Key& key, uint seed = 0)
{
    return ::qHash(key.maskPath, seed) ^ key.contentHash ^ ::qHash(key.size.width() * 4099 + key.size.height()) ^
        (key.grey ? 0x9e3779b9u : 0u);
}

struct Entry
{
    QImage picture;
    QImage masked;
};

// Over the visible pixels of each line only: the padding at a line's end is
// not part of the picture.
uint contentHashOf(const QImage& image)
{
    const int lineBytes = (image.width() * image.depth() + 7) / 8;
    uint hash = static_cast<uint>(image.format());
    for (int y = 0; y < image.height(); ++y) {
        // Each line's hash seeds the next, so the order of lines counts.
        hash = qHashBits(image.constScanLine(y), static_cast<size_t>(lineBytes), hash);
    }
    return hash;
}

// Two pictures of the same content in different formats (a PNG decoded as
// ARGB32 and the same drawn as premultiplied) are different entries: the
// comparison below would refuse them anyway.
bool samePicture(const QImage& a, const QImage& b)
{
    // Equal cache keys mean shared pixel data, which spares the pixel comparison.
    return a.cacheKey() == b.cacheKey() || (a.format() == b.format() && a == b);
}

class Store
{
public:
    Store() : m_entries(16 * 1024 * 1024) {}

    QImage find(const Key& key, const QImage& picture)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Entry* entry = m_entries.object(key);
        // The result is copied while the lock is held, since another thread's insert may delete
        // the entry afterwards.
        return entry && samePicture(entry->picture, picture) ? entry->masked : QImage();
    }

    void insert(const Key& key, const QImage& picture, const QImage& masked)
    {
        const qint64 bytes = picture.sizeInBytes() + masked.sizeInBytes();
        std::lock_guard<std::mutex> lock(m_mutex);
        // The cache owns the entry and deletes it at once if its cost exceeds the whole budget.
        m_entries.insert(key, new Entry{picture, masked}, static_cast<int>(qMin<qint64>(bytes, INT_MAX)));
    }

    int count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.count();
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }

    void setMaxBytes(int bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.setMaxCost(bytes);
    }

private:
    std::mutex m_mutex;
    QCache<Key, Entry> m_entries;
};

Store& store()
{
    static Store instance;
    return instance;
}

} // namespace

QImage CMaskedImageCache::masked(const QImage& image, const QString& maskPath, const QSize& size, bool grey)
{
    if (image.isNull()) {
        return QImage();
    }
    const Key key{contentHashOf(image), image.size(), maskPath, size, grey};
    QImage shaped = store().find(key, image);
    if (!shaped.isNull()) {
        return shaped;
    }
    CImageLoader loader;
    loader.setUseCache(false);
    // maskImage fills in an empty size, so it gets a copy and the key keeps the size asked for.
    QSize out = size;
    shaped = loader.maskImage(image, maskPath, out, grey);
    if (!shaped.isNull()) {
        store().insert(key, image, shaped);
    }
    return shaped;
}

QImage CMaskedImageCache::maskedKeepSize(const QImage& image, const QString& maskPath, bool grey)
{
    return masked(image, maskPath, image.size(), grey);
}

int CMaskedImageCache::count()
{
    return store().count();
}

void CMaskedImageCache::clear()
{
    store().clear();
}

void CMaskedImageCache::setMaxBytes(int bytes)
{
    store().setMaxBytes(bytes);
}
