#pragma once

#include "ui/contacts/BaseAddressShowBox.h"

class CCommonList;
class CCustomTitleBar;
class CPushButton;
class QLabel;

// The middle and right of the create-group dialog: the organisation tree
// and the partner tree (one shown at a time), and a column with the hint,
// the contacts selected so far and "确定"/"取消". A contact stands at most
// once in the selected list; every tree row of it shows the same tick.
class CBaseCreateGroupTreeShowBox : public CBaseAddressShowBox
{
    Q_OBJECT

public:
    explicit CBaseCreateGroupTreeShowBox(QWidget* parent = nullptr);

    CCommonTree* organisationTree() const { return m_orgTree; }
    CCommonTree* partnerTree() const { return m_partnerTree; }
    CCommonList* selectedList() const { return m_selected; }
    CPushButton* okButton() const { return m_okBtn; }
    CPushButton* cancelButton() const { return m_cancelBtn; }
    CCustomTitleBar* hintBar() const { return m_hintBar; }
    QWidget* contentWidget() const override;

    // Ticks or unticks every tree row of the contact, then the selected list.
    void setContactChecked(const QString& id, bool checked);
    // Adds or removes the contact's selected row; departmentName is set for
    // a whole department.
    void updateSelected(const QString& id, bool checked, const QString& departmentName);
    void setOkEnabled(bool enabled);
    void loadSkin() override;

signals:
    void ItemAddClicked(const QString& id, bool checked);
    void btnOKClick();
    void btnCancelClick();
    void sigBooksTreeGroup(CCommonListItem* item);
    void sigGroupTreeGroup(CCommonListItem* item);
    void sigAddItem(CCommonListItem* item);
    void sigDelItem(CCommonListItem* item);

public slots:
    void ItemClickedSel(CCommonListItem* item, bool checked);
    void ItemClickedSel(CCommonListItem* item);
    void ItemClickedSel(const QString& id);
    void onDepartMentChecked(CCommonListItem* item);
    void OKClick();
    void CancelClick();
    void BooksTreeGroup(CCommonListItem* item);
    void GroupTreeGroup(CCommonListItem* item);

private:
    CCommonTree* m_orgTree = nullptr;
    CCommonTree* m_partnerTree = nullptr;
    CCommonList* m_selected = nullptr;
    CPushButton* m_okBtn = nullptr;
    CPushButton* m_cancelBtn = nullptr;
    CCustomTitleBar* m_hintBar = nullptr;
    QLabel* m_hint = nullptr;
};
