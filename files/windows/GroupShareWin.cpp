/*
 * Shows the files shared with one group and runs their uploads, downloads and menu actions. Each
 * row is found by its id, and m_files keeps the file's record under an id too. A new upload starts
 * with its transfer id for both; onText moves the record to the server's id and notes the pair in
 * m_idMap, and the row follows in replaceWithServerId when the transfer ends or is paused. Lists,
 * group messages and deletion answers arrive in notify, transfer reports in onProgress, onText,
 * onFinished and onEnded.
 */
#include "files/windows/GroupShareWin.h"
#include "ui/kit/FrameHelpers.h"

#include "files/windows/FileShareList.h"
#include "foundation/DesktopShell.h"
#include "foundation/FileUtil.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/SafeFileName.h"
#include "foundation/TimeUtil.h"
#include "foundation/UserConfig.h"
#include "foundation/gui/FileDialogs.h"
#include "foundation/gui/UserDialogs.h"
#include "model/DataList.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/SessionType.h"
#include "model/User.h"
#include "network/UiNotify.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/FileIcons.h"
#include "ui/kit/FileShareItemEx.h"
#include "ui/kit/Menu.h"
#include "ui/kit/SearchBar.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

#include <cstdio>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// These are the HTTP codes for a whole answer (200) and a partial one (206); any other status
// makes onEnded treat the transfer as failed.
bool isShareSuccess(int status)
{
    return status == 200 || status == 206;
}

// Copies the file over the target in one step: a copy beside the target
// first, then renamed over it, so the old target stays until the new one is
// complete.
bool replaceWithCopy(const QString& source, const QString& target)
{
    const QString temporary = target + QStringLiteral(".zutemp");
    // QFile::copy never overwrites, so a copy left over from an interrupted run would make the
    // next one fail.
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary))
        return false;
    // QFile::copy takes over the source's permissions; setting them here keeps a read-only source
    // from giving a read-only target.
    QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::ReadOther);
    // On POSIX systems std::rename replaces an existing target, which QFile::rename refuses to do.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// A group message that says a member shared a file with the group.
bool announcesSharedFile(const CMessage& message)
{
    if (message.belong != SessionGroup || !message.attachment || message.attachment->kind != MsgFile)
        return false;
    // The cast checks the real type as well, so an attachment that merely carries the MsgFile kind
    // gives false.
    const auto* file = dynamic_cast<const CMsgFile*>(message.attachment);
    return file && file->isGroupFile;
}

// Without a local environment the caller gets default settings, so it needs no null check of its
// own.
CUserSettings shareUserSettings()
{
    CLocalEnvironment* environment = windowControls().account().localEnvironment();
    return environment ? environment->userConfig().settings() : CUserSettings();
}

} // namespace

CGroupShareWin::CGroupShareWin(const QString& groupId, const QString& groupName, QWidget* parent, bool ownWindow)
    : CBaseGroupShareWin(parent, ownWindow)
    , m_groupId(groupId)
{
    const QString title = tr("群组共享-") + groupName;
    setWindowTitle(title);
    setBarText(title);
    // The group id is part of the key, so the windows of two groups have different keys.
    setWindowKey(this, QStringLiteral("CGroupShareWin") + groupId);
}

// Rows still working have their transfers cancelled here, since the rows that show and control
// them go away with the window.
CGroupShareWin::~CGroupShareWin()
{
    for (int i = 0; i < fileList()->count(); ++i) {
        auto* item = qobject_cast<CFileShareItemEx*>(fileList()->item(i));
        if (item && item->isWorking())
            windowControls().files().cancelTransfer(item->id().toStdWString());
    }
}

IUserDialogs& CGroupShareWin::dialogs() const
{
    return m_dialogs ? *m_dialogs : userDialogs();
}

CFileShareItemEx* CGroupShareWin::row(const QString& id) const
{
    return qobject_cast<CFileShareItemEx*>(fileList()->itemById(id));
}

// Hands out a copy: a change to it reaches m_files only when the caller inserts it again, as
// startDownload does.
bool CGroupShareWin::record(const QString& id, CCloudFile& out) const
{
    auto it = m_files.find(id);
    if (it == m_files.end())
        return false;
    out = it.value();
    return true;
}

QString CGroupShareWin::currentId() const
{
    CCommonListItem* current = fileList()->currentItem();
    return current ? current->id() : QString();
}

