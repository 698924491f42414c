#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

class CHeadButton;

// The process-wide registry of which avatar buttons show which id, so a
// finished picture reaches every button of that id at once. It owns no
// button; a button removes itself when destroyed.
class CHeadWidgetManager
{
public:
    static constexpr const char* kMaskPath = "://Image/heads/140mask.png";

    CHeadWidgetManager();
    virtual ~CHeadWidgetManager();
    CHeadWidgetManager(const CHeadWidgetManager&) = delete;
    CHeadWidgetManager& operator=(const CHeadWidgetManager&) = delete;

    static CHeadWidgetManager* instance();

    void addWidget(CHeadButton* button, const QString& userId, const QString& key);
    bool contains(const QString& key, CHeadButton* button);
    void removeWidget(CHeadButton* button);
    void setHeadImage(const QString& id, const QImage& image);
    int count(const QString& key);

    // Rows drawn from their kept state have no button to refresh: they keep
    // the picture with the id's picture number and ask again when it moved
    // on, and their lists watch for finished pictures to draw them again.
    static quint64 pictureNumber(const QString& id);
    using PictureWatcher = std::function<void(const QString& id, const QImage& picture)>;
    static int watchPictures(PictureWatcher watcher);
    static void unwatchPictures(int handle);

protected:
    // Takes the button off every key but the one given (off every key
    // without one); the caller holds the mutex.
    void keepOnlyKey(CHeadButton* button, const QString* key);

    QMutex m_mutex;
    QHash<QString, QList<CHeadButton*>> m_widgets;
    // The keys each button is under, so taking a button off does not walk
    // every key of an organisation-size list.
    QHash<CHeadButton*, QStringList> m_keysOf;
};
