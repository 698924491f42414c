#pragma once

#include "files/windows/FileTransferPanel.h"
#include "network/UIObserverManager.h"
#include "network/http/TransferObserver.h"

#include <QString>

class CFileInfo;
class IUserDialogs;
class QLabel;

// The file transfers of one one-to-one conversation, beside its chat
// window: a caption "传送文件(n/m)" over the transfer panel, shown while
// there is at least one row. Rows come from the transfers still listed when
// the conversation opens, from the window's own offline sends and from the
// online-file notifications; transfer progress moves them and their end
// removes them. The panel's receive, save-as, cancel and online/offline
// buttons reach the controller from here. GUI thread only.
class CChatTransferSide : public CVBoxLayout, public CUIObservable, public CTransferObserver
{
    Q_OBJECT
public:
    static constexpr int SideWidth = 250;

    explicit CChatTransferSide(const QString& sessionId, QWidget* parent = nullptr);

    QString sessionId() const { return m_sessionId; }
    CFileTransferPanel* panel() const { return m_panel; }
    QLabel* captionLabel() const { return m_caption; }

    // One row for the record (a second row for the same id is not made);
    // null adds a row for every transfer listed for the conversation.
    void addTransferRow(const CFileInfo* record);
    void removeTransferRow(const QString& id);
    // Every receiving row goes to the folder under its own safe name.
    void receiveAllTo(const QString& folder);

    // Where received files go: the account's file save folder, else the
    // desktop's download folder; always with a separator at the end.
    static QString receiveFolder();
    // The path a received file takes in the folder: the peer's name reduced
    // to a safe file name, never an existing file's path nor one given out
    // before (it is claimed with an empty file). Empty when none.
    static QString receiveTarget(const QString& folder, const QString& peerFileName);

    // A folder used instead of receiveFolder() (tests).
    void setReceiveFolder(const QString& folder) { m_receiveFolder = folder; }
    // The dialogs for save-as (null: the installed ones).
    void setDialogs(IUserDialogs* dialogs);

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
        CDataBase* payload) override;
    void onProgress(const std::wstring& id, int percent) override;
    void onFinished(const std::wstring& id, int status) override;

public slots:
    void onReceiveOnlineFile(const QString& id);
    void onSaveOnlineFile(const QString& id);
    void onCancelOnlineFile(const QString& id);
    void onOnlineStatusChanged(bool online, const QString& id);
    void onReceiveAllOnlineFiles();
    void onSaveAllOnlineFiles();

protected:
    // The folder the person picks for "全另存为"; empty when cancelled.
    virtual QString chooseFolder(const QString& start);

private:
    QString folder() const;
    void rememberSaveFolder(const QString& target);
    void onCaption(const QString& tip, int rowCount);

    QString m_sessionId;
    QString m_receiveFolder;
    IUserDialogs* m_dialogs = nullptr;
    QLabel* m_caption = nullptr;
    CFileTransferPanel* m_panel = nullptr;
};
