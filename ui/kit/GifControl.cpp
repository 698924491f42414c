#include "ui/kit/GifControl.h"

#include "foundation/ImageRead.h"

#include <QImageReader>
#include <QMovie>

CGifControl::CGifControl(const QString& fileName, const QByteArray& format, QObject* movieParent)
    : CLabel(nullptr)
    , m_movie(new QMovie(fileName, format, movieParent))
{
    // A movie nobody owns would outlive the control; then the control owns it.
    if (!movieParent) {
        m_movie->setParent(this);
    }
    QLabel::setMovie(m_movie);
    watchMovie();
}

CGifControl::CGifControl(QWidget* parent, Qt::WindowFlags flags)
    : CLabel(parent, flags)
    , m_movie(new QMovie(parent))
{
    if (!parent) {
        m_movie->setParent(this);
    }
    QLabel::setMovie(m_movie);
    setContextMenuPolicy(Qt::NoContextMenu);
    watchMovie();
}

void CGifControl::watchMovie()
{
    // The movie is reachable (movie()): one started directly while the
    // control is not on screen waits too, as if started through start().
    connect(m_movie, &QMovie::stateChanged, this, [this](QMovie::MovieState state) {
        if (state == QMovie::NotRunning) {
            m_playing = false;
        } else if (state == QMovie::Running) {
            m_playing = true;
            if (!m_onScreen)
                m_movie->setPaused(true);
        }
    });
}

void CGifControl::setFileName(const QString& fileName)
{
    m_movie->stop();
    m_pendingFile = fileName;
    m_filePending = true;
    m_playing = true;
    follow();
}

QMovie* CGifControl::movie() const
{
    takePendingFile();
    return m_movie;
}

void CGifControl::takePendingFile() const
{
    if (!m_filePending)
        return;
    m_filePending = false;
    // The file may be someone else's picture: one whose header says it is
    // larger than any picture the program reads, or that tells no size, is
    // not handed to the movie. The movie's reader is set up as the one asked
    // here (the file's name, no format), so it picks the same plug-in: by
    // the suffix, or by the bytes when no plug-in of that name reads them.
    // Naming the format would make Qt load every installed image plug-in in
    // turn until one claims it.
    QImageReader probe(m_pendingFile);
    const bool fits = pictureReaderFit(probe) == PictureFit::Fits;
    m_movie->setFormat(QByteArray());
    m_movie->setFileName(fits ? m_pendingFile : QString());
}

void CGifControl::start()
{
    m_playing = true;
    show();
    follow();
}

void CGifControl::stop(bool hide)
{
    m_movie->stop();
    m_playing = false;
    if (hide) {
        this->hide();
    }
}

void CGifControl::showEvent(QShowEvent* event)
{
    CLabel::showEvent(event);
    m_onScreen = true;
    follow();
}

void CGifControl::hideEvent(QHideEvent* event)
{
    CLabel::hideEvent(event);
    m_onScreen = false;
    follow();
}

void CGifControl::follow()
{
    if (!m_playing)
        return;
    if (!m_onScreen) {
        if (m_movie->state() == QMovie::Running)
            m_movie->setPaused(true);
        return;
    }
    takePendingFile();
    if (m_movie->state() == QMovie::Paused)
        m_movie->setPaused(false);
    else if (m_movie->state() == QMovie::NotRunning)
        m_movie->start();
}
