// What the chat window does with a message already shown: the context menu
// and its actions, resending, the burn-after-reading receipt and the buttons
// of file messages.

#include "ui/chat/SessionWin.h"
#include "foundation/StringUtil.h"

#include "foundation/DesktopShell.h"
#include "foundation/FileUtil.h"
#include "foundation/SafeFileName.h"
#include "foundation/gui/WindowHelpers.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/User.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/BaseShowBurnMsgWin.h"
#include "ui/chat/ChatSettings.h"
#include "ui/chat/ForwardMsgWin.h"
#include "foundation/SafeOpen.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/chat/SessionItem.h"
#include "ui/chat/SessionRichItem.h"
#include "ui/chat/SessionTextItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/ShowMessage.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/Menu.h"
#include "ui/kit/UserMenu.h"
#include "ui/shell/panes/MainWinControl.h"

#include <QCursor>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTextCursor>

namespace {

// The labels also serve as keys: makeItemMenu hides an entry by passing its text to
// setActionVisible, so they must stay distinct and be used through these constants. kSave is also
// the title of the save dialog, and kForward that of the message shown when forwarding is refused.
const QString kCopy = QStringLiteral("复制");
const QString kSave = QStringLiteral("另存为");
const QString kDelete = QStringLiteral("删除");
const QString kForward = QStringLiteral("转发");
const QString kRecall = QStringLiteral("撤回");
const QString kOpenFolder = QStringLiteral("打开文件夹");
const QString kTipTitle = QStringLiteral("提示：");
const QString kFileMissing = QStringLiteral("此文件不存在，可能被删除或者被移动到其它位置。");

// A message without an attachment counts as MsgNone, so a caller that has matched any other kind
// may dereference the attachment, as messageContent does.
int attachKind(const CMessage& message)
{
    return message.attachment ? message.attachment->kind : MsgNone;
}

// The cast gives null for a missing attachment and for one that is no CMsgFile, so both count as
// not online.
bool isOnlineFile(const CMessage& message)
{
    const auto* file = dynamic_cast<const CMsgFile*>(message.attachment);
    return file && file->isOnline;
}

// Burn-after-reading messages are read once in their viewer: never copied,
// saved elsewhere, forwarded or shown in a folder.
bool isBurn(const CMessage& message)
{
    return message.callback == 1;
}

// The path may name a file that is not on disk, so callers test it with isFile before using it.
QString localFile(const CMessage& message)
{
    return q(message.attachLocalPath(false));
}

bool isFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The folder the last save-as went to, as a prefix for the next suggestion.
QString lastSaveFolder()
{
    // The setting "./" counts as no folder chosen: the suggestion is then the bare file name.
    const QString folder = q(chatUserSettings().defaultFileSaves);
    return folder == QLatin1String("./") ? QString() : folder;
}

// The trailing slash is part of what is stored, because saveAsSuggestion joins folder and name by
// plain concatenation: saving to "D:/docs/a.txt" stores "D:/docs/", and the next suggestion for
// "b.txt" is "D:/docs/b.txt".
void rememberSaveFolder(const QString& target)
{
    const QString folder = QFileInfo(target).absolutePath() + QLatin1Char('/');
    updateChatUserSettings([&folder](CUserSettings& settings) { settings.defaultFileSaves = folder.toStdWString(); });
}

} // namespace

QString saveAsSuggestion(const CMessage& message, const QString& lastFolder)
{
    if (!message.attachment)
        return QString();
    const int kind = message.attachment->kind;
    // A file's name comes from its sender: only a plain name inside the
    // chosen folder is ever suggested.
    QString name = kind == MsgFile ? q(message.attachment->text) : QFileInfo(localFile(message)).fileName();
    // A local picture name such as "12-ab-3.jpg" is suggested as "12ab3.jpg"; a name given by a
    // file's sender keeps its dashes.
    if (kind == MsgImage || kind == MsgVideo)
        name.remove(QLatin1Char('-'));
    // Cleaned before the folder is put in front, so the folder's own separators are left alone.
    name = safeFileName(name);
    return lastFolder.isEmpty() ? name : lastFolder + name;
}

// Use `out` only when this returns true: it is false when there is no context item or no record
// for its id.
bool CSessionWin::contextMessage(CMessage& out)
{
    CSessionItem* item = messageView()->contextItem();
    return item && m_messages->getMessage(out, item->id());
}