// The configured folder comes first, then the system's download folder, then the home folder if
// the system names none.
QString CGroupShareWin::downloadFolder()
{
    const QString configured = QString::fromStdWString(shareUserSettings().fileSavePath);
    if (!configured.isEmpty())
        return configured;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}

QString CGroupShareWin::uniqueTarget(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    const QString name = safeFileName(fileName);
    const QFileInfo info(name);
    // completeBaseName cuts at the last dot only: "a.tar.gz" splits into "a.tar" and "gz", so the
    // second choice is "a.tar1.gz".
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    QString candidate = dir.filePath(name);
    // The name is claimed with an empty file, so a second download started
    // before this one ends takes the next name instead of the same one.
    for (int n = 1;; ++n) {
        const int claimed = createNewFile(candidate);
        if (claimed > 0)
            return candidate;
        // A zero means try the next name, a negative result gives up at once. The first round
        // tries the plain name and round 10000 the one numbered 9999; after that the empty string
        // tells the caller that nothing was claimed.
        if (claimed < 0 || n > 9999)
            return QString();
        candidate = dir.filePath(base + QString::number(n) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    }
}

// ---- list -----------------------------------------------------------------------------

void CGroupShareWin::showEvent(QShowEvent* event)
{
    CBaseGroupShareWin::showEvent(event);
    // Loading is shown until a first list has been built; later showings keep the old rows on
    // screen while the new list is fetched.
    if (m_firstLoad)
        setLoadState(Loading);
    windowControls().files().getGroupFiles(m_groupId.toStdWString());
}

void CGroupShareWin::hideEvent(QHideEvent* event)
{
    // Clears the search, so the list built after the next showing is filtered with an empty text.
    searchBar()->setText(QString());
    CBaseGroupShareWin::hideEvent(event);
}

void CGroupShareWin::notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
    CDataBase* payload)
{
    if (module == UiNotifyModule::GroupFilesLoaded) {
        if (subCode != UiNotifyResult::Succeeded) {
            // A failed list of another group leaves this one alone.
            if (QString::fromStdWString(text) == m_groupId || text.empty())
                setLoadState(LoadFailed, QString::fromStdWString(text2));
            return;
        }
        const CDataList* files = uiPayload<CDataList>(module, subCode, payload);
        // The answer names its group in text; the list of another group must not replace this one.
        if (!files || QString::fromStdWString(text) != m_groupId)
            return;
        setLoadState(Loaded);
        buildList(*files);
        return;
    }
    if (module == UiNotifyModule::MessageReceived) {
        // The server tells nobody of a new shared file; the member who
        // shared it announces it in the group with a file message. A list
        // on screen is asked for again then (a hidden one asks when shown).
        const CMessage* message = uiPayload<CMessage>(module, subCode, payload);
        if (message && announcesSharedFile(*message) && QString::fromStdWString(message->sessionId()) == m_groupId
            && isVisible())
            windowControls().files().getGroupFiles(m_groupId.toStdWString());
        return;
    }
    if (module == UiNotifyModule::GroupFileRemoved) {
        const QString id = QString::fromStdWString(text);
        // Only ids that onRemoveItem put in the set are handled, and each is taken out with its
        // answer, so a deletion asked for elsewhere changes nothing here.
        if (!m_deleting.remove(id))
            return;
        // May be null, because buildList can have removed the row while the answer was on its way.
        CFileShareItemEx* item = row(id);
        if (subCode == UiNotifyResult::Succeeded) {
            if (item)
                fileList()->removeItem(item);
            m_files.remove(id);
            return;
        }
        // Refused: the row stays, and the user learns why (without a modal
        // loop, which would hold this window's later notifications).
        if (item)
            item->setEnabled(true);
        dialogs().showNotice(tr("删除文件"), QString::fromStdWString(text2), this);
    }
}

// Builds a row at rest. Callers that start a transfer switch on the working and upload flags
// afterwards, as uploadFile does.
CFileShareItemEx* CGroupShareWin::makeRow(const CCloudFile& file, int state)
{
    auto* item = new CFileShareItemEx;
    const QString name = QString::fromStdWString(file.name);
    item->setId(QString::fromStdWString(file.id));
    item->setFileIcon(fileIconPath(name));
    item->setFileName(name);
    item->setFileSize(readableFileSize(file.length));
    item->setOwnerName(QString::fromStdWString(file.ownerName));
    // The search matches the uploader's name too.
    item->setProperty("ownerName", QString::fromStdWString(file.ownerName));
    item->setFileTime(formatMsecs(file.createTime, kTimeFormat));
    item->setWorkState(state);
    item->setWorking(false);
    item->setUpLoadItem(false);
    return item;
}

