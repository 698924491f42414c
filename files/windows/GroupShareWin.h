#pragma once

#include "files/windows/BaseGroupShareWin.h"
#include "model/CloudFile.h"
#include "network/UIObserverManager.h"
#include "network/http/TransferObserver.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <string>

class CDataList;
class CFileShareItemEx;
class IUserDialogs;

// A group's shared-files window (own window or embedded in the group's chat
// window): loads the list on every show, keeps one row per file, uploads the
// user's files to the group, downloads, opens, saves, forwards and deletes
// shared files, and follows every transfer of its rows.
class CGroupShareWin : public CBaseGroupShareWin, public CUIObservable, public CTransferObserver
{
    Q_OBJECT
public:
    CGroupShareWin(const QString& groupId, const QString& groupName, QWidget* parent, bool ownWindow);
    ~CGroupShareWin() override;

    // The free target for a download of the file name in the folder: the
    // safe base name, then name1.ext, name2.ext ... while one exists. The
    // name is claimed with an empty file; empty when none can be made.
    static QString uniqueTarget(const QString& folder, const QString& fileName);
    // Where downloads go: the user's file save folder, else the desktop's
    // download folder.
    static QString downloadFolder();

    // A folder used for downloads instead of the setting (empty: the setting).
    void setDownloadFolder(const QString& folder) { m_downloadFolder = folder; }
    // The dialogs for questions and messages (null: the installed ones).
    void setDialogs(IUserDialogs* dialogs) { m_dialogs = dialogs; }
    // The context-menu entries for the row, in order (empty: no menu).
    QStringList contextMenuEntries(const QString& id);

    QString groupId() const { return m_groupId; }
    CFileShareItemEx* row(const QString& id) const;
    bool record(const QString& id, CCloudFile& out) const;

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
        CDataBase* payload) override;
    void onProgress(const std::wstring& id, int percent) override;
    void onFinished(const std::wstring& id, int status) override;
    // A failure stops its row where it can be tried again and says why.
    void onEnded(const std::wstring& id, int status, const std::wstring& reason) override;
    void onText(const std::wstring& id, const std::wstring& text) override;

public slots:
    void onbtnUpload() override;
    void onbtnDownload(const QString& id) override;
    void onbtnLook(const QString& id) override;
    void onbtnPause(const QString& id) override;
    void onbtnContinue(const QString& id) override;
    void onRemoveItem(bool checked = false) override;
    void onOpenFolder(bool checked = false) override;
    void onSaveTo(bool checked = false) override;
    void onForward(bool checked = false) override;

    void uploadFile(const QString& localPath) override;

public:
    // Picks the conversation a shared file is forwarded to (the chat's
    // forward window); false when none was chosen. The application sets it;
    // without one forwarding says it is not available.
    using ForwardTargetPicker = std::function<bool(QWidget* parent, std::wstring& targetId, int& kind)>;
    static void setForwardTargetPicker(ForwardTargetPicker picker);

protected:
    void showContextMenu() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The files the user picks for an upload (a file dialog).
    virtual QStringList chooseUploadFiles();
    // The conversation a file is forwarded to; false when none was chosen.
    virtual bool chooseForwardTarget(std::wstring& targetId, int& kind);

private:
    void buildList(const CDataList& files);
    CFileShareItemEx* makeRow(const CCloudFile& file, int state);
    void replaceWithServerId(CFileShareItemEx* row);
    // Ends a row whose transfer failed: ready to try again, and told.
    void stopFailed(CFileShareItemEx* item, const QString& reason);
    void startDownload(CFileShareItemEx* row, CCloudFile& file, const QString& target);
    bool canDelete(const CCloudFile& file);
    IUserDialogs& dialogs() const;
    QString currentId() const;

    QString m_groupId;
    QHash<QString, QString> m_idMap;     // upload transfer id -> server file id
    QHash<QString, CCloudFile> m_files;  // row id -> record
    QSet<QString> m_deleting;            // deletes waiting for the server
    bool m_firstLoad = true;
    QString m_downloadFolder;
    IUserDialogs* m_dialogs = nullptr;
};