// Adds all six entries first, then hides those that do not apply, judging by the row's type, the
// sender and the burn flag. The slots look the context item up again when they run, so it has to
// stay set until the person has chosen.
std::unique_ptr<CMenu> CSessionWin::makeItemMenu()
{
    CSessionItem* item = messageView()->contextItem();
    if (!item || !item->isRich())
        return nullptr;
    auto menu = std::make_unique<CMenu>();
    menu->setStyleSheet(QStringLiteral("QMenu::item { padding: 8px 20px 8px 20px; }"));
    const struct {
        const QString& text;
        void (CSessionWin::*slot)(bool);
    } entries[] = {
        {kCopy, &CSessionWin::onActionCopy},     {kSave, &CSessionWin::onActionSave},
        {kDelete, &CSessionWin::onActionDel},    {kForward, &CSessionWin::onActionForward},
        {kRecall, &CSessionWin::onActionTurnback}, {kOpenFolder, &CSessionWin::onActionOpenFolder},
    };
    for (const auto& entry : entries)
        connect(menu->addAction(entry.text), &QAction::triggered, this, entry.slot);

    CMessage message;
    // The record may be missing although the row is there; the checks that need it are then
    // skipped and the row alone decides.
    const bool found = m_messages->getMessage(message, item->id());
    switch (item->type()) {
    case ItemText:
        menu->setActionVisible(kSave, false);
        menu->setActionVisible(kOpenFolder, false);
        // Copy takes the row's selection, so with nothing selected the whole text is selected
        // here. A selection the person made is kept.
        if (auto* text = qobject_cast<CSessionTextItem*>(item); text && text->selectedText().isEmpty())
            text->selectAllText();
        break;
    case ItemOnlineFile:
    case ItemVideo:
        menu->setActionVisible(kCopy, false);
        break;
    case ItemImage:
        menu->setActionVisible(kOpenFolder, false);
        if (found) {
            // Positions are shown in image rows too, but have no picture to copy or save.
            if (attachKind(message) == MsgPosition) {
                menu->setActionVisible(kCopy, false);
                menu->setActionVisible(kSave, false);
            } else {
                menu->setActionVisible(kSave, isFile(localFile(message)));
            }
        }
        break;
    default:
        break;
    }
    CUser me;
    windowControls().account().getCurrentUser(me);
    // Only one's own messages can be recalled, and not in the conversation with oneself, where the
    // conversation's id equals the user's.
    if (item->userId() != q(me.id) || me.id == m_conversation.id)
        menu->setActionVisible(kRecall, false);
    if (found && isBurn(message)) {
        // Delete stays, and so does Recall if the check above left it. The slots of the four
        // hidden entries test isBurn again themselves.
        for (const QString& text : {kCopy, kSave, kForward, kOpenFolder})
            menu->setActionVisible(text, false);
    }
    return menu;
}

// The menu is destroyed when this returns, so runMenu has to be finished with it by then.
void CSessionWin::onItemContextMenu()
{
    if (std::unique_ptr<CMenu> menu = makeItemMenu())
        chatHooks().runMenu(menu.get());
}

std::unique_ptr<QMenu> CSessionWin::makeMemberMenu()
{
    CCommonListItem* member = memberList()->contextMenuItem();
    if (!member)
        return nullptr;
    CUser me;
    windowControls().account().getCurrentUser(me);
    QList<QAction*> extras;
    // Cleared on each build, so a menu for oneself leaves no name from an earlier member behind
    // for onActionAtMember.
    m_atMemberName.clear();
    if (member->id() != q(me.id)) {
        // Kept in the window because the triggered signal hands the slot only a bool.
        m_atMemberName = member->text();
        auto* at = new QAction(QLatin1Char('@') + m_atMemberName, this);
        connect(at, &QAction::triggered, this, &CSessionWin::onActionAtMember);
        extras << at;
    }
    std::unique_ptr<QMenu> menu;
    if (CUserMenu* users = CUserMenu::instance()) {
        // The menu built by CUserMenu comes as a raw pointer and is owned here from now on.
        menu.reset(users->buildMenu(member->id(), true, true, true, &extras));
    } else {
        menu = std::make_unique<CMenu>();
        menu->addActions(extras);
    }
    // The "@" action was created as a child of the window; moved to the menu it goes when the menu
    // does, instead of one more staying with the window each time the menu is opened.
    for (QAction* action : extras)
        action->setParent(menu.get());
    return menu;
}

