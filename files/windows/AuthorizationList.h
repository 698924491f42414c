#pragma once

#include "ui/kit/CommonList.h"
#include "ui/kit/SimpleHeadItem.h"

// One person or department holding a role on a folder: avatar, name, the
// department path below it (also its tooltip) and a delete button shown in
// the list's delete mode. The row's id is the identity id; "isDepartment"
// and "MemberPathId" (the right's id, empty for a row added here) are
// dynamic properties.
class CAuthorizationListItem : public CSimpleHeadItem
{
    Q_OBJECT
public:
    explicit CAuthorizationListItem(QWidget* parent = nullptr);

    void setSubText(const QString& text) override;
    bool isDepartment() const { return property("isDepartment").toBool(); }
    QString rightId() const { return property("MemberPathId").toString(); }
};

// The holders of one role, in list mode.
class CAuthorizationList : public CCommonList
{
    Q_OBJECT
public:
    enum MemberKind
    {
        AllMembers = 0,
        PersonsOnly = 1,
        DepartmentsOnly = 2,
    };

    explicit CAuthorizationList(QWidget* parent = nullptr);

    CAuthorizationListItem* addRow(const QString& id, const QString& name, const QString& departmentPath,
        bool department, const QString& rightId);
    CAuthorizationListItem* row(const QString& id) const;
    void clearMembers();
    int memberCount() const;
    QStringList memberIds(int kind = AllMembers) const;
    void setDelMode(bool on);
    bool isDelMode() const { return property("isDelMode").toBool(); }

signals:
    void addItemClicked();
    void hasDelItem(const QString& id);

public slots:
    void onDelItemClicked();
};
