#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// What the player window needs of a media engine: one file at a time, play,
// pause, stop, seek, volume, and signals for what happened. The window
// draws nothing itself; the engine's video widget shows the picture.
class IMediaBackend : public QObject
{
    Q_OBJECT

public:
    enum MediaStatus
    {
        NoMedia = 0,
        Loading,
        Loaded,
        Stalled,
        Buffering,
        Buffered,
        EndOfMedia,
        InvalidMedia,
        UnknownStatus,
    };

    using QObject::QObject;
    ~IMediaBackend() override = default;

    // The widget the picture is drawn in; the window takes it as a child.
    virtual QWidget* videoWidget() = 0;

    // Loads the file and starts it.
    virtual void play(const QString& file) = 0;
    // Plays the loaded file from where it is.
    virtual void play() = 0;
    virtual void setPaused(bool paused) = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 ms) = 0;

    virtual QString file() const = 0;
    virtual bool isPlaying() const = 0; // playing or paused
    virtual bool isPaused() const = 0;
    virtual bool isSeekable() const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;

    // 1.0 is the normal volume.
    virtual qreal volume() const = 0;
    virtual void setVolume(qreal volume) = 0;

    // Asks for the frame the engine shows now (the next one when none is
    // shown yet), reported by imageCaptured.
    virtual void captureFrame() = 0;

signals:
    void started();
    void stopped();
    void paused(bool paused);
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void seekableChanged(bool seekable);
    void mediaStatusChanged(int status);
    void seekFinished(qint64 requested, qint64 reached);
    void error(const QString& text);
    void bufferProgressChanged(qreal progress);
    void speedChanged(qreal speed);
    void imageCaptured(const QImage& image);
};

// The system's engine (Qt Multimedia) is part of the media plug-in
// (foundation/gui/MediaPlugin.h), which puts its factory here when loaded.
using MediaBackendFactory = std::function<std::unique_ptr<IMediaBackend>()>;
void setMediaBackendFactory(MediaBackendFactory factory);
// The system's engine, the plug-in loaded for it at the first call; without
// the plug-in an engine that plays nothing and says that it is missing (in
// its video widget and as its error).
std::unique_ptr<IMediaBackend> createMediaBackend();