void CSessionWin::onMemberItemContexMenu()
{
    if (std::unique_ptr<QMenu> menu = makeMemberMenu())
        chatHooks().runMenu(menu.get());
}

// textCursor() returns a copy, but inserting through it changes the document at the caret and
// replaces selected text. The trailing space separates the name from what is typed next.
void CSessionWin::onActionAtMember(bool)
{
    if (!m_atMemberName.isEmpty())
        msgEdit()->textCursor().insertText(QLatin1Char('@') + m_atMemberName + QLatin1Char(' '));
}

void CSessionWin::onMemberItemDoubleClicked(const QString& id)
{
    CUser me;
    windowControls().account().getCurrentUser(me);
    if (id.isEmpty() || id == q(me.id))
        return;
    // Through the main window, which also makes the person's row the current
    // one in the conversation list.
    IMainWinControl* main = mainWinControl();
    if (!main) {
        chatHooks().showMessage(this, kTipTitle, mainWinUnavailableText());
        return;
    }
    main->openSession(id, SessionUser, false);
}

void CSessionWin::onActionCopy(bool)
{
    CSessionItem* item = messageView()->contextItem();
    if (!item || !item->isRich())
        return;
    CMessage message;
    // The record is not required for a text row, whose copy comes from the row's selection; only
    // the image branch below insists on it.
    const bool found = m_messages->getMessage(message, item->id());
    if (found && isBurn(message))
        return;
    if (item->type() == ItemText) {
        if (auto* text = qobject_cast<CSessionTextItem*>(item))
            text->copySelection();
        return;
    }
    // The second test on the attachment keeps out positions, which also appear as image rows.
    if (item->type() != ItemImage || !found || attachKind(message) != MsgImage)
        return;
    const QString path = localFile(message);
    if (isFile(path))
        copyImageToClipboard(path);
    else
        chatHooks().showMessage(this, QStringLiteral("提示:"), QStringLiteral("图片尚未下载,请先点击下载!"));
}

// Copies the local file when there is one, otherwise has the attachment downloaded straight to the
// chosen target. Shared by the context menu and the save button of file messages.
void CSessionWin::saveAttachmentAs(const CMessage& message)
{
    const int kind = attachKind(message);
    if (isBurn(message) || (kind != MsgImage && kind != MsgFile && kind != MsgVideo))
        return;
    const QString path = localFile(message);
    // Refused before the dialog opens; without this an online file with no local copy would reach
    // the download branch below.
    if (isOnlineFile(message) && !isFile(path)) {
        chatHooks().showMessage(this, kTipTitle, QStringLiteral("在线文件:%1不存在，无法另存为。").arg(path));
        return;
    }
    const QString target = chatHooks().saveFileAs(nullptr, kSave, saveAsSuggestion(message, lastSaveFolder()));
    // An empty target means that no name was chosen. The row is checked again because it can go
    // while the dialog is open.
    if (target.isEmpty() || !stillShown(message))
        return;
    QString source = path;
    // An image tries its other local path as well and is given up silently when neither exists, so
    // only files and videos get as far as the download.
    if (kind == MsgImage && !isFile(source)) {
        source = q(message.attachLocalPath(true));
        if (!isFile(source))
            return;
    }
    if (isFile(source)) {
        // The chosen name may be the stored file itself under another
        // spelling (a linked folder): replacing it would remove the source.
        const bool same = QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath();
        // A target that does not exist yet has an empty canonical path, which cannot equal that of
        // the existing source, so a new name is copied. When both are the same file the copy is
        // skipped and the save still counts as done.
        if (!same && !copyFile(source, target, true)) {
            chatHooks().showMessage(this, kTipTitle, QStringLiteral("另存为失败：无法写入%1").arg(target));
            return;
        }
    } else {
        windowControls().chat().downloadAttachment(message, target.toStdWString(), AttachmentPart::Full);
        m_messages->refreshItem(message);
    }
    // Reached after a copy, after a skipped copy onto the same file, or once a download was asked
    // for. Cancelling or a failed copy leaves the remembered folder as it was.
    rememberSaveFolder(target);
}

