/*
 * Declares a list row that joins a fixed set of child widgets with a small state, the work status.
 * Setters change what is shown, and clicks leave as signals with the row's id. The accessors hand
 * out child widgets that stay owned by the row.
 */
#pragma once

#include "ui/kit/CommonListItem.h"

#include <QTimer>

class CLabel;
class CLabelButton;
class CProgressBar;

// One row of the chat window's transfer panel: a file offered, received or
// sent in the conversation, with its name, state, progress and buttons.
class CFileTransferItem : public CCommonListItem
{
    Q_OBJECT
public:
    enum WorkStatus
    {
        Waiting = 0,      // offered, nothing started
        Accepted = 1,     // receive or save-as chosen; no data yet
        Transferring = 2, // data is flowing
        Finished = 3,     // complete
    };
    // Gives the meta-object the value names, so that they can be looked up or printed.
    Q_ENUM(WorkStatus)

    explicit CFileTransferItem(QWidget* parent = nullptr);

    void setFileName(const QString& name);
    QString fileName() const;
    // The file-type icon for the name.
    void setFileIcon(const QString& fileName);
    void setTitleText(const QString& text);
    // Also replaces the text that the timer adds dots to; an empty text gets none.
    void setStatusText(const QString& text);
    // The text as shown, so it may end in the timer's dots.
    QString statusText() const;
    void setOnLine(bool online, bool notify);
    bool isOnLine() const;
    void setReceive(bool receiving);
    bool isReceive() const;
    void setWorkStatus(WorkStatus status);
    WorkStatus workStatus() const { return m_workStatus; }
    // Negative values are ignored, and 100 counts once the bar has been shown.
    void setProgress(int percent);

    CLabelButton* receiveButton() const { return m_receiveButton; }
    CLabelButton* saveButton() const { return m_saveButton; }
    CLabelButton* cancelButton() const { return m_cancelButton; }
    CLabelButton* switchButton() const { return m_switchButton; }
    CProgressBar* progressBar() const { return m_progress; }
    CLabel* statusLabel() const { return m_statusLabel; }
    QTimer& tipTimer() { return m_tipTimer; }

signals:
    void onlineStatusChanged(bool online, const QString& id);
    void cancelTransfer(const QString& id);
    void save(const QString& id);
    void receive(const QString& id);
    // The type is spelled with its class so that the signature matches the registered name.
    void workStatusChanged(const QString& id, CFileTransferItem::WorkStatus status);

public slots:
    void onBtnSwitchClicked();
    void onBtnCancelClicked();
    void onBtnSaveClicked();
    void onBtnReceiveClicked();
    void onTipTimeOut();

private:
    CLabelButton* makeButton(const QString& text, int width);

    CLabel* m_nameLabel = nullptr;
    CLabel* m_statusLabel = nullptr;
    CLabel* m_iconLabel = nullptr;
    CLabel* m_arrowLabel = nullptr;
    CLabelButton* m_switchButton = nullptr;
    CLabelButton* m_cancelButton = nullptr;
    CLabelButton* m_saveButton = nullptr;
    CLabelButton* m_receiveButton = nullptr;
    CProgressBar* m_progress = nullptr;
    WorkStatus m_workStatus = Waiting;
    QTimer m_tipTimer;
};

