#pragma once

#include "files/windows/FileTransferItem.h"
#include "ui/kit/VBoxLayout.h"

#include <QStringList>

class CCommonList;
class CLabel;
class CPushButton;
class IUserDialogs;

// The chat window's list of file transfers, one row each: relays the rows'
// requests, offers receiving or saving every file at once, and builds the
// tab caption "传送文件(n/m)" (n rows transferring of m). It talks to no
// service: the chat window builds the rows and forwards their requests.
class CFileTransferPanel : public CVBoxLayout
{
    Q_OBJECT
public:
    explicit CFileTransferPanel(QWidget* parent = nullptr);

    // Appends the row; the panel takes it.
    void addItem(CFileTransferItem* item);
    int itemCount() const;
    CFileTransferItem* findItem(const QString& id) const;
    // The row's former position, or -1.
    int removeItem(CFileTransferItem* item);
    void removeItemById(const QString& id);
    // Ids of every row with one, in list order.
    QStringList itemIds() const;
    // The caption as last built.
    QString caption() const { return m_caption; }

    // The confirmation of onAllCancel (null: the installed dialogs).
    void setDialogs(IUserDialogs* dialogs) { m_dialogs = dialogs; }

    CCommonList* list() const { return m_list; }
    QWidget* bottomBar() const { return m_bottomBar; }
    CPushButton* receiveAllButton() const { return m_receiveAllButton; }
    CPushButton* saveAllButton() const { return m_saveAllButton; }

signals:
    // An empty id: every transfer of the panel.
    void cancelTransfer(const QString& id);
    void onlineStatusChanged(bool online, const QString& id);
    void itemWorkStatusChanged(const QString& id, CFileTransferItem::WorkStatus status);
    void save(const QString& id);
    void receive(const QString& id);
    void itemCountChanged(int count);
    void saveAll();
    void receiveAll();
    void itemCountTipChanged(const QString& tip, int rowCount);

public slots:
    void onAllCancel();
    void onItemCountChanged(int count);
    void onItemWorkStatusChanged(const QString& id, CFileTransferItem::WorkStatus status);
    void onCancelTransfer(const QString& id);

private:
    void updateHeader();
    QList<CFileTransferItem*> rows() const;

    CCommonList* m_list = nullptr;
    CLabel* m_title = nullptr;
    CLabel* m_countLabel = nullptr;
    CLabel* m_totalLabel = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_bottomBar = nullptr;
    CPushButton* m_closeAllButton = nullptr;
    CPushButton* m_saveAllButton = nullptr;
    CPushButton* m_receiveAllButton = nullptr;
    QString m_caption;
    IUserDialogs* m_dialogs = nullptr;
};