void CSessionWin::onActionSave(bool)
{
    CMessage message;
    if (contextMessage(message))
        saveAttachmentAs(message);
}

bool CSessionWin::stillShown(const CMessage& message)
{
    CMessage stored;
    const QString id = q(message.id);
    return messageView()->itemById(id) && m_messages->getMessage(stored, id);
}

void CSessionWin::onActionDel(bool)
{
    CSessionItem* item = messageView()->contextItem();
    if (!item || !item->isRich())
        return;
    // The view must let go of the row before it is deleted, or its context item would still point
    // at it.
    messageView()->setContextItem(nullptr);
    m_messages->deleteItem(item);
}

void CSessionWin::onActionForward(bool)
{
    CMessage message;
    if (!contextMessage(message) || isBurn(message))
        return;
    CSession target;
    // The row may have been deleted or recalled while the picker was open.
    if (!pickForwardTarget(this, target) || !stillShown(message))
        return;
    // An empty answer means the message was accepted; anything else is the text to show.
    const QString refused = q(windowControls().chat().forwardMessage(message, target.id,
                                                                     static_cast<SessionType>(target.belong)));
    if (!refused.isEmpty()) {
        chatHooks().showMessage(nullptr, kForward, refused);
        return;
    }
    CMsgShowWinManager* manager = CMsgShowWinManager::instance();
    // Only an already open window of the target is brought up to date; for a closed one the cast
    // yields null and nothing is opened.
    if (auto* open = qobject_cast<CSessionWin*>(manager ? manager->findWin(q(target.id)) : nullptr))
        open->showNewestStored();
}

void CSessionWin::showNewestStored()
{
    EntityList<CMessage> newest;
    // A page of one, taken backwards from an empty start id, holds just the newest message.
    windowControls().chat().getMessagePage(newest, m_conversation.id, static_cast<SessionType>(m_conversation.belong),
                                           std::wstring(), PageDirection::Older, 1, MsgNone);
    if (newest.empty() || !newest.front())
        return;
    // The message may have its row by now, and appending it again would show it twice.
    if (!messageView()->itemById(q(newest.front()->id)))
        appendMessage(*newest.front());
}

// A recall is itself sent as a message: its kind is MsgRecall and its content the id of the
// message to take back.
void CSessionWin::onActionTurnback(bool)
{
    CSessionItem* item = messageView()->contextItem();
    if (item && item->isRich())
        sendMessage(MsgRecall, item->id());
}

// Works on the local copy only: when that is missing a tip is shown and no download starts.
// `select` shows the file in its folder rather than opening it.
void CSessionWin::openAttachment(const CMessage& message, bool select)
{
    const QString path = localFile(message);
    if (!isFile(path)) {
        chatHooks().showMessage(this, kTipTitle, kFileMissing);
        return;
    }
    // The desktop shell opens documents with their program; a program,
    // script or launcher is never run: it is shown in its folder instead.
    if (!openFile(path, select || fileMayRunCode(path)))
        chatHooks().showMessage(this, kTipTitle, QStringLiteral("无法打开：%1").arg(path));
}

void CSessionWin::onActionOpenFolder(bool)
{
    CSessionItem* item = messageView()->contextItem();
    CMessage message;
    if (!item || !item->isRich() || !contextMessage(message) || isBurn(message))
        return;
    const QString path = localFile(message);
    // Online files get a tip of their own that names the path; for other kinds openAttachment
    // reports the missing file.
    if (isOnlineFile(message) && !isFile(path)) {
        chatHooks().showMessage(this, kTipTitle,
                                QStringLiteral("在线文件:%1不存在，无法打开所在文件夹。").arg(path));
        return;
    }
    openAttachment(message, true);
}

void CSessionWin::messageContent(const CMessage& message, int& kind, QString& content)
{
    kind = attachKind(message);
    // Cleared first, so a kind not listed below, or a message without an attachment (MsgNone),
    // yields an empty content rather than what the caller's string held.
    content.clear();
    switch (kind) {
    case MsgText:
        content = q(message.attachment->text);
        break;
    case MsgImage:
    case MsgAudio:
    case MsgPosition:
    case MsgFile:
    case MsgVideo:
        content = localFile(message);
        break;
    default:
        break;
    }
}

