/*
 * Keeps track of which avatar buttons show which key and hands each arriving picture to them. Two
 * maps mirror each other under m_mutex: m_widgets leads from key to buttons, m_keysOf from button
 * to keys, so a button can be dropped without searching every key. Picture numbers and watchers
 * are kept apart from these maps, outside the mutex.
 */
#include "ui/kit/HeadWidgetManager.h"

#include "foundation/gui/MaskedImageCache.h"
#include "ui/kit/HeadButton.h"

#include <QMutexLocker>

namespace {

CHeadWidgetManager* g_registry = nullptr;

// Used on the window thread only, as the pictures arrive there.
QHash<QString, quint64>& pictureNumbers()
{
    static QHash<QString, quint64> numbers;
    return numbers;
}

QHash<int, CHeadWidgetManager::PictureWatcher>& pictureWatchers()
{
    static QHash<int, CHeadWidgetManager::PictureWatcher> watchers;
    return watchers;
}

} // namespace

CHeadWidgetManager::CHeadWidgetManager()
{
    g_registry = this;
}

CHeadWidgetManager::~CHeadWidgetManager()
{
    // A newer registry may have taken the pointer over; it stays in place then.
    if (g_registry == this) {
        g_registry = nullptr;
    }
}

CHeadWidgetManager* CHeadWidgetManager::instance()
{
    return g_registry;
}

void CHeadWidgetManager::addWidget(CHeadButton* button, const QString& userId, const QString& key)
{
    // contains() locks m_mutex itself, so it is called before the lock below.
    if (!button || contains(key, button)) {
        return;
    }
    QMutexLocker lock(&m_mutex);
    // A button keeps its first user id when it is added under further keys.
    if (button->userId().isEmpty()) {
        button->setUserId(userId);
    }
    m_widgets[key].append(button);
    m_keysOf[button].append(key);
}

bool CHeadWidgetManager::contains(const QString& key, CHeadButton* button)
{
    QMutexLocker lock(&m_mutex);
    return m_widgets.value(key).contains(button);
}

int CHeadWidgetManager::count(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    return m_widgets.value(key).size();
}

void CHeadWidgetManager::removeWidget(CHeadButton* button)
{
    QMutexLocker lock(&m_mutex);
    keepOnlyKey(button, nullptr);
}

// The caller holds m_mutex. A null key drops every registration. The button serves only as a map
// key and is not dereferenced, which matters because its destructor leads here.
void CHeadWidgetManager::keepOnlyKey(CHeadButton* button, const QString* key)
{
    auto keys = m_keysOf.find(button);
    if (keys == m_keysOf.end()) {
        return;
    }
    for (auto it = keys->begin(); it != keys->end();) {
        if (key && *it == *key) {
            ++it;
            continue;
        }
        auto buttons = m_widgets.find(*it);
        if (buttons != m_widgets.end()) {
            buttons->removeAll(button);
            if (buttons->isEmpty()) {
                m_widgets.erase(buttons);
            }
        }
        it = keys->erase(it);
    }
    if (keys->isEmpty()) {
        m_keysOf.erase(keys);
    }
}

quint64 CHeadWidgetManager::pictureNumber(const QString& id)
{
    // An id that has had no picture yet gives 0.
    return pictureNumbers().value(id);
}

int CHeadWidgetManager::watchPictures(PictureWatcher watcher)
{
    static int last = 0;
    // Handles count up from 1 and are not reused after unwatchPictures().
    pictureWatchers().insert(++last, std::move(watcher));
    return last;
}

void CHeadWidgetManager::unwatchPictures(int handle)
{
    pictureWatchers().remove(handle);
}

void CHeadWidgetManager::setHeadImage(const QString& id, const QImage& image)
{
    // Raised before the watchers run, so one that asks pictureNumber() already sees the new
    // number.
    ++pictureNumbers()[id];
    // A copy: a watcher may stop watching while it is told.
    const QList<PictureWatcher> watchers = pictureWatchers().values();
    for (const PictureWatcher& watcher : watchers) {
        watcher(id, image);
    }
    QMutexLocker lock(&m_mutex);
    const QList<CHeadButton*> buttons = m_widgets.value(id);
    if (buttons.isEmpty()) {
        return;
    }
    const QString mask = QString::fromLatin1(kMaskPath);
    const QImage normal = CMaskedImageCache::maskedKeepSize(image, mask, false);
    // The grey copy only for a button that shows it now: the masked-picture
    // cache would keep it (a full-size picture per person) for as long as
    // the cache lives, and a button going grey later makes it then.
    QImage grey;
    for (CHeadButton* button : buttons) {
        if (button->isGray() && grey.isNull()) {
            grey = CMaskedImageCache::maskedKeepSize(image, mask, true);
        }
        // A coloured button gets a null grey picture, which setImages() leaves unused.
        button->setImages(normal, button->isGray() ? grey : QImage());
    }
}
