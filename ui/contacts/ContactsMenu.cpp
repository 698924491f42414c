/*
 * Runs short-lived context menus made from pairs of text and callback, and decides which rows may
 * offer adding a friend. One replaceable runner is shared by all menus; while it is empty, menus
 * run modally at the cursor.
 */
#include "ui/contacts/ContactsMenu.h"

#include "model/User.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/ItemStyle.h"
#include "ui/kit/Menu.h"
#include "ui/kit/Padding.h"
#include "ui/kit/StyleManager.h"

#include <QCursor>
#include <QPointer>

namespace ContactsMenu {

namespace {

// The static is created empty on first use, so exec is the default.
Runner& runner()
{
    static Runner current;
    return current;
}

} // namespace

void setRunner(Runner next)
{
    runner() = std::move(next);
}

void run(QWidget* parent, const std::vector<Action>& actions)
{
    // The pane owns the menu while it runs: when the pane goes away during
    // the menu's loop it takes the menu with it, and nothing is freed twice.
    QPointer<CMenu> menu = new CMenu(parent);
    CItemStyle style;
    style.padding() = CPadding(20, 8, 20, 8);
    CStyleManager(menu).setItemStyle(style);
    for (const Action& action : actions) {
        QAction* entry = menu->addAction(action.text);
        // The connection holds its own copy of the callback and ends with parent, its context
        // object.
        const std::function<void()> work = action.run;
        QObject::connect(entry, &QAction::triggered, parent, [work] { work(); });
    }
    if (runner())
        runner()(menu);
    else
        menu->exec(QCursor::pos());
    delete menu.data();
}

bool canOfferAddFriend(CCommonListItem* row)
{
    if (!row || row->isGroup())
        return false;
    const int type = row->itemType();
    if (type != ItemTypeSimpleHead && type != ItemTypeComplexHead)
        return false;
    const std::wstring id = row->id().toStdWString();
    if (id.empty())
        return false;
    IWindowControls& controls = windowControls();
    if (controls.contacts().isFriend(id))
        return false;
    // If the current user cannot be read, this test is passed over and canTalkTo decides.
    CUser self;
    if (controls.account().getCurrentUser(self) && self.id == id)
        return false;
    return controls.contacts().canTalkTo(id);
}

} // namespace ContactsMenu
