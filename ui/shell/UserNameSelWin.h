#pragma once

#include "ui/kit/Frame.h"

#include <QString>

class CPushButton;
class QScrollArea;
class QVBoxLayout;

// The small list below the user-name box from which one remembered account
// or one USB-key identity is chosen. It runs modally; afterwards "selId"
// holds the chosen row's id and "delId" the id of the row whose delete button
// was clicked (both empty when nothing was chosen).
class CUserNameSelWin : public CFrame
{
    Q_OBJECT

public:
    explicit CUserNameSelWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Appends a row; a row's clicked(QString) chooses it and its
    // delBtnClicked(QString) asks to delete it.
    void addItem(QWidget* row);
    int itemCount() const { return m_count; }
    // The height of the rows together.
    int contentHeight() const;
    QString selectedId() const { return property("selId").toString(); }
    QString deletedId() const { return property("delId").toString(); }
    void setCancelVisible(bool visible);
    CPushButton* cancelButton() const { return m_cancelButton; }

public slots:
    void onItemSel(const QString& id);
    void onItemDel(const QString& id);
    void onCancelBtnCliced(bool checked = false);

private:
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    QWidget* m_spacer = nullptr;
    CPushButton* m_cancelButton = nullptr;
    int m_count = 0;
};
