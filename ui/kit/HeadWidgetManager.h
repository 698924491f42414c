#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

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
