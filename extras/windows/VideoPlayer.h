#pragma once

#include "extras/windows/AVPlayer.h"
#include "network/http/TransferObserver.h"

#include <functional>
#include <string>

class CMessage;

// The player of a chat message's video: plays the local file, or asks for
// the attachment's download, shows its progress and plays it when it is
// complete. Transfer reports for other ids are ignored.
class CVideoPlayer : public CAVPlayer, public CTransferObserver
{
    Q_OBJECT

public:
    explicit CVideoPlayer(std::unique_ptr<IMediaBackend> backend = nullptr, QWidget* parent = nullptr);

    // The accessible name the window is found by.
    static constexpr const char* kWindowName = "CVideoPlayer";

    // Starts the burn-after-reading countdown of a message in its open chat
    // window (conversation id, message id); the main window sets it.
    using CountdownStarter = std::function<void(const std::wstring& conversationId, const std::wstring& messageId)>;
    void setCountdownStarter(CountdownStarter starter) { m_countdown = std::move(starter); }

    void playMessage(const CMessage& message);

    void onProgress(const std::wstring& id, int percent) override;
    void onFinished(const std::wstring& id, int status) override;

    std::wstring messageId() const { return m_messageId; }
    QString videoPath() const { return m_videoPath; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startCountdown();

    std::wstring m_messageId;
    std::wstring m_conversationId;
    QString m_videoPath;
    bool m_burn = false;
    CountdownStarter m_countdown;
};
