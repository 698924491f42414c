#pragma once

// What the contacts window tests share: the kit started as the application
// starts it, a UI bus and an avatar registry that answers with the skin's
// stock pictures, a small organisation to fill trees from, and a context
// menu runner that records the offered actions instead of running a modal
// menu.

#include "model/DataList.h"
#include "model/Department.h"
#include "model/Entrance.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/Hello.h"
#include "model/Photo.h"
#include "model/Position.h"
#include "model/Session.h"
#include "model/State.h"
#include "model/User.h"
#include "network/UIObserverManager.h"
#include "network/UiNotify.h"
#include "tests/ui/kit/KitTestEnvironment.h"
#include "ui/contacts/ContactsMenu.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/Label.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/SkinManager.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

// The UI bus and the avatar registry every window expects.
struct UiRig
{
    UiRig()
        : registry([](const QString& id, int kind, CPhoto& out) {
              CSkinManager* skins = CSkinManager::instance();
              const QString path = kind == 1 ? skins->groupHeadPath() : skins->userHeadPath();
              out.image = QVariant::fromValue(QImage(path));
              out.path = path.toStdWString();
              Q_UNUSED(id)
          })
    {
    }
    CUIObserverManager bus;
    CHeadWidgetManagerEx registry;
};

// Records each context menu's action texts; triggers the action named by
// `pick` when there is one.
struct MenuRecorder
{
    MenuRecorder()
    {
        ContactsMenu::setRunner([this](QMenu* menu) {
            QStringList texts;
            for (QAction* action : menu->actions())
                texts << action->text();
            shown.append(texts);
            for (QAction* action : menu->actions()) {
                if (!pick.isEmpty() && action->text() == pick)
                    action->trigger();
            }
        });
    }
    ~MenuRecorder() { ContactsMenu::setRunner(nullptr); }
    QList<QStringList> shown;
    QString pick;
};

// What a window hands a notification that succeeded.
constexpr int kOk = UiNotifyResult::Succeeded;

inline CUser makeUser(const std::wstring& id, const std::wstring& name)
{
    CUser user;
    user.id = id;
    user.name = name;
    return user;
}

inline CDepartment* newDepartment(const std::wstring& id, const std::wstring& name, const std::wstring& parent,
                                  int count)
{
    auto* department = new CDepartment;
    department->id = id;
    department->name = name;
    department->parentId = parent;
    department->userCount = count;
    department->isShowOnlineState = CDepartment::showsOnlineState(id) ? 1 : 0;
    return department;
}

inline void addMember(CDepartment& department, const std::wstring& id, const std::wstring& name)
{
    department.users.push_back(new CUser(makeUser(id, name)));
}

// 研发部 d1 (张三 u1, 李四 u2) with child 前端组 d11 (张三 again, 赵六 u4),
// stored for the root and for each department as the pickers read them.
template <class Contacts>
void seedSmallOrganisation(Contacts& contacts, int d1Count)
{
    CDepartment root;
    CDepartment* d1 = newDepartment(L"d1", L"研发部", L"", d1Count);
    addMember(*d1, L"u1", L"张三");
    addMember(*d1, L"u2", L"李四");
    d1->children.push_back(newDepartment(L"d11", L"前端组", L"d1", 2));
    root.children.push_back(d1);
    contacts.departments[L""] = root;
    contacts.departments[L"d1"] = *d1;
    std::unique_ptr<CDepartment> d11(newDepartment(L"d11", L"前端组", L"d1", 2));
    addMember(*d11, L"u1", L"张三");
    addMember(*d11, L"u4", L"赵六");
    contacts.departments[L"d11"] = *d11;
}

inline QString bigMemberId(int i)
{
    return QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0'));
}

// A department d2 (制造部) of `count` people m0000, m0001, ... beside the
// others under the root, stored for the pickers to read.
template <class Contacts>
void seedBigDepartment(Contacts& contacts, int count)
{
    contacts.departments[L""].children.push_back(newDepartment(L"d2", L"制造部", L"", count));
    std::unique_ptr<CDepartment> d2(newDepartment(L"d2", L"制造部", L"", count));
    for (int i = 0; i < count; ++i)
        addMember(*d2, bigMemberId(i).toStdWString(), L"员工" + std::to_wstring(i));
    contacts.departments[L"d2"] = *d2;
}

// The rows of the list whose widgets (labels, avatar button, check box)
// exist, as opposed to rows kept as state until they come into view.
inline int builtRows(const QList<CCommonListItem*>& rows)
{
    int built = 0;
    for (CCommonListItem* row : rows)
        built += row->isContentBuilt() ? 1 : 0;
    return built;
}

// A list payload of copies of the entries.
template <class T>
std::unique_ptr<CDataList> listOf(const std::vector<T>& entries)
{
    auto list = std::make_unique<CDataList>();
    for (const T& entry : entries)
        list->items.push_back(new T(entry));
    return list;
}

// Answers the next message box that shows (OK or Cancel) and tells its text.
struct MessageBoxAnswer
{
    explicit MessageBoxAnswer(bool ok)
    {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [this, poll, ok] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CMessageBox*>(w);
                if (box && box->isVisible()) {
                    poll->stop();
                    poll->deleteLater();
                    text = box->textLabel()->fullText();
                    if (ok)
                        box->onOkClick();
                    else
                        box->onCancelClick();
                    return;
                }
            }
        });
        poll->start(10);
    }
    QString text;
};
