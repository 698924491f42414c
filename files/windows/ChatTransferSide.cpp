/*
 * Shows the file transfers of one conversation in a side column and connects the panel's buttons
 * with the transfer service. Offers and state changes come in through notify, which keeps only
 * those of its own session, while onProgress and onFinished find their row by transfer id. In the
 * other direction the panel's signals lead to receive, cancel and offline requests, with the
 * target path settled first where a file is to be saved. Rows are keyed by that id, and the column
 * is visible only while the panel reports at least one row.
 */
#include "files/windows/ChatTransferSide.h"

#include "foundation/FileUtil.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/SafeFileName.h"
#include "foundation/UserConfig.h"
#include "foundation/gui/FileDialogs.h"
#include "model/FileInfo.h"
#include "network/UiNotify.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/LabelButton.h"
#include "ui/kit/StyleManager.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

namespace {

// May be null, so each user of it checks the pointer first.
CLocalEnvironment* environment()
{
    return windowControls().account().localEnvironment();
}

// Returns a copy, or default settings if there is no environment. Changing the copy saves nothing;
// changes go through userConfig().update.
CUserSettings userSettings()
{
    CLocalEnvironment* env = environment();
    return env ? env->userConfig().settings() : CUserSettings();
}

// "D:/in" becomes "D:/in/", and "D:/in/" stays as it is. An empty folder would turn into "/", the
// root, so callers deal with empty values beforehand.
QString withSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Any other status is a failure to onFinished, which then leaves the progress where it stood.
bool isSuccess(int status)
{
    return status == 200 || status == 206;
}

} // namespace

CChatTransferSide::CChatTransferSide(const QString& sessionId, QWidget* parent)
    : CVBoxLayout(parent)
    , m_sessionId(sessionId)
{
    setObjectName(QStringLiteral("chatTransferSide"));
    setFixedWidth(SideWidth);
    setContentsMargins(1, 0, 0, 0);
    setSpacing(0);
    {
        CStyleManager look(this);
        look.setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
        look.setBorderSizes(CBorderSize(1, 0, 0, 0));
        look.setBorderColor(QColor(QStringLiteral("#ffe0e0e0")));
    }

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("transferCaption"));
    m_caption->setFixedHeight(35);
    m_caption->setIndent(10);
    {
        CStyleManager look(m_caption);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(QColor(0xf0, 0x20, 0x20));
        look.setBorderSizes(CBorderSize(0, 0, 0, 1));
        look.setBorderColor(QColor(QStringLiteral("#ffe0e0e0")));
    }
    addWidget(m_caption);

    // The panel must exist and be connected before the rows are restored at the end of the
    // constructor, because caption and visibility follow its itemCountTipChanged signal.
    m_panel = new CFileTransferPanel(this);
    addWidget(m_panel, 1);

    connect(m_panel, &CFileTransferPanel::receive, this, &CChatTransferSide::onReceiveOnlineFile);
    connect(m_panel, &CFileTransferPanel::save, this, &CChatTransferSide::onSaveOnlineFile);
    connect(m_panel, &CFileTransferPanel::cancelTransfer, this, &CChatTransferSide::onCancelOnlineFile);
    connect(m_panel, &CFileTransferPanel::onlineStatusChanged, this, &CChatTransferSide::onOnlineStatusChanged);
    connect(m_panel, &CFileTransferPanel::receiveAll, this, &CChatTransferSide::onReceiveAllOnlineFiles);
    connect(m_panel, &CFileTransferPanel::saveAll, this, &CChatTransferSide::onSaveAllOnlineFiles);
    connect(m_panel, &CFileTransferPanel::itemCountTipChanged, this, &CChatTransferSide::onCaption);

    // Sets the default caption if needed and hides the column, since the count passed is 0. Rows
    // added below make it visible again through the panel's signal.
    onCaption(m_panel->caption(), 0);
    // The transfers that were running while the conversation was closed.
    addTransferRow(nullptr);
}

// The panel gets the same object, so its own prompts and the save dialog here use one set of
// dialogs.
void CChatTransferSide::setDialogs(IUserDialogs* dialogs)
{
    m_dialogs = dialogs;
    m_panel->setDialogs(dialogs);
}

void CChatTransferSide::onCaption(const QString& tip, int rowCount)
{
    m_caption->setText(tip.isEmpty() ? tr("传送文件(0/0)") : tip);
    setVisible(rowCount > 0);
}

// ---- rows ---------------------------------------------------------------------------------

