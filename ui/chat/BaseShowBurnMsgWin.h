#pragma once

#include "ui/kit/Frame.h"

#include <string>

class CLabel;
class CProgressBar;
class CPushButton;
class QTextBrowser;

// The widgets of the burn-after-reading viewer: a head row with the flame
// picture, the tip and the close button; the message text (read only, only
// links clickable, nothing selectable or copyable); a download bar and a
// failure row with a retry button for a file. Key presses never reach the
// text. CShowBurnMsgWin adds the behaviour.
class CBaseShowBurnMsgWin : public CFrame
{
    Q_OBJECT

public:
    static constexpr int MaxSide = 600;

    explicit CBaseShowBurnMsgWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Shows the text with its faces and links; an empty text changes nothing.
    void showText(const std::wstring& text);
    void setTipText(const QString& text);
    QString tipText() const;
    void setProgress(int percent);
    // Shows the reason a file could not be fetched, with the retry button.
    void showFailure(const QString& reason);
    // Shows, fits the height to a short text and centres on the desktop.
    void showAndActive() override;

    QTextBrowser* browser() const { return m_browser; }
    CProgressBar* progressBar() const { return m_progressBar; }
    CLabel* failureLabel() const { return m_failureLabel; }
    CPushButton* retryButton() const { return m_retryButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void loadSkin() override;
    virtual void onRetry() {}

private:
    QTextBrowser* m_browser = nullptr;
    CLabel* m_tipLabel = nullptr;
    CPushButton* m_burnButton = nullptr;
    CProgressBar* m_progressBar = nullptr;
    QWidget* m_failureRow = nullptr;
    CLabel* m_failureLabel = nullptr;
    CPushButton* m_retryButton = nullptr;
};