void CSessionWin::onItemReset(const QString& id)
{
    // Read before the row is dropped: kind and content for the new send come from this copy.
    // Without a record nothing happens and the row stays.
    CMessage message;
    if (!m_messages->getMessage(message, id))
        return;
    // Only the row goes: the message is sent again under its id and its
    // stored copy replaced. Deleting it would keep the server's copy out of
    // later pulls, and the deletion's notice would take the new row too.
    m_messages->dropItemById(id);
    int kind = MsgNone;
    QString content;
    messageContent(message, kind, content);
    // Passing the old id makes this a resend rather than a new message. The content is the text
    // itself for a text message and the local path for pictures, audio, positions, files and
    // videos.
    sendMessage(kind, content, id);
}

void CSessionWin::onItemBurnTimeOut(const QString& id)
{
    // The text is burnt: its viewer goes with the row.
    if (auto* viewer = qobject_cast<CBaseShowBurnMsgWin*>(findChildWindow(id)))
        viewer->close();
    // The receipt is made from the stored record; when that is already gone none is sent.
    CMessage message;
    if (m_messages->getMessage(message, id))
        windowControls().chat().sendBurnReceipt(message);
}

void CSessionWin::onReeditMsg(const QString& id)
{
    CMessage message;
    // Only a recalled message has a text to give back; the click is ignored for other kinds and
    // for a recall that kept no text.
    if (!m_messages->getMessage(message, id) || attachKind(message) != MsgRecall)
        return;
    const auto* recall = dynamic_cast<const CMsgTurnback*>(message.attachment);
    if (!recall || recall->recallText.empty())
        return;
    // As a new paragraph of plain text: a recalled "<b>" stays two letters.
    QTextCursor cursor(msgEdit()->document());
    cursor.movePosition(QTextCursor::End);
    // An empty editor gets no blank first line: with "abc" typed the recalled text starts a second
    // paragraph, with nothing typed it becomes the first.
    if (!msgEdit()->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(q(recall->recallText));
    // The work was done on a separate cursor; setting it moves the visible caret behind the
    // restored text.
    msgEdit()->setTextCursor(cursor);
    // Taken back to be edited: the keys go to the editor, not to the tip's
    // button that was clicked.
    msgEdit()->setFocus(Qt::OtherFocusReason);
}

void CSessionWin::onHeadDoubleClicked(const QString& id)
{
    // Group rows show their sender's name; "@" it at the editor's cursor.
    auto* row = qobject_cast<CSessionRichItem*>(messageView()->itemById(id));
    // The qualified call runs CSessionRichItem's own text(), even where a derived row type
    // overrides it. An unknown id or another type of row gives an empty name, and nothing is
    // inserted.
    const QString name = row ? row->CSessionRichItem::text() : QString();
    if (!name.isEmpty())
        msgEdit()->textCursor().insertText(QLatin1Char('@') + name + QLatin1Char(' '));
}

void CSessionWin::onOpenFileBtnClicked(const QString& id)
{
    CMessage message;
    if (m_messages->getMessage(message, id))
        openAttachment(message, false);
}

void CSessionWin::onOpenFileFolderBtnClicked(const QString& id)
{
    CMessage message;
    if (m_messages->getMessage(message, id) && !isBurn(message))
        openAttachment(message, true);
}

void CSessionWin::onSaveFileBtnClicked(const QString& id)
{
    CMessage message;
    if (m_messages->getMessage(message, id))
        saveAttachmentAs(message);
}

// The transfer is cancelled by the message's id, without reading the record; the row is refreshed
// afterwards so that it shows the new state.
void CSessionWin::onCancelFileBtnClicked(const QString& id)
{
    windowControls().files().cancelTransfer(id.toStdWString());
    m_messages->refreshItemById(id);
}

void CSessionWin::onResendFileBtnClicked(const QString& id)
{
    CMessage message;
    if (!m_messages->getMessage(message, id))
        return;
    // The local file has to be there still, or there is nothing to send. Unlike onItemReset, this
    // hands the stored message over as it is and leaves its row in place.
    if (!isFile(localFile(message))) {
        chatHooks().showMessage(this, kTipTitle, kFileMissing);
        return;
    }
    windowControls().chat().sendMessage(message);
}
