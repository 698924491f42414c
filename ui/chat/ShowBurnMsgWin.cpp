/*
 * Reacts to transfer reports for the one message the viewer holds, and looks that message up
 * afresh on each matching end and each retry. onProgress moves the bar; onFinished either starts
 * the row's countdown, opens the file and closes, or shows the failure; onRetry downloads again,
 * and its end comes back through onFinished. The message id and conversation must be set before,
 * since reports are dropped while the id is empty.
 */
#include "ui/chat/ShowBurnMsgWin.h"

#include "model/Message.h"
#include "network/controller/api/IWindowControls.h"
#include "foundation/SafeOpen.h"
#include "ui/chat/SessionRichItem.h"
#include "ui/chat/SessionView.h"
#include "ui/kit/PushButton.h"

#include <QFileInfo>

namespace {

const std::wstring kThumbnailPrefix = L"thumbnail_";

// 206 is HTTP partial content, the answer to a ranged request, and counts as success just as 200
// does.
bool succeeded(int status)
{
    return status == 200 || status == 206;
}

} // namespace

CShowBurnMsgWin::CShowBurnMsgWin(QWidget* parent, Qt::WindowFlags flags) : CBaseShowBurnMsgWin(parent, flags) {}

void CShowBurnMsgWin::onProgress(const std::wstring& id, int percent)
{
    if (!m_messageId.empty() && id == m_messageId)
        setProgress(percent);
}

void CShowBurnMsgWin::onFinished(const std::wstring& id, int status)
{
    // Both kinds of report lead to the same message: "thumbnail_42" becomes "42" before the
    // comparison.
    std::wstring own = id;
    if (own.compare(0, kThumbnailPrefix.size(), kThumbnailPrefix) == 0)
        own.erase(0, kThumbnailPrefix.size());
    if (m_messageId.empty() || own != m_messageId)
        return;
    // Read means seen: only a file that arrived counts down (and so is
    // receipted and deleted); a failed download keeps everything for a retry.
    CMessage message;
    const bool found = windowControls().chat().getMessage(message, m_conversation.id, m_messageId,
                                                          static_cast<SessionType>(m_conversation.belong));
    // A message no longer stored leaves the path empty, which leads to the failure branch with the
    // retry button hidden.
    const QString path = found ? QString::fromStdWString(message.attachLocalPath(false)) : QString();
    if (!succeeded(status) || path.isEmpty() || !QFileInfo(path).isFile()) {
        showFailure(found ? QStringLiteral("文件接收失败，可重新接收。") : QStringLiteral("此消息已不存在。"));
        retryButton()->setVisible(found);
        return;
    }
    if (m_sessionView) {
        if (auto* item = qobject_cast<CSessionRichItem*>(m_sessionView->itemById(QString::fromStdWString(m_messageId))))
            item->startBurnCountdown();
    }
    openBurnFile(path);
    close();
}

void CShowBurnMsgWin::onRetry()
{
    CMessage message;
    if (!windowControls().chat().getMessage(message, m_conversation.id, m_messageId,
                                            static_cast<SessionType>(m_conversation.belong)))
        return;
    setProgress(0);
    windowControls().chat().downloadAttachment(message, std::wstring(), AttachmentPart::Full);
}