// Merges the server's list into the rows instead of rebuilding them, so that running transfers
// keep their rows. New files are added first, then rows the server no longer lists are dropped.
void CGroupShareWin::buildList(const CDataList& files)
{
    // Uploads may have been started before the first list came. That list then goes above them in
    // its own order: with upload U on screen, files A and B give A, B, U. Must be worked out
    // before m_firstLoad is reset.
    const bool onTop = m_firstLoad && fileList()->count() > 0;
    QSet<QString> present;
    int position = 0;
    for (const CDataBase* entry : files.items) {
        const auto* file = dynamic_cast<const CCloudFile*>(entry);
        if (!file)
            continue;
        const QString id = QString::fromStdWString(file->id);
        present.insert(id);
        // A known row keeps its record too, and with it the local path that a download stored
        // there.
        if (row(id))
            continue;
        m_files.insert(id, *file);
        // A local copy still on disk lets the row open it; otherwise the row offers the download.
        const bool local = !file->path.empty() && QFileInfo::exists(QString::fromStdWString(file->path));
        CFileShareItemEx* item = makeRow(*file, local ? CFileShareItemEx::Look : CFileShareItemEx::Down);
        if (onTop)
            fileList()->insertItem(position++, item);
        else
            fileList()->addItem(item);
    }
    m_firstLoad = false;
    // Collected first and removed afterwards, because removing a row inside the index loop would
    // shift the ones behind it and skip some.
    QList<CFileShareItemEx*> gone;
    for (int i = 0; i < fileList()->count(); ++i) {
        auto* item = qobject_cast<CFileShareItemEx*>(fileList()->item(i));
        if (!item || present.contains(item->id()))
            continue;
        // An upload still running is not listed yet: it stays.
        if (item->isWorking() && item->isUpLoadItem())
            continue;
        gone.append(item);
    }
    for (CFileShareItemEx* item : gone) {
        // Working uploads were left out above, so this stops a download whose file is no longer
        // listed.
        if (item->isWorking())
            windowControls().files().cancelTransfer(item->id().toStdWString());
        m_files.remove(item->id());
        fileList()->removeItem(item);
    }
    // The new rows were added without regard to the search box, so its text is applied again.
    onSearInputChanged(searchBar()->text());
}

// ---- uploads ----------------------------------------------------------------------------

QStringList CGroupShareWin::chooseUploadFiles()
{
    return askFilesToOpen(this, tr("打开"), QStringLiteral("."));
}

void CGroupShareWin::onbtnUpload()
{
    CBaseGroupShareWin::onbtnUpload();
    const QStringList paths = chooseUploadFiles();
    if (paths.isEmpty())
        return;
    // The user can upload while the list is still loading or after it failed; this ends that state
    // so it does not stand in for the rows.
    setLoadState(Loaded);
    for (const QString& path : paths)
        uploadFile(path);
}

void CGroupShareWin::uploadFile(const QString& localPath)
{
    const QFileInfo info(localPath);
    // Folders and paths that no longer exist are passed over without a message.
    if (!info.isFile())
        return;
    // The empty first argument stands for a new transfer; onbtnContinue passes the record's id
    // there instead. The returned id names the row and the record until the server's id is known.
    const std::wstring transferId = windowControls().files().uploadFile(
        std::wstring(), localPath.toStdWString(), UploadKind::GroupShare, m_groupId.toStdWString());
    CUser user;
    windowControls().account().getCurrentUser(user);
    CCloudFile file;
    file.id = transferId;
    file.path = localPath.toStdWString();
    file.name = info.fileName().toStdWString();
    file.length = info.size();
    file.fileType = info.suffix().toStdWString();
    file.ownerId = user.id;
    file.ownerName = user.name;
    file.createTime = currentMSecs();
    const QString id = QString::fromStdWString(transferId);
    m_files.insert(id, file);
    CFileShareItemEx* item = makeRow(file, CFileShareItemEx::Pause);
    // makeRow chose the icon from the bare name; here the full local path is at hand.
    item->setFileIcon(fileIconPath(localPath));
    item->setUpLoadItem(true);
    fileList()->insertItem(0, item);
    item->setWorking(true);
    onSearInputChanged(searchBar()->text());
}

