/*
 * Shows one face picture and swaps its still image for the running animation while the mouse is
 * inside. A click on either label arrives in onSel, which emits selFace with the cell's own face
 * record. That record starts blank; the creator of the cell fills it through face().
 */
#include "ui/chat/FaceGrid.h"

#include "ui/chat/ChatLook.h"
#include "ui/chat/Face.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/Label.h"

#include <QEvent>
#include <QFileInfo>
#include <QMovie>

CFaceGrid::CFaceGrid(const QString& file, int stillStep, QWidget* parent)
    : CHBoxLayout(parent)
    , m_face(new CFace)
{
    setMouseTracking(true);
    // Lower-casing lets "A.GIF" count as a GIF too.
    m_isGif = QFileInfo(file).suffix().toLower() == QLatin1String("gif");
    addStretch();
    m_label = new CLabel(this);
    m_label->setOpenExternalLinks(false);
    m_label->setAutoFitWidth(false);
    connect(m_label, qOverload<int>(&CLabel::clicked), this, &CFaceGrid::onSel);
    addWidget(m_label);
    if (m_isGif) {
        m_animation = new CGifControl(this);
        m_animation->setMouseTracking(true);
        connect(m_animation, qOverload<int>(&CLabel::clicked), this, &CFaceGrid::onSel);
        m_animation->setFileName(file);
        addWidget(m_animation);
        m_animation->stop(true);
        if (QMovie* movie = m_animation->movie()) {
            // Steps the stopped movie forward stillStep times, so the caller chooses which frame
            // serves as the still picture.
            for (int i = 0; i < stillStep; ++i)
                movie->jumpToNextFrame();
            if (movie->frameCount() != 0)
                m_label->setPixmap(movie->currentPixmap());
        }
    } else {
        m_label->setPixmap(QPixmap(file));
    }
    addStretch();
    setFixedSize(30, 30);
}

CFaceGrid::~CFaceGrid()
{
    // CFace is no QObject, so no parent deletes it. Receivers of selFace must copy the face if
    // they need it longer than the cell lives.
    delete m_face;
}

void CFaceGrid::onSel(int)
{
    emit selFace(m_face);
}

bool CFaceGrid::event(QEvent* event)
{
    const bool handled = CHBoxLayout::event(event);
    if (event->type() == QEvent::Enter) {
        setStyleSheet(QStringLiteral("CFaceGrid{border-image:url(%1);}")
                          .arg(ChatLook::imageRoot() + QStringLiteral("/ExpressionBox/itemfocusbk.png")));
        if (m_isGif && m_animation) {
            m_animation->start();
            m_label->hide();
        }
    } else if (event->type() == QEvent::Leave) {
        setStyleSheet(QString());
        if (m_isGif && m_animation) {
            m_animation->stop(true);
            m_label->show();
        }
    }
    return handled;
}
