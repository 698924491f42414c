#include "extras/windows/QtMediaBackend.h"

#include <QAbstractVideoSurface>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>
#include <QVideoWidget>
#include <QtMath>

#include <functional>

// A second surface beside the video widget's: the engine presents each
// frame to both, on the window's thread, as it is shown. It takes what
// QVideoFrame::image() can read, in system memory.
class CShownFrameSurface : public QAbstractVideoSurface
{
public:
    using QAbstractVideoSurface::QAbstractVideoSurface;

    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        if (type != QAbstractVideoBuffer::NoHandle)
            return {};
        return {QVideoFrame::Format_YUV420P, QVideoFrame::Format_YV12, QVideoFrame::Format_NV12,
            QVideoFrame::Format_NV21, QVideoFrame::Format_UYVY, QVideoFrame::Format_YUYV,
            QVideoFrame::Format_ARGB32, QVideoFrame::Format_ARGB32_Premultiplied, QVideoFrame::Format_RGB32,
            QVideoFrame::Format_BGRA32, QVideoFrame::Format_BGR32, QVideoFrame::Format_RGB24,
            QVideoFrame::Format_BGR24, QVideoFrame::Format_RGB565};
    }

    bool present(const QVideoFrame& frame) override
    {
        if (frame.isValid() && onFrame)
            onFrame(frame);
        return true;
    }

    std::function<void(const QVideoFrame&)> onFrame;
};

CQtMediaBackend::CQtMediaBackend(QObject* parent)
    : IMediaBackend(parent)
    , m_player(new QMediaPlayer(this, QMediaPlayer::VideoSurface))
    , m_video(new QVideoWidget)
    , m_shown(new CShownFrameSurface(this))
{
    m_video->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_player, &QMediaPlayer::stateChanged, this, &CQtMediaBackend::onState);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &CQtMediaBackend::onStatus);
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        if (m_seekTarget >= 0) {
            emit seekFinished(m_seekTarget, ms);
            m_seekTarget = -1;
        }
        emit positionChanged(ms);
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, &IMediaBackend::durationChanged);
    connect(m_player, &QMediaPlayer::bufferStatusChanged, this,
        [this](int percent) { emit bufferProgressChanged(percent / 100.0); });
    connect(m_player, &QMediaPlayer::playbackRateChanged, this, &IMediaBackend::speedChanged);
    // A frame is converted only when one was asked for; the one shown last
    // is kept (a reference to the engine's buffer), so a capture asked after
    // the last frame of a clip came still has a picture. The frames come
    // from the output itself, each as it is shown: a probe on the engine
    // hands its frames over later, and drops one not yet handed over when
    // the engine flushes (the only frame of a still clip, now and then).
    m_shown->onFrame = [this](const QVideoFrame& frame) {
        m_shownFrame = frame;
        if (m_captureWanted)
            captureFrame();
    };
    m_player->setVideoOutput(QVector<QAbstractVideoSurface*>{m_video->videoSurface(), m_shown});
    connect(m_player, &QMediaPlayer::seekableChanged, this, &IMediaBackend::seekableChanged);
    connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
        [this](QMediaPlayer::Error) { emit error(m_player->errorString()); });
}

CQtMediaBackend::~CQtMediaBackend()
{
    m_player->stop();
    // The video widget belongs to the window once placed; delete it only
    // when nobody took it.
    if (!m_video->parent())
        delete m_video;
}

QWidget* CQtMediaBackend::videoWidget()
{
    return m_video;
}

void CQtMediaBackend::play(const QString& file)
{
    m_file = file;
    m_shownFrame = QVideoFrame();
    m_captureWanted = false;
    m_player->setMedia(QUrl::fromLocalFile(file));
    m_player->play();
}

void CQtMediaBackend::captureFrame()
{
    // The frame on the screen now; without one (or one that cannot be
    // read), the next that can.
    const QImage image = m_shownFrame.isValid() ? m_shownFrame.image() : QImage();
    m_captureWanted = image.isNull();
    if (!image.isNull())
        emit imageCaptured(image);
}

void CQtMediaBackend::play()
{
    m_player->play();
}

void CQtMediaBackend::setPaused(bool paused)
{
    if (paused)
        m_player->pause();
    else
        m_player->play();
}

void CQtMediaBackend::stop()
{
    m_player->stop();
}

void CQtMediaBackend::seek(qint64 ms)
{
    m_seekTarget = ms;
    m_player->setPosition(ms);
}

bool CQtMediaBackend::isPlaying() const
{
    return m_state != QMediaPlayer::StoppedState;
}

bool CQtMediaBackend::isPaused() const
{
    return m_state == QMediaPlayer::PausedState;
}

bool CQtMediaBackend::isSeekable() const
{
    return m_player->isSeekable();
}

qint64 CQtMediaBackend::position() const
{
    return m_player->position();
}

qint64 CQtMediaBackend::duration() const
{
    return m_player->duration();
}

void CQtMediaBackend::setVolume(qreal volume)
{
    m_volume = qMax<qreal>(0.0, volume);
    // Qt's output has no gain above the normal level.
    m_player->setVolume(qBound(0, qRound(m_volume * 100.0), 100));
}

void CQtMediaBackend::onState(QMediaPlayer::State state)
{
    const QMediaPlayer::State before = m_state;
    m_state = state;
    switch (state) {
    case QMediaPlayer::PlayingState:
        if (before == QMediaPlayer::PausedState)
            emit paused(false);
        else
            emit started();
        break;
    case QMediaPlayer::PausedState:
        emit paused(true);
        break;
    case QMediaPlayer::StoppedState:
        emit stopped();
        break;
    }
}

void CQtMediaBackend::onStatus(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia:
        emit mediaStatusChanged(NoMedia);
        break;
    case QMediaPlayer::LoadingMedia:
        emit mediaStatusChanged(Loading);
        break;
    case QMediaPlayer::LoadedMedia:
        emit mediaStatusChanged(Loaded);
        break;
    case QMediaPlayer::StalledMedia:
        emit mediaStatusChanged(Stalled);
        break;
    case QMediaPlayer::BufferingMedia:
        emit mediaStatusChanged(Buffering);
        break;
    case QMediaPlayer::BufferedMedia:
        emit mediaStatusChanged(Buffered);
        break;
    case QMediaPlayer::EndOfMedia:
        emit mediaStatusChanged(EndOfMedia);
        break;
    case QMediaPlayer::InvalidMedia:
        emit mediaStatusChanged(InvalidMedia);
        break;
    default:
        emit mediaStatusChanged(UnknownStatus);
        break;
    }
}

void registerQtMediaBackend()
{
    setMediaBackendFactory([] { return std::make_unique<CQtMediaBackend>(); });
}
