#pragma once

#include "ui/kit/Frame.h"

#include <QString>

class CCommonList;
class CCommonListItem;
class CPushButton;

// The small list below the user-name box from which one remembered account
// or one USB-key identity is chosen. It runs modally; afterwards "selId"
// holds the chosen row's id and "delId" the id of the row whose delete button
// was clicked (both empty when nothing was chosen).
class CUserNameSelWin : public CFrame
{
    Q_OBJECT

public:
    explicit CUserNameSelWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Appends a row to the list; a click on it chooses it, and its
    // delBtnClicked(QString) asks to delete it.
    void addItem(CCommonListItem* row);
    int itemCount() const;
    CCommonList* list() const { return m_list; }
    QString selectedId() const { return property("selId").toString(); }
    QString deletedId() const { return property("delId").toString(); }
    void setCancelVisible(bool visible);
    CPushButton* cancelButton() const { return m_cancelButton; }

public slots:
    void onItemSel(const QString& id);
    void onItemDel(const QString& id);
    void onCancelBtnCliced(bool checked = false);

private:
    CCommonList* m_list = nullptr;
    QWidget* m_spacer = nullptr;
    CPushButton* m_cancelButton = nullptr;
};
