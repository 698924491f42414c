#pragma once

#include "ui/kit/ListWidget.h"

#include <QHash>

class CCommonListItem;

// A tree of rows kept on a flat list: children follow their group row,
// opening or closing a group shows or hides rows, and a child is indented
// 20 px more than its parent down to 130 px, 4 px more below that, and
// never more than 170 px (childIndent).
class CCommonTree : public CListWidget
{
    Q_OBJECT

public:
    explicit CCommonTree(QWidget* parent = nullptr);

    static constexpr int kIndentStep = 20;
    static constexpr int kFullStepsUpTo = 130;
    static constexpr int kDeepIndentStep = 4;
    static constexpr int kMostIndent = 170;
    // The indentation of a row under a parent indented so much.
    static int childIndent(int parentIndent);

    // The tree takes the row and deletes it with its own. A row under a
    // parent that is no group of this tree is refused (false) and stays
    // the caller's.
    bool addItem(CCommonListItem* item, CCommonListItem* parent = nullptr);
    bool addGroupItem(CCommonListItem* item, CCommonListItem* parent = nullptr);
    bool removeRow(QListWidgetItem* row, bool childrenOnly = false);
    void clearChildren(CCommonListItem* group);
    void clear();

    void closeGroup(QListWidgetItem* row);
    void toggleGroup(QListWidgetItem* row);
    void setGroupOpen(CCommonListItem* item, bool open);
    void setGroupOpenById(const QString& id, bool open);
    void toggleAllGroups();
    bool isGroupItem(CCommonListItem* item) const;
    bool isItemOpen(CCommonListItem* item) const;

    CCommonListItem* itemOf(QListWidgetItem* row) const { return rowWidget(row); }
    CCommonListItem* currentItem() const;
    CCommonListItem* selectedItem() const;
    CCommonListItem* contextMenuItem() const { return m_contextMenuItem; }
    CCommonListItem* itemById(const QString& id) const;
    QList<CCommonListItem*> itemsById(const QString& id) const;
    QList<CCommonListItem*> childItems(CCommonListItem* group) const;
    CCommonListItem* childItemById(CCommonListItem* group, const QString& id) const;
    CCommonListItem* parentItem(CCommonListItem* item) const;
    QString parentPath(CCommonListItem* item) const;
    QString parentPathById(const QString& id) const;
    void beginItems();
    bool nextItem(CCommonListItem*& out);
    QListWidgetItem* lastClickedRow() const { return m_lastClicked; }
    // Sets the row the next close keeps visible, as a click on it would.
    void setLastClickedRow(QListWidgetItem* row) { m_lastClicked = row; }

    void setCurrentItem(CCommonListItem* item);
    void setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy);

signals:
    void itemClicked(const QString& id);
    void itemClicked(const QString& id, bool checked);
    void itemClicked(CCommonListItem* item);
    void itemClicked(CCommonListItem* item, bool checked);
    void itemDoubleClicked(const QString& id);
    void itemDoubleClicked(CCommonListItem* item);
    void itemCheckedChanged(const QString& id, bool checked);
    void itemCheckedChanged(CCommonListItem* item);
    void itemContextMenu();

public slots:
    void onItemClicked(QListWidgetItem* row);
    void onItemClicked(CCommonListItem* item);
    void onOpenItemClick(CCommonListItem* item);
    void onItemEntered(QListWidgetItem* row);
    void onItemDoubleClicked(QListWidgetItem* row);

protected:
    void enterEvent(QEvent* event) override;
    bool keepsRowBuilt(QListWidgetItem* row) const override;
    void rowWidgetReplaced(CCommonListItem* old, CCommonListItem* fresh) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool addRow(CCommonListItem* item, CCommonListItem* parent, bool group);
    void toggleRowAtCursor();
    QList<QListWidgetItem*> directChildren(QListWidgetItem* row) const;

    QHash<QListWidgetItem*, QListWidgetItem*> m_parents;
    QHash<QListWidgetItem*, QList<QListWidgetItem*>> m_children;
    QHash<QListWidgetItem*, bool> m_groups;
    QHash<QListWidgetItem*, bool> m_closed;
    QListWidgetItem* m_lastClicked = nullptr;
    CCommonListItem* m_contextMenuItem = nullptr;
    Qt::ScrollBarPolicy m_verticalPolicy = Qt::ScrollBarAsNeeded;
    Qt::ScrollBarPolicy m_horizontalPolicy = Qt::ScrollBarAsNeeded;
    QList<CCommonListItem*> m_iteration;
    int m_iterationPos = 0;
};
