#pragma once

#include "extras/windows/IMediaBackend.h"
#include "ui/kit/Frame.h"

#include <QImage>
#include <QString>
#include <QTimer>

#include <memory>

class CAVSlider;
class CPushButton;
class CRoundProgressBar;
class QLabel;
class QPushButton;
class QWidget;

// The media player window: the picture with an overlay (big play picture,
// download ring or error text) and a control bar laid over its bottom (mute,
// play/pause, elapsed time, seek slider, remaining time). A single click on
// the picture toggles play and pause, a double click maximises.
class CAVPlayer : public CFrame
{
    Q_OBJECT

public:
    enum PlayerState
    {
        Downloading = 0,
        Ready = 1,
        Playing = 2,
        Paused = 3,
        Stopped = 4,
        Invalid = 5,
    };

    // backend null: Qt Multimedia.
    explicit CAVPlayer(std::unique_ptr<IMediaBackend> backend = nullptr, QWidget* parent = nullptr);
    ~CAVPlayer() override;

    static constexpr int kControlBarHeight = 32;

    // Elapsed or remaining time: "mm:ss", or "H:mm:ss" from an hour on.
    static QString timeText(qint64 ms);

    void setPlayerState(PlayerState state);
    PlayerState playerState() const { return m_state; }
    void setDownloadProgress(int percent);
    void stopAndClear();

    QString currentFile() const { return m_currentFile; }
    QImage firstPicture() const { return m_firstPicture; }
    IMediaBackend* backend() const { return m_backend.get(); }

    QWidget* playArea() const { return m_playArea; }
    QWidget* overlay() const { return m_overlay; }
    QWidget* controlBar() const { return m_controlBar; }
    CAVSlider* timeSlider() const { return m_timeSlider; }
    QLabel* elapsedLabel() const { return m_elapsedLabel; }
    QLabel* remainingLabel() const { return m_remainingLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QPushButton* playButton() const;
    QPushButton* muteButton() const;
    QPushButton* bigPlayButton() const;
    CRoundProgressBar* downloadRing() const { return m_downloadRing; }
    bool isClickPending() const { return m_clickTimer.isActive(); }

    void loadSkin() override;

public slots:
    void play(const QString& file);
    void setVolume();
    void seek();
    void seek(int value);
    void onTimeSliderLeave();
    void onTimeSliderHover(int x, int value);
    void togglePlayPause();
    void toggleMute();
    void stopUnload();
    void onSeekFinished(qint64 requested, qint64 reached);
    void onMediaStatusChanged(int status);
    void onBufferProgress(qreal progress);
    void handleError(const QString& text);
    void onStopPlay();
    void onStartPlay();
    void onPaused(bool paused);
    void onSpeedChange(qreal speed);
    void onPositionChange(qint64 ms);
    void onDurationChange(qint64 ms);
    void tryShowControlBar();
    void onImageCaptured(const QImage& image);
    void setCurtTimeText(qint64 ms);
    void setEndTimeText(qint64 ms);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The message box of a playback error (tests replace it).
    virtual void showPlayError();
    // The file dialog when play is asked for without a file.
    virtual QString askForFile();

private:
    void onClickTimeout();
    void setPlayPictures(bool playing);
    void setMutePictures(bool open);
    void layoutOverlay();

    std::unique_ptr<IMediaBackend> m_backend;
    CAVSlider* m_timeSlider = nullptr;
    CAVSlider* m_volumeSlider = nullptr;
    CPushButton* m_playBtn = nullptr;
    CPushButton* m_muteBtn = nullptr;
    QLabel* m_elapsedLabel = nullptr;
    QLabel* m_remainingLabel = nullptr;
    CRoundProgressBar* m_downloadRing = nullptr;
    QWidget* m_playArea = nullptr;
    QWidget* m_overlay = nullptr;
    QLabel* m_statusLabel = nullptr;
    CPushButton* m_bigPlayBtn = nullptr;
    QWidget* m_controlBar = nullptr;
    QString m_currentFile;
    PlayerState m_state = Paused;
    // Set by the mute button; a new file keeps the sound off.
    bool m_muted = false;
    QImage m_firstPicture;
    // A first-picture capture was asked of the engine for this file.
    bool m_captureAsked = false;
    QTimer m_clickTimer;
};
