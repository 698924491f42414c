#include "ui/chat/SearchGroupMemberWin.h"

#include "model/GroupMember.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/SimpleHeadItem.h"

#include <QKeyEvent>
#include <QScrollBar>

CSearchGroupMemberWin::CSearchGroupMemberWin(const QString& sessionId, QWidget* parent)
    : CBaseSearchGroupMemberWin(parent)
{
    if (parent)
        watch(parent);
    if (CMsgShowWinManager* manager = CMsgShowWinManager::instance()) {
        if (manager->host() && manager->host()->mainWindow()) {
            m_mainWindow = manager->host()->mainWindow();
            watch(m_mainWindow);
        }
    }
    setProperty("id", sessionId);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
}

CSearchGroupMemberWin::~CSearchGroupMemberWin() = default;

void CSearchGroupMemberWin::watch(QObject* object)
{
    object->installEventFilter(this);
}

CMsgTextEdit* CSearchGroupMemberWin::textEdit() const
{
    return qobject_cast<CMsgTextEdit*>(m_textEdit.data());
}

QString CSearchGroupMemberWin::sessionId() const
{
    return property("id").toString();
}

void CSearchGroupMemberWin::setTextEdit(CMsgTextEdit* edit)
{
    m_textEdit = edit;
    if (!edit)
        return;
    watch(edit);
    connect(edit, &CMsgTextEdit::atKeyChanged, this, &CSearchGroupMemberWin::onAtKeyChanged);
    connect(edit, &CMsgTextEdit::atKeyStatusChanged, this, &CSearchGroupMemberWin::onAtKeyStatusChanged);
}

void CSearchGroupMemberWin::onAtKeyStatusChanged(bool on)
{
    if (on)
        windowControls().contacts().searchGroupMember(sessionId().toStdWString(), std::wstring());
    else
        showPopup(false);
}

void CSearchGroupMemberWin::onAtKeyChanged(const QString& key)
{
    windowControls().contacts().searchGroupMember(sessionId().toStdWString(), key.toStdWString());
}

void CSearchGroupMemberWin::onClickItem(CCommonListItem* item)
{
    if (CMsgTextEdit* edit = textEdit(); item && edit)
        edit->insertAtName(item->text());
}

void CSearchGroupMemberWin::notify(int module, int subCode, const std::wstring& text, const std::wstring&,
                                   CDataBase* payload)
{
    if (module != UiNotifyModule::GroupMemberSearch || QString::fromStdWString(text) != sessionId())
        return;
    if (subCode != 2) {
        showPopup(false);
        return;
    }
    CDataList* list = uiPayload<CDataList>(module, subCode, payload);
    if (!list) {
        memberList()->clear();
        showPopup(false);
        return;
    }
    const std::vector<CGroupMember*> members = uiPayloadEntries<CGroupMember>(module, subCode, payload);
    showMembers(&members);
}

void CSearchGroupMemberWin::showMembers(const std::vector<CGroupMember*>* members)
{
    memberList()->clear();
    if (!members) {
        showPopup(false);
        return;
    }
    // A late answer after the mention ended leaves the picker as it is.
    CMsgTextEdit* edit = textEdit();
    if (!edit || !edit->isAtActive())
        return;
    if (members->empty()) {
        showPopup(false);
        return;
    }
    CCommonListItem* last = nullptr;
    for (const CGroupMember* member : *members) {
        auto* row = new CSimpleHeadItem;
        row->setId(QString::fromStdWString(member->id));
        row->setText(QString::fromStdWString(member->name));
        initItem(row);
        memberList()->addItem(row);
        row->setAvatar(QString::fromStdWString(member->id), 0);
        last = row;
    }
    memberList()->setCurrentItem(last);
    memberList()->scrollToBottom();
    setFixedHeight(RowHeight * std::min<int>(static_cast<int>(members->size()), MaxRows));
    showPopup(true);
}

void CSearchGroupMemberWin::showPopup(bool show)
{
    if (!show) {
        setVisible(false);
        setEnabled(false);
        close();
        return;
    }
    setVisible(true);
    setEnabled(true);
    CFrame::show();
    CMsgTextEdit* edit = textEdit();
    if (!edit)
        return;
    const QPoint p = edit->viewport()->mapToGlobal(edit->cursorRect().topLeft());
    move(p.x() + 2, p.y() - height());
    if (m_focusAnchor)
        m_focusAnchor->setFocus();
    edit->setFocus();
}

bool CSearchGroupMemberWin::eventFilter(QObject* watched, QEvent* event)
{
    // An editor being destroyed hides itself from QWidget's destructor, when
    // it is no longer an editor: textEdit() is null from then on.
    CMsgTextEdit* edit = textEdit();
    const bool watchedOne = watched == parent() || watched == m_mainWindow.data() || watched == m_textEdit.data();
    if (watchedOne && edit && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Hide)) {
        edit->setAtStatus(false);
        return QObject::eventFilter(watched, event);
    }
    // The keys are the picker's only while it shows members. Before the
    // first answer, or after one with no member, Return and Enter go on to
    // the chat window (send or break the line, as without a mention) and the
    // arrows move the text cursor; the mention stays as typed.
    if (event->type() == QEvent::KeyPress && edit && watched == edit && edit->isAtActive() && isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (CCommonListItem* current = memberList()->currentItem())
                edit->insertAtName(current->text());
            return true;
        case Qt::Key_Up:
            memberList()->selectPreviousItem(memberList()->currentItem());
            return true;
        case Qt::Key_Down:
            memberList()->selectNextItem(memberList()->currentItem());
            return true;
        case Qt::Key_Escape:
            // Puts the list away and leaves the "@" and its key as typed.
            // Going on, the key would reach the chat window, which closes
            // the main window (or a split chat) on Escape.
            edit->setAtStatus(false);
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
