// Sending from the chat window: keys, the editor's content split into
// messages, files, pictures, nudges, quick replies and the draft summary.

#include "ui/chat/SessionWin.h"

#include "foundation/FileUtil.h"
#include "foundation/ImageRead.h"
#include "foundation/StringUtil.h"
#include "model/FileInfo.h"
#include "model/Message.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/ChatSettings.h"
#include "ui/chat/FaceManager.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/chat/QuickReplySetWin.h"
#include "ui/chat/QuickReplyWin.h"
#include "ui/chat/SearchGroupMemberWin.h"
#include "ui/chat/SendContent.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/ShowMessage.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/PushButton.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>

namespace {

QString sendFailedTitle()
{
    return QStringLiteral("发送失败：");
}

} // namespace

// Returns the path of a JPEG copy in a temporary folder, or the given path unchanged when the file
// is a GIF, cannot be read or cannot be copied. sendChatMessage compares the two paths to learn
// whether there is a copy to remove, so the fallback must be returned exactly as it came.
QString prepareImageForSending(const QString& path)
{
    const QFileInfo info(path);
    // A JPEG holds one still picture, so converting a GIF would lose its animation.
    if (info.suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0)
        return path;
    QImageReader reader(path);
    // The orientation stored in the file is applied to the pixels, because the copy painted below
    // does not carry it along.
    reader.setAutoTransform(true);
    const QImage image = readWithinPictureLimit(reader);
    if (image.isNull())
        return path;
    const QString dir = createTempDir();
    if (dir.isEmpty())
        return path;
    // No separator is added, so createTempDir must end its result with one; the caller later
    // removes the folder that holds the copy. completeBaseName drops just the last suffix:
    // "a.b.png" becomes "a.b.jpg".
    const QString copy = dir + info.completeBaseName() + QStringLiteral(".jpg");
    // JPEG has no transparency, so the picture is laid on white and see-through areas get a
    // defined colour.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    if (flat.save(copy, "JPG", 100))
        return copy;
    // The original goes instead; nothing half written stays behind.
    QDir(dir).removeRecursively();
    return path;
}

// Hands one message to the chat service and returns the error text to show, empty when there is
// none. Content is the text for MsgText and a path for MsgImage and MsgFile; MsgShake ignores it.
// Burn reaches text, pictures and files. An unknown kind sends nothing and returns no error.
QString sendChatMessage(CMessage& message, int kind, int sessionKind, const QString& sessionId,
                        const QString& content, bool burn)
{
    IChatControl& chat = windowControls().chat();
    const std::wstring target = sessionId.toStdWString();
    const auto type = static_cast<SessionType>(sessionKind);
    const SendMode mode = burn ? SendMode::BurnAfterReading : SendMode::Normal;
    switch (kind) {
    case MsgText:
        chat.sendText(target, type, content.toStdWString(), mode, &message);
        return QString();
    case MsgImage: {
        // Nobody could see a picture larger than the program reads.
        if (pictureFileFit(content) == PictureFit::TooLarge)
            return pictureTooLargeText();
        const QString prepared = prepareImageForSending(content);
        chat.sendImage(target, type, prepared.toStdWString(), mode, &message);
        // The account keeps its own copy: the temporary one goes now, so no
        // picture someone sent (a burnt one least of all) lingers there.
        if (prepared != content)
            removeDir(QFileInfo(prepared).absolutePath());
        return QString();
    }
    case MsgFile:
        chat.sendFile(target, type, content.toStdWString(), mode, &message);
        return QString();
    case MsgShake:
        return QString::fromStdWString(chat.sendShake(target, type, &message));
    case MsgRecall:
        chat.recallMessage(target, type, content.toStdWString(), &message);
        return QString();
    default:
        return QString();
    }
}

