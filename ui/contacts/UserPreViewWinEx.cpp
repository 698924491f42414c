/*
 * Fills the card from a user record and keeps it current. setUser writes the plain fields and
 * builds one tab per unit, while department and position are written in onCorpTabClicked, which
 * reads the user again for the clicked unit. The remembered user id ties these together: tab
 * clicks, the send button and change notices all work from it.
 */
#include "ui/contacts/UserPreViewWinEx.h"
#include "foundation/StringUtil.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/ModuleConfig.h"
#include "model/Entrance.h"
#include "model/Position.h"
#include "model/User.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/MainWinCalls.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/TabItem.h"
#include "ui/kit/TabWidget.h"


CUserPreViewWinEx::CUserPreViewWinEx(QWidget* parent)
    : CUserPreViewWin(parent)
{
    applyFieldConfig();
}

// Runs once, from the constructor, after the base class has created the rows it changes. An item
// marked invisible hides its row and its text is ignored; a visible item with empty text keeps the
// built-in caption.
void CUserPreViewWinEx::applyFieldConfig()
{
    CLocalEnvironment* environment = windowControls().account().localEnvironment();
    if (!environment)
        return;
    const ModuleConfigInfo config = environment->moduleConfig().get();
    for (const CModuleItem& item : config.personalCard) {
        const QString key = q(item.key);
        if (!item.visible)
            setFieldHidden(key, true);
        else if (!item.text.empty())
            setFieldCaption(key, q(item.text));
    }
}

void CUserPreViewWinEx::setUser(const QString& id, const CUser* record)
{
    // The id is stored first because the store lookup below uses it. A record passed in is copied
    // and the store is not asked; if neither source gives a user, the card keeps its present
    // contents.
    if (!id.isEmpty())
        m_userId = id;
    CUser user;
    if (record)
        user = *record;
    else if (m_userId.isEmpty() || !windowControls().contacts().getUser(user, m_userId.toStdWString(), true))
        return;

    // Also removes the previous user's tabs, department and position, which the setters below do
    // not overwrite.
    clearFields();
    setName(q(user.name));
    setMobile(q(user.mobile));
    setEmail(q(user.email));
    setTelephone(q(user.telephone));
    setQq(q(user.qq));
    setWeiXin(q(user.weiXin));
    setIdNumber(q(user.idNumber));
    setRoom(q(user.room));

    const bool hasUnits = !user.entrances.empty();
    setFieldHidden(QStringLiteral("Entrances"), !hasUnits);
    setFieldHidden(QStringLiteral("Position"), !hasUnits);
    setFieldHidden(QStringLiteral("DepartmentName"), !hasUnits);
    int index = 0;
    CTabItem* first = nullptr;
    for (const CEntrance* unit : user.entrances) {
        CTabItem* tab = tabWidget()->addItem(q(unit->subUnitName), index++);
        // This id comes back in onCorpTabClicked, where it is compared with subUnitId to find the
        // unit again.
        tab->setItemId(q(unit->subUnitId));
        if (!first) {
            first = tab;
            tabWidget()->setCurrentItem(first);
        }
    }
    if (CHeadWidgetManagerEx* heads = CHeadWidgetManagerEx::instanceEx())
        heads->setUserHead(avatar(), &user);
}

void CUserPreViewWinEx::onCorpTabClicked(const QString& id)
{
    CUser user;
    if (m_userId.isEmpty() || !windowControls().contacts().getUser(user, m_userId.toStdWString(), false))
        return;
    QString departments;
    QString positions;
    QString paths;
    // Posts belong to a unit when their corpId equals its id. Two posts, Sales/Lead with path "A"
    // and Support/Agent with none, give departments "Sales,Support", positions "Lead,Agent" and
    // the tool tip "A\Sales". An empty or unknown id matches no unit, so both fields end up empty.
    for (const CEntrance* unit : user.entrances) {
        if (id.isEmpty() || q(unit->subUnitId) != id)
            continue;
        for (const CPosition* post : user.positions) {
            if (post->corpId != unit->id)
                continue;
            if (!departments.isEmpty())
                departments += QLatin1Char(',');
            departments += q(post->departmentName);
            if (!positions.isEmpty())
                positions += QLatin1Char(',');
            positions += q(post->name);
            // One line per post that has a path.
            if (!post->pathName.empty()) {
                if (!paths.isEmpty())
                    paths += QLatin1Char('\n');
                paths += q(post->pathName) + QLatin1Char('\\') + q(post->departmentName);
            }
        }
    }
    setDepartment(departments, paths);
    setPosition(positions);
}

void CUserPreViewWinEx::Clicked()
{
    // Emitted here because the base method is not called; calling it as well would send the signal
    // twice.
    emit SendClicked();
    MainWinCalls::openSession(m_userId, 0);
}

void CUserPreViewWinEx::notify(int module, int subCode, const std::wstring& text, const std::wstring& /*text2*/,
                               CDataBase* payload)
{
    if (module != UiNotifyModule::UserChanged || subCode != UiNotifyResult::Succeeded)
        return;
    if (m_userId.isEmpty() || q(text) != m_userId)
        return;
    // The empty id keeps the shown user, and the payload supplies the new data without a store
    // lookup. Without a payload the card stays as it is.
    if (CUser* user = uiPayload<CUser>(module, subCode, payload))
        setUser(QString(), user);
}
