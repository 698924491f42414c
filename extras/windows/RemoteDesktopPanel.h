#pragma once

#include "ui/kit/VBoxLayout.h"

#include <QString>

class CPushButton;
class QFont;
class QLabel;

// The remote-desktop tab of the chat window's side panel: a picture, a
// status line and the buttons of the request's state. Outgoing (we asked):
// cancel. Incoming (we were asked): refuse and accept. Running: disconnect,
// which counts as cancel. It only reports the clicks.
class CRemoteDesktopPanel : public CVBoxLayout
{
    Q_OBJECT
public:
    // The parent is ignored: the side panel places the panel in a tab.
    explicit CRemoteDesktopPanel(QWidget* parent = nullptr);

    void setRequestMode(bool outgoing);
    // The running look: only disconnect, and the running picture.
    void setActive();
    void setStatusText(const QString& text);

    QString pictureImage() const { return m_pictureImage; }
    CPushButton* refuseButton() const { return m_refuse; }
    CPushButton* acceptButton() const { return m_accept; }
    CPushButton* cancelButton() const { return m_cancel; }
    CPushButton* disconnectButton() const { return m_disconnect; }
    QLabel* statusLabel() const { return m_status; }

signals:
    void refuse();
    void accept();
    void cancel();

public slots:
    void onBtnRefuseCliceed(bool checked = false);
    void onBtnAcceptCliceed(bool checked = false);
    void onBtnCancelCliceed(bool checked = false);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setPicture(const QString& name);
    void balanceStatus();

    CPushButton* m_picture = nullptr;
    CPushButton* m_refuse = nullptr;
    CPushButton* m_accept = nullptr;
    CPushButton* m_cancel = nullptr;
    CPushButton* m_disconnect = nullptr;
    QLabel* m_status = nullptr;
    QString m_pictureImage;
};

// How many lines `text` takes in `font` when wrapped at `width` pixels, as a
// word-wrapped label wraps it.
int wrappedLineCount(const QString& text, const QFont& font, int width);

// The video tab: "对方邀请你视频通话..." with refuse and answer.
class CVideoAcceptPanel : public CVBoxLayout
{
    Q_OBJECT
public:
    explicit CVideoAcceptPanel(QWidget* parent = nullptr);

    CPushButton* refuseButton() const { return m_refuse; }
    CPushButton* acceptButton() const { return m_accept; }

signals:
    void refuse();
    void accept();

public slots:
    void onBtnRefuseCliceed(bool checked = false);
    void onBtnAcceptCliceed(bool checked = false);

private:
    CPushButton* m_refuse = nullptr;
    CPushButton* m_accept = nullptr;
};

// Makes the side panel's pictures and style sheets available (once).
void initRtcPanelResources();

namespace rtc_panels {
// A request button: 80 x 28, the background colour, radius 5, 14 px white
// "Microsoft YaHei".
CPushButton* makeButton(const QString& text, const char* background, QWidget* parent);
} // namespace rtc_panels