// ---- transfer reports -------------------------------------------------------------------

void CGroupShareWin::onProgress(const std::wstring& id, int percent)
{
    CFileShareItemEx* item = row(QString::fromStdWString(id));
    // A paused row ignores late reports. 100 is left to onEnded, which sets it only once the
    // transfer has succeeded.
    if (item && item->isWorking() && percent < 100)
        item->setProgress(percent);
}

// The text is the server's id for the upload. The row keeps its transfer id for now, since the
// later reports still name it by that one.
void CGroupShareWin::onText(const std::wstring& id, const std::wstring& text)
{
    const QString transferId = QString::fromStdWString(id);
    auto it = m_files.find(transferId);
    // A repeated report ends here once the record has moved away from the transfer id.
    if (it == m_files.end() || text.empty())
        return;
    const QString serverId = QString::fromStdWString(text);
    m_idMap.insert(transferId, serverId);
    // Copied before the erase, which makes the iterator invalid.
    CCloudFile file = it.value();
    m_files.erase(it);
    file.id = text;
    m_files.insert(serverId, file);
}

// Lets the row catch up with its record. Each pair is used once, and a row without one, such as a
// download, keeps its id.
void CGroupShareWin::replaceWithServerId(CFileShareItemEx* item)
{
    auto it = m_idMap.find(item->id());
    if (it == m_idMap.end())
        return;
    item->setId(it.value());
    m_idMap.erase(it);
}

void CGroupShareWin::onFinished(const std::wstring& id, int status)
{
    onEnded(id, status, std::wstring());
}

void CGroupShareWin::onEnded(const std::wstring& id, int status, const std::wstring& reason)
{
    CFileShareItemEx* item = row(QString::fromStdWString(id));
    if (!item)
        return;
    if (!isShareSuccess(status)) {
        // A row the user paused has stopped already and says nothing more.
        if (item->isWorking())
            stopFailed(item, QString::fromStdWString(reason));
        return;
    }
    item->setProgress(100);
    item->setProgressVisible(false);
    item->setWorkState(CFileShareItemEx::Look);
    item->setWorking(false);
    // Has to come before record() below: onText has already moved the record, and the old transfer
    // id would no longer find it.
    replaceWithServerId(item);
    // A download is complete at this point; only an upload is announced to the group.
    if (!item->isUpLoadItem())
        return;
    CCloudFile file;
    if (record(item->id(), file))
        windowControls().chat().sendFileMessage(m_groupId.toStdWString(), SessionGroup, file);
}

void CGroupShareWin::stopFailed(CFileShareItemEx* item, const QString& reason)
{
    // The row stops as a paused one does, so "上传" or "下载" tries again,
    // and the user learns that the file did not go (without a modal loop,
    // which would hold this window's later reports).
    const bool upload = item->isUpLoadItem();
    const QString name = item->fileNameLabel()->text();
    item->setWorking(false);
    if (upload) {
        item->setWorkState(CFileShareItemEx::Continue);
        // A stopped upload keeps its progress bar because it can be continued, while a download
        // goes back to its starting state.
        item->setProgressVisible(true);
        // Without this, onbtnContinue would look for the record under the transfer id after onText
        // had moved it.
        replaceWithServerId(item);
    } else {
        item->setWorkState(CFileShareItemEx::Down);
        item->setProgressVisible(false);
    }
    const QString said = reason.trimmed().left(200);
    const QString what = upload ? tr("“%1”上传失败").arg(name) : tr("“%1”下载失败").arg(name);
    // The server's reason is appended after arg() has run, so a "%1" inside it stays plain text.
    dialogs().showNotice(upload ? tr("上传文件") : tr("下载文件"),
        said.isEmpty() ? what + tr("，请稍后重试") : what + tr("：") + said, this);
}

// ---- downloads and local copies ---------------------------------------------------------

void CGroupShareWin::startDownload(CFileShareItemEx* item, CCloudFile& file, const QString& target)
{
    file.path = target.toStdWString();
    m_files.insert(item->id(), file);
    item->setWorkState(CFileShareItemEx::Pause);
    item->setWorking(true);
    windowControls().files().downloadCloudFile(file);
}

