#include "ui/kit/GifControl.h"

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
}

void CGifControl::setFileName(const QString& fileName)
{
    m_movie->stop();
    m_movie->setFileName(fileName);
    m_movie->start();
}

void CGifControl::start()
{
    m_movie->start();
    show();
}

void CGifControl::stop(bool hide)
{
    m_movie->stop();
    if (hide) {
        this->hide();
    }
}
