#pragma once

#include <QString>

#include <functional>
#include <vector>

class CCommonListItem;
class QMenu;
class QWidget;

// The small context menus of the address-book panes.
namespace ContactsMenu {

struct Action
{
    QString text;
    std::function<void()> run;
};

// Builds a menu with these actions and runs it at the cursor.
void run(QWidget* parent, const std::vector<Action>& actions);

// Whether "添加好友" may be offered for a row: only a person row of someone
// who is not a friend yet, is not the signed-in user and may be talked to.
bool canOfferAddFriend(CCommonListItem* row);

// Runs a built menu in place of QMenu::exec; tests put one in to read the
// actions and trigger one without a modal loop. Null restores exec.
using Runner = std::function<void(QMenu* menu)>;
void setRunner(Runner runner);

} // namespace ContactsMenu
