#pragma once

#include "network/UIObserverManager.h"
#include "ui/kit/HeadWidgetManager.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QString>

#include <functional>

class CGroup;
class CPhoto;
class CSession;
class CUser;

// Asks the core for an avatar: fills the photo at once with the local file
// and its picture (or the default picture of the kind) and queues a
// download whose result arrives later as a head-image notification. Without
// one, the registry asks the window controls (windowControls()).
using HeadPhotoRequest = std::function<void(const QString& id, int kind, CPhoto& out)>;

// The registry with the entry points the windows call: it gives a button
// its picture now and refreshes every button of an id when the finished
// picture arrives on the UI notification bus.
class CHeadWidgetManagerEx : public CHeadWidgetManager, public CUIObservable
{
public:
    explicit CHeadWidgetManagerEx(HeadPhotoRequest request = HeadPhotoRequest());
    ~CHeadWidgetManagerEx() override;

    static CHeadWidgetManagerEx* instanceEx();

    void setPhotoRequest(HeadPhotoRequest request) { m_request = std::move(request); }
    void setHead(CHeadButton* button, const QString& id, int kind);
    void setUserHead(CHeadButton* button, const CUser* user);
    void setGroupHead(CHeadButton* button, const CGroup* group);
    void setSessionHead(CHeadButton* button, const CSession* session);
    static void maskImage(QImage& image, bool gray);
    // Fills out with the picture of the id now. shown: for a button or row
    // that the finished picture reaches later (HeadImage), which may show
    // the default picture until then: a picture file is then never decoded
    // on the GUI thread.
    void loadHeadPhoto(const QString& id, int kind, CPhoto* out, bool shown = false);

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

private:
    // A run of rows of one sender (a burst of messages) asks for the picture
    // once: what an id was given is given again for a short time, or until
    // a new picture of it arrives. GUI thread.
    static constexpr qint64 RecentHeadMs = 10000;
    static constexpr int RecentHeadLimit = 64;
    struct RecentHead {
        QImage picture; // masked, grey for a grey button
        QImage colour;  // for a grey button: the picture it shows once back in colour
        QString path;
        qint64 at = 0;
    };

    HeadPhotoRequest m_request;
    QHash<QString, RecentHead> m_recent;
    QElapsedTimer m_clock;
};

// The same request for callers that want the picture without a button.
void loadHeadPhoto(const QString& id, int kind, CPhoto* out);
