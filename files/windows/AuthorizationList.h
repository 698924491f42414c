#pragma once

#include "ui/kit/CommonList.h"
#include "ui/kit/ListHeadItem.h"
#include "ui/kit/SimpleHeadItem.h"

class CPushButton;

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

// One tile of a list in icon mode. A member tile (60x65) shows the avatar
// with the name below it and, in the list's delete mode, a delete flag at its
// top right; the add and delete tiles are a single picture button, as wide as
// the button and 65 high. Setting a tile's text also sets its tooltip.
class CAuthorizationIconItem : public CListHeadItem
{
    Q_OBJECT
public:
    enum TileKind
    {
        MemberTile = 0,
        AddTile = 1,
        DeleteTile = 2,
    };

    explicit CAuthorizationIconItem(int kind = MemberTile, QWidget* parent = nullptr);

    int tileKind() const { return m_kind; }
    void setText(const QString& text) override;
    void setDelBtnVisible(bool visible) override;
    bool isDelBtnVisible() const { return m_delVisible; }
    // The delete flag of a member tile, or the button of the add and delete tiles.
    CPushButton* button();
    bool isDepartment() const { return property("isDepartment").toBool(); }
    QString rightId() const { return property("MemberPathId").toString(); }

signals:
    void delBtnClicked(const QString& id);
    void tileClicked();

public slots:
    void onDelBtnClicked();

protected:
    void buildContent() override;
    bool hasNameLabel() const override { return m_kind == MemberTile; }

private:
    int m_kind = MemberTile;
    bool m_delVisible = false;
    CPushButton* m_button = nullptr;
};

// The holders of one role: rows in list mode, tiles in icon mode. In icon
// mode the add and delete tiles stay at the end and member tiles go before
// them; a press anywhere but on the delete tile ends the delete mode.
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
    enum ViewMode
    {
        ListView = 0,
        IconView = 1,
    };

    explicit CAuthorizationList(QWidget* parent = nullptr, int viewMode = ListView);

    int viewMode() const { return m_viewMode; }
    // The row of a member: a CAuthorizationListItem in list mode, a
    // CAuthorizationIconItem in icon mode.
    CListHeadItem* addRow(const QString& id, const QString& name, const QString& departmentPath,
        bool department, const QString& rightId);
    CAuthorizationListItem* row(const QString& id) const;
    CAuthorizationIconItem* tile(const QString& id) const;
    CAuthorizationIconItem* addTile() const { return m_addTile; }
    CAuthorizationIconItem* deleteTile() const { return m_deleteTile; }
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isTile(CCommonListItem* item) const { return item && (item == m_addTile || item == m_deleteTile); }
    void placeTile(CAuthorizationIconItem* tile, int position);

    int m_viewMode = ListView;
    CAuthorizationIconItem* m_addTile = nullptr;
    CAuthorizationIconItem* m_deleteTile = nullptr;
};