// Returns true for a key it has dealt with. While the member picker is open every key is left
// alone, so Enter cannot send a half-written message.
bool CSessionWin::onEditKeyPress(QKeyEvent* event)
{
    if (m_memberPicker && m_memberPicker->isVisible())
        return false;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool enterSends = chatUserSettings().sendMsgHotKey;
    // Sends when exactly one of the two holds: with sendMsgHotKey on, plain Enter sends and
    // Ctrl+Enter falls through to the line break below; with it off, the two swap.
    if (enter && enterSends != ctrl) {
        sendEditorContent();
        return true;
    }
    if (event->key() == Qt::Key_S && (event->modifiers() & Qt::AltModifier)) {
        sendEditorContent();
        return true;
    }
    if (enter) {
        msgEdit()->insertHtml(QStringLiteral("<br>"));
        return true;
    }
    return false;
}

void CSessionWin::onBtnSendClicked(bool)
{
    sendEditorContent();
}

// Without faces or pictures the whole text goes as one message; otherwise splitEditorContent cuts
// it into parts sent in order. An editor with nothing to send opens the quick replies instead.
void CSessionWin::sendEditorContent()
{
    // What the person cannot see is not sent: the editor sits on the chat
    // page, and a key that reached it while the files showed stays there.
    if (!isChatPageShown())
        return;
    if (refuseWhileGroupGone())
        return;
    CFaceManager* faces = CFaceManager::instance();
    MsgContentList list;
    if (faces)
        faces->messageHtmlToContent(msgEdit()->toHtml(), list);
    if (!hasFaceItem(list) && !hasImageItem(list)) {
        QString text = editorText();
        clearEditor();
        freeContentList(list);
        text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
        // Whitespace is stripped only for this test; the text itself goes out with its spaces.
        if (!removeWhitespace(text).isEmpty())
            sendMessage(MsgText, text);
        else
            showQuickReplies();
        return;
    }
    clearEditor();
    bool something = false;
    const QList<OutgoingPart> parts = splitEditorContent(list, &something);
    // The list is freed before the parts are sent, so a part must hold its own copy of the
    // content.
    freeContentList(list);
    for (const OutgoingPart& part : parts)
        sendMessage(part.kind, part.content);
    if (!something)
        showQuickReplies();
}

// An error text is shown as a tip and no row is made. Otherwise the row is built from the message
// the chat call was given, at the end of the view; a recall adds none here.
void CSessionWin::sendMessage(int kind, const QString& content, const QString& messageId)
{
    if (refuseWhileGroupGone())
        return;
    CMessage message;
    message.id = messageId.toStdWString();
    const QString err = sendChatMessage(message, kind, m_conversation.belong, QString::fromStdWString(m_conversation.id),
                                        content, isBurnChecked());
    if (!err.isEmpty()) {
        messageView()->showBottomTip(err, SendTipMs);
        return;
    }
    if (kind != MsgRecall) {
        m_messages->createItem(message, true);
        m_messages->forceToEnd();
    }
}

void CSessionWin::showQuickReplies()
{
    QString chosen;
    bool settings = false;
    {
        // The choice is copied out so the popup is destroyed before another window opens or a
        // message is sent.
        CQuickReplyWin popup;
        const QPoint anchor = sendButton()->mapToGlobal(QPoint(0, sendButton()->height()));
        popup.move(anchor.x(), anchor.y() + 5);
        chatHooks().execWindow(&popup);
        chosen = popup.chosenText();
        settings = popup.isSetRequested();
    }
    if (settings) {
        CQuickReplySetWin setWin(this);
        // Centres the window on this one: for an 800 by 600 chat window and a 400 by 300 dialog,
        // centre (399, 299) less (200, 150) gives (199, 149) within the chat window.
        setWin.move(mapToGlobal(rect().center()) - QPoint(setWin.width() / 2, setWin.height() / 2));
        chatHooks().execWindow(&setWin);
        return;
    }
    if (!chosen.isEmpty())
        sendMessage(MsgText, chosen);
}

void CSessionWin::onBtnSendImageClicked(bool)
{
    const QStringList files = chatHooks().pickFiles(
        this, QStringLiteral("Open Image"), QStringLiteral("图片 (*.jpg *.png *.bmp *gif *jpeg *ico *svb *tiff)"));
    for (const QString& path : files)
        sendMessage(MsgImage, path);
}

