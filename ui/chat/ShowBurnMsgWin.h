#pragma once

#include "model/Session.h"
#include "network/http/TransferObserver.h"
#include "ui/chat/BaseShowBurnMsgWin.h"

#include <QPointer>

#include <string>

class CSessionView;

// The burn-after-reading viewer of one received file message: it follows
// the download of the file (reported under the message id, or under
// "thumbnail_" and the id). Only a download that succeeded and left the
// file on disk starts the row's countdown, hands the file to the desktop and
// closes the viewer; a failed one keeps the viewer open with the reason and
// a retry, starts no countdown and so sends no receipt. A file that could
// run code is shown in its folder, never opened.
class CShowBurnMsgWin : public CBaseShowBurnMsgWin, public CTransferObserver
{
    Q_OBJECT

public:
    explicit CShowBurnMsgWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setMessageId(const std::wstring& id) { m_messageId = id; }
    const std::wstring& messageId() const { return m_messageId; }
    void setConversation(const CSession& conversation) { m_conversation = conversation; }
    void setSessionView(CSessionView* view) { m_sessionView = view; }

    void onProgress(const std::wstring& id, int percent) override;
    void onFinished(const std::wstring& id, int status) override;

protected:
    void onRetry() override;

private:
    std::wstring m_messageId;
    CSession m_conversation;
    QPointer<CSessionView> m_sessionView;
};
