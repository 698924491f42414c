/*
 * Shows one picture message at a time and steps through the pictures of its conversation. The
 * message id, conversation id and conversation kind are the shared state behind the lookups of
 * file, message and neighbour. Pictures from outside enter through showMessageImage, which sets
 * the kind, while paging and finished transfers go straight to showImage and reuse it. Transfer
 * events are matched against the message id, so they affect only the picture now on show.
 */
#include "ui/chat/PhotoBrowser.h"

#include "foundation/gui/ImageHelpers.h"
#include "model/Message.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/SessionWin.h"

#include <QFileInfo>
#include <QIcon>
#include <QPushButton>

CPhotoBrowser::CPhotoBrowser(QWidget* parent, Qt::WindowFlags flags) : CPhotoViewWin(parent, flags)
{
    setWindowTitle(QStringLiteral("图片查看器"));
    setWindowIcon(readIconFile(QStringLiteral("://Image/public/logo_desk.ico")));
    connect(this, &CPhotoViewWin::next_picture, this, &CPhotoBrowser::next);
    connect(this, &CPhotoViewWin::before_picture, this, &CPhotoBrowser::previous);
}

CPhotoBrowser::~CPhotoBrowser()
{
    // The id is empty when no picture was ever handed over, and then there is no transfer to
    // cancel.
    if (!m_messageId.empty())
        windowControls().files().cancelTransfer(m_messageId);
}

void CPhotoBrowser::showMessageImage(const CMessage& message)
{
    // One browser serves every conversation: each picture handed over
    // brings its own kind, which decides where it and its neighbours are.
    m_conversationKind = message.belong;
    showImage(message);
}

void CPhotoBrowser::showImage(const CMessage& message)
{
    // Both ids are stored before the file is looked for, so they stay set when it is missing and
    // onFinished can still match the download to this picture.
    m_messageId = message.id;
    m_conversationId = message.sessionId();
    // A burn-after-reading picture is seen here once, never saved elsewhere.
    if (auto* save = findChild<QPushButton*>(QStringLiteral("loaddownBtn")))
        save->setVisible(message.callback != 1);
    const QString path = QString::fromStdWString(windowControls().chat().attachmentPath(
        m_conversationId, m_messageId, static_cast<SessionType>(m_conversationKind)));
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        setLoadState(1);
        return;
    }
    setLoadState(0);
    showPicture(path);
    // Reached only once the file was found and shown, so a picture still being fetched does not
    // start its countdown early.
    if (message.callback != 1)
        return;
    CMsgShowWinManager* manager = CMsgShowWinManager::instance();
    if (auto* chat = qobject_cast<CSessionWin*>(
            manager ? manager->findWin(QString::fromStdWString(m_conversationId)) : nullptr))
        chat->startItemCountdown(QString::fromStdWString(m_messageId));
}

void CPhotoBrowser::onProgress(const std::wstring& id, int percent)
{
    if (!m_messageId.empty() && id == m_messageId)
        setProgress(percent);
}

void CPhotoBrowser::onFinished(const std::wstring& id, int status)
{
    if (m_messageId.empty() || id != m_messageId)
        return;
    // Success is 200 or 206; a status such as 404 ends in load state 2.
    if (status != 200 && status != 206) {
        setLoadState(2);
        return;
    }
    // Only the ids are kept between calls, so the message is read again before showImage repeats
    // the file lookup.
    CMessage message;
    if (windowControls().chat().getMessage(message, m_conversationId, m_messageId,
                                           static_cast<SessionType>(m_conversationKind)))
        showImage(message);
}

void CPhotoBrowser::page(bool older)
{
    if (m_messageId.empty())
        return;
    // A received burn-after-reading picture is seen only from its own row
    // in the chat window: paging steps over it.
    std::wstring from = m_messageId;
    CMessage neighbour;
    while (windowControls().chat().getNeighbourImage(neighbour, m_conversationId, from,
                                                     static_cast<SessionType>(m_conversationKind),
                                                     older ? PageDirection::Older : PageDirection::Newer)) {
        // With callback 1 and des set the picture is skipped; with callback 1 and des unset it is
        // shown.
        if (neighbour.callback != 1 || !neighbour.des) {
            showImage(neighbour);
            return;
        }
        // A neighbour equal to the starting point would repeat this loop forever.
        if (neighbour.id == from)
            return;
        from = neighbour.id;
    }
}

void CPhotoBrowser::next()
{
    page(false);
}

void CPhotoBrowser::previous()
{
    page(true);
}
