#pragma once

#include "extras/windows/IMediaBackend.h"

#include <QMediaPlayer>
#include <QVideoFrame>

class QVideoWidget;
class CShownFrameSurface;

// The media engine on Qt Multimedia (GStreamer on Linux).
class CQtMediaBackend : public IMediaBackend
{
    Q_OBJECT

public:
    explicit CQtMediaBackend(QObject* parent = nullptr);
    ~CQtMediaBackend() override;

    QWidget* videoWidget() override;
    void play(const QString& file) override;
    void play() override;
    void setPaused(bool paused) override;
    void stop() override;
    void seek(qint64 ms) override;
    QString file() const override { return m_file; }
    bool isPlaying() const override;
    bool isPaused() const override;
    bool isSeekable() const override;
    qint64 position() const override;
    qint64 duration() const override;
    qreal volume() const override { return m_volume; }
    void setVolume(qreal volume) override;
    void captureFrame() override;

private:
    void onState(QMediaPlayer::State state);
    void onStatus(QMediaPlayer::MediaStatus status);

    QMediaPlayer* m_player;
    QVideoWidget* m_video;
    // Beside the video widget's own surface: each frame presented to the
    // screen comes here too.
    CShownFrameSurface* m_shown;
    bool m_captureWanted = false;
    // The frame shown last of the file playing (a reference, not a copy).
    QVideoFrame m_shownFrame;
    QString m_file;
    qreal m_volume = 1.0;
    QMediaPlayer::State m_state = QMediaPlayer::StoppedState;
    qint64 m_seekTarget = -1;
};

// Makes this the player's engine (see setMediaBackendFactory): what the
// media plug-in does.
void registerQtMediaBackend();
