/*
 * Plays the video of one chat message, from its local file or after downloading it. playMessage
 * stores the message's ids and path, then either plays at once or requests the download; the
 * transfer callbacks use the stored values to recognise their message and to play it on success.
 * Both ways end in startCountdown.
 */
#include "extras/windows/VideoPlayer.h"
#include "ui/kit/FrameHelpers.h"

#include "model/Message.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/SkinManager.h"

#include <QCloseEvent>
#include <QFileInfo>

CVideoPlayer::CVideoPlayer(std::unique_ptr<IMediaBackend> backend, QWidget* parent)
    : CAVPlayer(std::move(backend), parent)
{
    setWindowKey(this, QString::fromLatin1(kWindowName));
    CSkinManager* skins = CSkinManager::instance();
    // Without a skin manager the title is just "播放器".
    setWindowTitle((skins ? skins->projectName() : QString()) + QStringLiteral("播放器"));
}

void CVideoPlayer::playMessage(const CMessage& message)
{
    // Stored before any download is requested, since onProgress and onFinished compare against
    // this id.
    m_messageId = message.id;
    m_conversationId = message.sessionId();
    m_burn = message.callback == 1;
    m_videoPath = QString::fromStdWString(message.attachLocalPath(false));

    // A directory or a path with no file behind it counts as not downloaded.
    if (!m_videoPath.isEmpty() && QFileInfo(m_videoPath).isFile()) {
        setPlayerState(Playing);
        play(m_videoPath);
        startCountdown();
        return;
    }
    // What played before goes quiet while this one downloads.
    stopAndClear();
    windowControls().chat().downloadAttachment(message, std::wstring(), AttachmentPart::Full);
    setPlayerState(Downloading);
}

void CVideoPlayer::onProgress(const std::wstring& id, int percent)
{
    if (m_messageId.empty() || id != m_messageId)
        return;
    setDownloadProgress(qMin(percent, 100));
}

void CVideoPlayer::onFinished(const std::wstring& id, int status)
{
    if (m_messageId.empty() || id != m_messageId)
        return;
    // HTTP 200 is a full reply and 206 a partial-content one; both count as success, and any other
    // status ends in Invalid.
    if (status == 200 || status == 206) {
        setDownloadProgress(0);
        setPlayerState(Playing);
        play(m_videoPath);
        startCountdown();
        return;
    }
    setPlayerState(Invalid);
}

void CVideoPlayer::startCountdown()
{
    // Needs both a burn message and a starter that has been set; otherwise playing has no further
    // effect.
    if (m_burn && m_countdown)
        m_countdown(m_conversationId, m_messageId);
}

void CVideoPlayer::closeEvent(QCloseEvent* event)
{
    stopAndClear();
    CAVPlayer::closeEvent(event);
    setPlayerState(Stopped);
}