void CSessionWin::onBtnSendFileClicked(bool)
{
    const QStringList files = chatHooks().pickFiles(this, QString(), QString());
    for (const QString& path : files)
        sendFile(path);
}

void CSessionWin::onInsertFile(const QString& path)
{
    sendFile(path);
}

// The ban is checked here because the button and onInsertFile both come through this method.
// Groups send a file as a chat message, other conversations through the offline transfer.
void CSessionWin::sendFile(const QString& path)
{
    if (m_fileSendBanned) {
        chatHooks().showMessage(this, sendFailedTitle(), QStringLiteral("当前服务器禁止发送文件"));
        return;
    }
    if (isGroup())
        sendMessage(MsgFile, path);
    else
        sendOfflineFile(path);
}

// Two answers can stop the transfer: the check of the file beforehand and the refusal when it is
// handed over. Both are error texts, empty meaning go on.
void CSessionWin::sendOfflineFile(const QString& path)
{
    IWindowControls& controls = windowControls();
    const std::wstring err = controls.chat().checkSendFile(path.toStdWString());
    if (!err.empty()) {
        chatHooks().showMessage(this, sendFailedTitle(), QString::fromStdWString(err));
        return;
    }
    CFileInfo info;
    const std::wstring refused = controls.files().sendOfflineFile(
        m_conversation.id, static_cast<SessionType>(m_conversation.belong), path.toStdWString(),
        isBurnChecked() ? SendMode::BurnAfterReading : SendMode::Normal, &info);
    // A refused transfer is reported and leaves no row that would never move.
    if (!refused.empty()) {
        chatHooks().showMessage(this, sendFailedTitle(), QString::fromStdWString(refused));
        return;
    }
    if (m_transferSide && chatHooks().addTransferRow)
        chatHooks().addTransferRow(m_transferSide, info);
    messageView()->showBottomTip(QStringLiteral("离线文件%1发送中...").arg(QFileInfo(path).fileName()), SendTipMs);
}

void CSessionWin::onBtnShakeClicked(bool)
{
    sendMessage(MsgShake, QString());
}

// Empty unless there is typed text and a face manager to read it. The label is already markup, so
// it is joined after the conversion that would show its tags as text.
QString CSessionWin::draftText() const
{
    if (editorText().isEmpty())
        return QString();
    CFaceManager* faces = CFaceManager::instance();
    if (!faces)
        return QString();
    MsgContentList list;
    faces->messageHtmlToContent(msgEdit()->toHtml(), list);
    QString text = draftPlainText(list);
    freeContentList(list);
    if (text.isEmpty())
        return QString();
    // The summary is shown as rich text: what was typed stays text ("<b>"
    // shows as typed), only the faces become pictures.
    faces->faceTextToHtml(text, 16, 16, true);
    return draftLabelHtml() + text;
}

void CSessionWin::onBtnCatchScreenClicked(bool)
{
    if (chatHooks().catchScreen)
        chatHooks().catchScreen(this, false);
    else
        messageView()->showTopTip(chatNotAvailableText(), SendTipMs);
}

void CSessionWin::onOpenCatchScreenOption(bool checked)
{
    setHideWhileCapture(chatUserSettings().ScreensHideWindows);
    CBaseSessionWin::onOpenCatchScreenOption(checked);
}

// Any state but Qt::Checked counts as not hiding. The choice is saved first, then a capture starts
// at once.
void CSessionWin::onCatchScreenOptionChanged(int state)
{
    CBaseSessionWin::onCatchScreenOptionChanged(state);
    const bool hide = state == Qt::Checked;
    updateChatUserSettings([hide](CUserSettings& settings) { settings.ScreensHideWindows = hide; });
    onBtnCatchScreenClicked(false);
}

void CSessionWin::onEditLayoutHeightChanged(int height)
{
    // Heights set while split are not kept, so the stored one belongs to the unsplit layout.
    if (isSplit())
        return;
    updateChatUserSettings([height](CUserSettings& settings) { settings.InputBoxHeight = height; });
}
