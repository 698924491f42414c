/*
 * Fills a list of forward targets and turns a confirmed click into the chosen conversation. Rows
 * come either from the stored sessions or from the answer to a server search, and both go through
 * fillSections, which groups them by kind. Typing starts a search and notify gets its answer
 * later, so the text is compared with the box again. A click reads the target back from the row,
 * and pickForwardTarget copies it out after the modal run.
 */
#include "ui/chat/ForwardMsgWin.h"
#include "foundation/StringUtil.h"

#include "model/DataList.h"
#include "model/SessionType.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/ListTypes.h"
#include "ui/kit/SimpleHeadItem.h"

#include <QListWidgetItem>

namespace {

// Row property with the name of the session's kind: fillSections writes it and onClickItem reads
// it back.
const char* const kBelong = "belong";

} // namespace

CForwardMsgWin::CForwardMsgWin(QWidget* parent, Qt::WindowFlags flags)
    : CBaseRelayWin(parent, flags), CUIObservable(true)
{
    setObjectName(QStringLiteral("CForwardMsgWin"));
}

void CForwardMsgWin::onFirstShow()
{
    CBaseRelayWin::onFirstShow();
    fillRecent();
}

void CForwardMsgWin::fillRecent()
{
    targetList()->clear();
    EntityList<CSession> sessions;
    windowControls().chat().getSessions(sessions);
    std::vector<const CSession*> all;
    // Borrowed pointers: sessions has to outlive the fillSections call. The rows copy the id, name
    // and kind they need.
    for (const auto& session : sessions)
        all.push_back(session.get());
    fillSections(all);
}

void CForwardMsgWin::fillSections(const std::vector<const CSession*>& sessions)
{
    const struct {
        SessionType kind;
        QString header;
    } sections[] = {{SessionUser, QStringLiteral("联系人")}, {SessionGroup, QStringLiteral("群聊")}};
    // One pass over the sessions for each section, so rows keep their incoming order within a
    // section.
    for (const auto& section : sections) {
        bool headed = false;
        for (const CSession* session : sessions) {
            if (!session || session->belong != section.kind)
                continue;
            if (!headed) {
                auto* header = new CLabelItem;
                header->setText(section.header);
                header->setItemFlags(Qt::NoItemFlags);
                targetList()->addItem(header);
                // After the row's own skin, which the list applies on adding.
                if (QListWidgetItem* cell = targetList()->findListItem(header))
                    cell->setBackground(QColor(0xcf, 0xd7, 0xe2));
                headed = true;
            }
            const QString id = q(session->id);
            auto* row = new CSimpleHeadItem;
            row->setId(id);
            row->setText(q(session->name));
            row->setProperty(kBelong, q(sessionTypeName(session->belong)));
            targetList()->addItem(row);
            if (QListWidgetItem* cell = targetList()->findListItem(row))
                cell->setBackground(rowColor());
            row->setAvatar(id, session->belong);
        }
    }
}

void CForwardMsgWin::onSearchKeyChanged(const QString& text)
{
    // An emptied box brings the recent list back at once; otherwise the present rows stay until
    // notify gets an answer.
    if (text.isEmpty())
        fillRecent();
    else
        windowControls().contacts().searchUser(text.toStdWString());
}

void CForwardMsgWin::notify(int module, int subCode, const std::wstring& text, const std::wstring&,
                            CDataBase* payload)
{
    if (module != UiNotifyModule::UserSearch || subCode != UiNotifyResult::Succeeded)
        return;
    // A result for an earlier text is stale: the person has typed on.
    if (searchText().isEmpty() || q(text) != searchText())
        return;
    // The answer also carries the recent reminder conversations, which are
    // no target: a search that found no person or group shows the recent list.
    std::vector<const CSession*> targets;
    for (const CSession* hit : uiPayloadEntries<CSession>(module, subCode, payload)) {
        if (hit && (hit->belong == SessionUser || hit->belong == SessionGroup))
            targets.push_back(hit);
    }
    // With no target the code must return here, or the list would be left blank.
    if (targets.empty()) {
        fillRecent();
        return;
    }
    targetList()->clear();
    fillSections(targets);
}

void CForwardMsgWin::onClickItem(const QString& id)
{
    CCommonListItem* row = targetList()->itemById(id);
    // Section headers are rows too, so only a target row gets past this check.
    if (!row || row->itemType() != ItemTypeSimpleHead)
        return;
    // Declining leaves the picker open with nothing chosen.
    if (!chatHooks().confirm(this, QStringLiteral("转发"), QStringLiteral("是否转发给：") + row->text()))
        return;
    m_confirmed = true;
    // Starts from a fresh session: only id, name and kind are filled in.
    m_chosen = CSession();
    m_chosen.id = id.toStdWString();
    m_chosen.name = row->text().toStdWString();
    m_chosen.belong = sessionTypeFromName(row->property(kBelong).toString().toStdWString());
    close();
}

bool pickForwardTarget(QWidget* parent, CSession& chosen)
{
    CForwardMsgWin picker(parent);
    chatHooks().execWindow(&picker);
    // On false the caller's chosen is left untouched.
    if (!picker.isConfirmed())
        return false;
    chosen = picker.selectedSession();
    return true;
}