void CChatTransferSide::addTransferRow(const CFileInfo* record)
{
    // Null means all transfers the service still lists for this session; each of them comes back
    // through this method as a single record.
    if (!record) {
        EntityList<CFileInfo> listed;
        if (windowControls().files().hasFileTransfersWith(m_sessionId, listed)) {
            for (const auto& entry : listed) {
                if (entry)
                    addTransferRow(entry.get());
            }
        }
        return;
    }
    const QString id = QString::fromStdWString(record->id);
    // An id gets one row only, so a transfer that is both listed and offered again is not shown
    // twice. An empty id is refused because no later report could find the row.
    if (id.isEmpty() || m_panel->findItem(id))
        return;
    const QString name = QString::fromStdWString(record->name);
    auto* row = new CFileTransferItem;
    row->setFileName(name);
    row->setFileIcon(name);
    row->setTitleText(name + QLatin1Char('(') + readableFileSize(record->size) + QLatin1Char(')'));
    row->setId(id);
    row->setOnLine(record->waiting != 0, false);
    // A non-zero des marks a file that comes in. receiveAllTo relies on this flag to leave out
    // files the local user sends.
    row->setReceive(record->des != 0);
    row->setWorkStatus(CFileTransferItem::Waiting);
    row->receiveButton()->setToolTip(tr("保存文件到") + folder());
    m_panel->addItem(row);
}

void CChatTransferSide::removeTransferRow(const QString& id)
{
    m_panel->removeItemById(id);
}

// ---- where received files go --------------------------------------------------------------

QString CChatTransferSide::receiveFolder()
{
    // The configured folder comes first, then the system's download folder, then the home folder,
    // so the result is never empty.
    const QString configured = QString::fromStdWString(userSettings().fileSavePath);
    if (!configured.isEmpty())
        return withSeparator(configured);
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return withSeparator(downloads.isEmpty() ? QDir::homePath() : downloads);
}

QString CChatTransferSide::folder() const
{
    // A folder set on this object takes precedence over the one from the settings.
    return m_receiveFolder.isEmpty() ? receiveFolder() : withSeparator(m_receiveFolder);
}

// Creates the folder if necessary and returns the full path for the file. An empty result means
// there is no target, and callers then leave the transfer alone.
QString CChatTransferSide::receiveTarget(const QString& folder, const QString& peerFileName)
{
    if (folder.isEmpty())
        return QString();
    QDir().mkpath(folder);
    // Claimed with an empty file, so two rows of the same name never share a target.
    return createUniqueFile(folder, peerFileName);
}

// Keeps the folder, not the file: "D:/in/a.txt" is stored as "D:/in/". The next save dialog starts
// from it.
void CChatTransferSide::rememberSaveFolder(const QString& target)
{
    const std::wstring saves = withSeparator(QFileInfo(target).absolutePath()).toStdWString();
    if (CLocalEnvironment* env = environment())
        env->userConfig().update([&saves](CUserSettings& settings) { settings.defaultFileSaves = saves; });
}

// ---- panel buttons ------------------------------------------------------------------------

void CChatTransferSide::onReceiveOnlineFile(const QString& id)
{
    // Receives into the usual folder without asking. Accepted only records the user's choice; the
    // row moves on to Transferring when notify or onProgress reports it.
    CFileTransferItem* row = m_panel->findItem(id);
    if (!row)
        return;
    const QString target = receiveTarget(folder(), row->fileName());
    if (target.isEmpty())
        return;
    windowControls().files().receiveFile(id, target);
    row->setWorkStatus(CFileTransferItem::Accepted);
}

void CChatTransferSide::onSaveOnlineFile(const QString& id)
{
    CFileTransferItem* row = m_panel->findItem(id);
    if (!row)
        return;
    // The stored folder is put before the name only if it says something: "D:/in" and "a.txt" give
    // "D:/in/a.txt", while an empty value or "./" gives just "a.txt".
    const QString saves = QString::fromStdWString(userSettings().defaultFileSaves);
    const QString name = safeFileName(row->fileName());
    const QString suggestion = saves.isEmpty() || saves == QLatin1String("./") ? name : withSeparator(saves) + name;
    const QString target = saveFileAs(nullptr, tr("另存为"), suggestion, m_dialogs);
    // The dialog was cancelled, so neither the transfer nor the remembered folder changes.
    if (target.isEmpty())
        return;
    windowControls().files().receiveFile(id, target);
    row->setWorkStatus(CFileTransferItem::Accepted);
    rememberSaveFolder(target);
}

void CChatTransferSide::onCancelOnlineFile(const QString& id)
{
    // An empty id stands for all rows. Since addTransferRow refuses empty ids, each nested call
    // takes the branch for a single transfer. The rows are not removed here; that happens when the
    // FileCancelled notification arrives.
    if (!id.isEmpty()) {
        windowControls().files().cancelFileTransfer(id);
        return;
    }
    for (const QString& each : m_panel->itemIds())
        onCancelOnlineFile(each);
}