void CGroupShareWin::onbtnDownload(const QString& id)
{
    CFileShareItemEx* item = row(id);
    CCloudFile file;
    if (!item || !record(id, file) || file.id.empty())
        return;
    // A folder set in m_downloadFolder takes precedence over the user's settings.
    const QString folder = m_downloadFolder.isEmpty() ? downloadFolder() : m_downloadFolder;
    // The folder must exist before uniqueTarget can claim a name in it.
    QDir().mkpath(folder);
    const QString target = uniqueTarget(folder, QString::fromStdWString(file.name));
    if (target.isEmpty())
        return;
    startDownload(item, file, target);
}

void CGroupShareWin::onbtnLook(const QString& id)
{
    CCloudFile file;
    if (!row(id) || !record(id, file))
        return;
    const QString path = QString::fromStdWString(file.path);
    // The false asks for the file itself; onOpenFolder passes true to get to its folder.
    if (checkFileExists(path, this, m_dialogs))
        openFileOrTell(path, false, this, m_dialogs);
}

void CGroupShareWin::onbtnPause(const QString& id)
{
    CFileShareItemEx* item = row(id);
    if (!item)
        return;
    // Cleared before the cancel, so that a failure reported because of it finds the row at rest
    // and onEnded shows no notice.
    item->setWorking(false);
    // The cancel needs the id the transfer runs under, so it comes before replaceWithServerId may
    // change the row's.
    windowControls().files().cancelTransfer(id.toStdWString());
    if (item->isUpLoadItem()) {
        item->setWorkState(CFileShareItemEx::Continue);
        item->setProgressVisible(true);
        replaceWithServerId(item);
    } else {
        item->setWorkState(CFileShareItemEx::Down);
    }
}

void CGroupShareWin::onbtnContinue(const QString& id)
{
    CFileShareItemEx* item = row(id);
    if (!item)
        return;
    item->setWorkState(CFileShareItemEx::Pause);
    item->setWorking(true);
    CCloudFile file;
    if (record(id, file) && !file.id.empty()) {
        // Passing the record's id and path carries on with the same file instead of adding a
        // second row and record, as uploadFile would.
        windowControls().files().uploadFile(file.id, file.path, UploadKind::GroupShare, m_groupId.toStdWString());
    }
}

// ---- context menu -----------------------------------------------------------------------

bool CGroupShareWin::canDelete(const CCloudFile& file)
{
    CUser user;
    windowControls().account().getCurrentUser(user);
    // The owner's id decides whenever the record has one. Names are compared only without it, and
    // an empty owner name never matches.
    const bool owner = !file.ownerId.empty() ? file.ownerId == user.id
                                             : (!file.ownerName.empty() && file.ownerName == user.name);
    if (owner)
        return true;
    CGroup group;
    // If the group cannot be read, the user's role is unknown and deleting is not offered.
    if (!windowControls().contacts().getGroup(group, m_groupId.toStdWString(), false))
        return false;
    // The owner and the administrators may remove anyone's file.
    return CGroupMember::managesGroup(group.memberRole(user.id));
}

QStringList CGroupShareWin::contextMenuEntries(const QString& id)
{
    CFileShareItemEx* item = row(id);
    CCloudFile file;
    // A row in the middle of a transfer has no menu, so it cannot be forwarded, saved or deleted
    // until it stops.
    if (!item || item->isWorking() || !record(id, file))
        return QStringList();
    QStringList entries{tr("转发"), tr("另存为")};
    // The folder is offered only while the local copy is really on disk, not merely because a path
    // is recorded.
    if (!file.path.empty() && QFileInfo::exists(QString::fromStdWString(file.path)))
        entries.append(tr("打开文件夹"));
    if (canDelete(file))
        entries.append(tr("删除"));
    return entries;
}

void CGroupShareWin::showContextMenu()
{
    const QStringList entries = contextMenuEntries(currentId());
    if (entries.isEmpty())
        return;
    CMenu menu(this);
    for (const QString& entry : entries) {
        QAction* action = menu.addAction(entry);
        // Entries are told apart by their translated text, so the strings must match those in
        // contextMenuEntries. Whatever has no branch of its own ends at onRemoveItem, so a new
        // entry needs one.
        if (entry == tr("转发"))
            connect(action, &QAction::triggered, this, &CGroupShareWin::onForward);
        else if (entry == tr("另存为"))
            connect(action, &QAction::triggered, this, &CGroupShareWin::onSaveTo);
        else if (entry == tr("打开文件夹"))
            connect(action, &QAction::triggered, this, &CGroupShareWin::onOpenFolder);
        else
            connect(action, &QAction::triggered, this, &CGroupShareWin::onRemoveItem);
    }
    menu.exec(QCursor::pos());
}

