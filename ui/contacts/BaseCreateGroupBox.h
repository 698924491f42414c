#pragma once

#include "ui/shell/panes/BaseContentBox.h"

#include <QHash>
#include <QPointer>

class CBaseCreateGroupTreeShowBox;
class CCommonTree;
class CSimpleHeadItem;

// The create-group dialog: on the left the entries "通讯录" and "友好企业"
// and the friends, with a search; in the middle the tree of the chosen
// entry; on the right the contacts selected so far. Ticking a contact
// anywhere selects it once and ticks every row of it; unticking it anywhere,
// or clicking its selected row, removes it. The dialog creates nothing: the
// opener reads isConfirmed and the selected rows after exec.
class CBaseCreateGroupBox : public CBaseContentBox
{
    Q_OBJECT

public:
    explicit CBaseCreateGroupBox(QWidget* parent = nullptr);

    QList<CCommonListItem*> selectedItems() const;
    QList<QString> selectedIds() const;
    bool isSelected(const QString& id) const;
    bool isConfirmed() const { return m_confirmed; }
    CCommonTree* organisationTree() const;
    CCommonTree* partnerTree() const;
    CBaseCreateGroupTreeShowBox* treeBox() const { return m_treeBox; }
    // "CorpAddBook" gives entry 0, "FriendCorp" entry 1, anything else null.
    CSimpleHeadItem* entryByKey(const QString& key) const;
    CSimpleHeadItem* entry(int index) const { return m_entries.value(index); }
    // Sets the tick of every contact row of the id in the entry and search lists.
    void syncLeftLists(const QString& id, bool checked);

    void styleListItem(CCommonListItem* item) override;
    void loadSkin() override;

signals:
    void ItemClicked(const QString& id);
    void sigBooksTreeGroupClick(CCommonListItem* item);
    void sigGroupTreeGroupClick(CCommonListItem* item);

public slots:
    void onItemClicked(CCommonListItem* item) override;
    void ItemClickedSel(const QString& id, bool checked);
    void ItemClickedDel(const QString& id, bool checked);
    void OKClick();
    void CancelClick();
    virtual void onBooksEntryShown() {}
    virtual void onPartnerEntryShown() {}
    virtual void onBooksTreeGroupClick(CCommonListItem* item);
    virtual void onGroupTreeGroupClick(CCommonListItem* item);
    virtual void onCreateResultsItem(CCommonListItem* item);
    virtual void onDelResultsItem(CCommonListItem* item);

protected:
    using CBaseContentBox::onItemClicked;
    void onFirstShow() override;

    bool m_confirmed = false;

private:
    CBaseCreateGroupTreeShowBox* m_treeBox = nullptr;
    QHash<int, CSimpleHeadItem*> m_entries;
    QPointer<CCommonListItem> m_clickedRow;
};