void CChatTransferSide::onOnlineStatusChanged(bool, const QString& id)
{
    // The new status itself is not looked at: each report from the panel asks the service to go
    // offline. The row is updated later, by the FileGoesOffline notification.
    windowControls().files().switchToOffline(id);
}

void CChatTransferSide::onReceiveAllOnlineFiles()
{
    if (m_panel->itemCount() > 0)
        receiveAllTo(folder());
}

QString CChatTransferSide::chooseFolder(const QString& start)
{
    return askFolder(this, tr("浏览文件夹"), start, QFileDialog::ShowDirsOnly);
}

void CChatTransferSide::onSaveAllOnlineFiles()
{
    // Checked before the dialog, so the user is not asked for a folder when there is nothing to
    // receive.
    if (m_panel->itemCount() == 0)
        return;
    const QString chosen = chooseFolder(QString::fromStdWString(userSettings().defaultFileSaves));
    if (chosen.isEmpty())
        return;
    const QString dir = withSeparator(chosen);
    // Shares its setting with the single save, so a folder chosen for all files is also suggested
    // for the next one.
    if (CLocalEnvironment* env = environment())
        env->userConfig().update([&dir](CUserSettings& settings) { settings.defaultFileSaves = dir.toStdWString(); });
    receiveAllTo(dir);
}

void CChatTransferSide::receiveAllTo(const QString& folder)
{
    // Goes through ids and looks each row up again, so a row that has disappeared in the meantime
    // is skipped. A file without a target is passed over too, and the rest still go ahead.
    for (const QString& id : m_panel->itemIds()) {
        CFileTransferItem* row = m_panel->findItem(id);
        // A file the local user sends has nothing to receive.
        if (!row || !row->isReceive())
            continue;
        const QString target = receiveTarget(folder, row->fileName());
        if (target.isEmpty())
            continue;
        row->setWorkStatus(CFileTransferItem::Accepted);
        windowControls().files().receiveFile(id, target);
    }
}

// ---- notifications and transfer reports -------------------------------------------------------

void CChatTransferSide::notify(int module, int subCode, const std::wstring& text, const std::wstring&,
    CDataBase* payload)
{
    namespace M = UiNotifyModule;
    // Filters by module first, because the payload is read as a file record, which fits these four
    // modules only.
    if (module != M::FileOffered && module != M::FileAccepted && module != M::FileCancelled
        && module != M::FileGoesOffline)
        return;
    auto* record = uiPayload<CFileInfo>(module, subCode, payload);
    // Notifications for other conversations arrive here as well and are dropped by their session
    // id.
    if (!record || QString::fromStdWString(record->sessionId()) != m_sessionId)
        return;
    const QString id = QString::fromStdWString(record->id);
    switch (module) {
    case M::FileOffered:
        addTransferRow(record);
        return;
    case M::FileAccepted:
        if (CFileTransferItem* row = m_panel->findItem(id))
            row->setWorkStatus(CFileTransferItem::Transferring);
        return;
    case M::FileCancelled:
        // The row to remove is named by the text; the record serves only to check the session.
        removeTransferRow(QString::fromStdWString(text));
        return;
    case M::FileGoesOffline:
        // The waiting flag is read again in the same way as for a new row, so both paths show the
        // same status.
        if (CFileTransferItem* row = m_panel->findItem(id))
            row->setOnLine(record->waiting != 0, false);
        return;
    default:
        return;
    }
}

void CChatTransferSide::onProgress(const std::wstring& id, int percent)
{
    // A report for an id without a row is ignored; the transfer may belong to another conversation
    // or its row may already be gone.
    CFileTransferItem* row = m_panel->findItem(QString::fromStdWString(id));
    if (!row)
        return;
    // A row that is not online moves to Transferring with its first progress report. An online row
    // gets there through FileAccepted in notify.
    if (!row->isOnLine())
        row->setWorkStatus(CFileTransferItem::Transferring);
    row->setProgress(percent);
}

void CChatTransferSide::onFinished(const std::wstring& id, int status)
{
    CFileTransferItem* row = m_panel->findItem(QString::fromStdWString(id));
    if (!row)
        return;
    // A failure ends the row too: its prompt line in the conversation says why.
    if (isSuccess(status))
        row->setProgress(100);
    row->setWorkStatus(CFileTransferItem::Finished);
    // Comes last, because the row must not be used once the panel has removed it.
    m_panel->removeItem(row);
}