namespace {

// One picker serves all windows of this class; it is created empty on first use.
CGroupShareWin::ForwardTargetPicker& forwardTargetPicker()
{
    static CGroupShareWin::ForwardTargetPicker picker;
    return picker;
}

} // namespace

void CGroupShareWin::setForwardTargetPicker(ForwardTargetPicker picker)
{
    forwardTargetPicker() = std::move(picker);
}

// Returns false when nothing was chosen, and onForward then sends nothing. The picker fills in
// both the target and its kind.
bool CGroupShareWin::chooseForwardTarget(std::wstring& targetId, int& kind)
{
    if (forwardTargetPicker())
        return forwardTargetPicker()(this, targetId, kind);
    // Without a picker: say so rather than pretend.
    dialogs().showMessage(tr("提示："), tr("该功能暂不可用"), this, true, false, true, QString(), QString());
    return false;
}

void CGroupShareWin::onForward(bool)
{
    CCloudFile file;
    if (!record(currentId(), file) || file.id.empty())
        return;
    std::wstring target;
    // A single user is assumed unless the picker sets another kind.
    int kind = SessionUser;
    if (chooseForwardTarget(target, kind))
        windowControls().chat().sendFileMessage(target, static_cast<SessionType>(kind), file);
}

void CGroupShareWin::onSaveTo(bool)
{
    const QString id = currentId();
    CFileShareItemEx* item = row(id);
    CCloudFile file;
    if (!item || !record(id, file))
        return;
    const QString name = safeFileName(QString::fromStdWString(file.name));
    const QString remembered = QString::fromStdWString(shareUserSettings().defaultFileSaves);
    // An unset folder or "./" suggests the bare name; with "/data/" remembered and the file
    // "a.txt" the suggestion is "/data/a.txt".
    const QString suggested =
        remembered.isEmpty() || remembered == QLatin1String("./") ? name : QDir(remembered).filePath(name);
    const QString target = saveFileAs(this, tr("另存为"), suggested, m_dialogs);
    if (target.isEmpty())
        return;
    const QString local = QString::fromStdWString(file.path);
    if (!local.isEmpty() && QFileInfo::exists(local)) {
        // With a local copy at hand nothing is downloaded, and the row and its record stay as they
        // are.
        if (!replaceWithCopy(local, target))
            dialogs().showMessage(tr("另存为"), tr("文件保存失败!"), this, true, false, true, QString(), QString());
    } else {
        // Goes straight to the chosen path without uniqueTarget, since the user has picked the
        // name. The record then points to that path.
        startDownload(item, file, target);
    }
    if (CLocalEnvironment* environment = windowControls().account().localEnvironment()) {
        // Only the folder is kept, with a closing slash: "/data/x/a.txt" stores "/data/x/" as the
        // next suggestion.
        const std::wstring folder = (QFileInfo(target).absolutePath() + QLatin1Char('/')).toStdWString();
        environment->userConfig().update([&](CUserSettings& settings) { settings.defaultFileSaves = folder; });
    }
}

void CGroupShareWin::onOpenFolder(bool)
{
    CCloudFile file;
    if (!record(currentId(), file))
        return;
    const QString path = QString::fromStdWString(file.path);
    if (checkFileExists(path, this, m_dialogs))
        openFileOrTell(path, true, this, m_dialogs);
}

void CGroupShareWin::onRemoveItem(bool)
{
    const QString id = currentId();
    CFileShareItemEx* item = row(id);
    if (!item)
        return;
    if (!dialogs().showMessage(tr("删除文件"), tr("是否删除%1?").arg(item->fileNameLabel()->text()), this, true,
            true, true, QString(), QString()))
        return;
    // The row stays (disabled) until the server has answered.
    item->setEnabled(false);
    // Noted before the request goes out, because notify drops any answer whose id is not in the
    // set.
    m_deleting.insert(id);
    windowControls().files().delFile(id.toStdWString());
}
