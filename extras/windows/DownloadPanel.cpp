/*
 * Shows the downloads of web pages as rows in a floating panel and chooses where each file is
 * saved. onDownloadRequested() picks folder and name, binds a new row to the engine's item and
 * only then accepts the download. The item's signals then drive the row: progress moves the bar,
 * and the end replaces it with a status text and releases the item. A row closes by a button or
 * its own timer and tells the panel, which sizes and places itself again from the rows still open.
 */
#include "extras/windows/DownloadPanel.h"

#include "extras/windows/DefaultBrowserWin.h"
#include "extras/windows/WebMenuTexts.h"
#include "foundation/DesktopShell.h"
#include "foundation/Log.h"
#include "ui/kit/ControlNames.h"
#include "ui/kit/FileIcons.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/ProgressBar.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QWebEngineDownloadItem>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// The name is appended as it is, so it must begin with a slash: "/public/close.png" becomes
// "://Image/public/close.png" when there is no skin manager.
QString imagePath(const QString& name)
{
    CSkinManager* skins = CSkinManager::instance();
    return (skins ? skins->imageDir() : QStringLiteral("://Image")) + name;
}

QString borderColour()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return QStringLiteral("#ffdcdcdc");
    skins->setGroup(QStringLiteral("public"));
    return skins->value(QStringLiteral("SubWindowBorderColor"), QStringLiteral("#ffdcdcdc"));
}

// A downloaded file is data: it never keeps an execute bit.
void dropExecuteBits(const QString& path)
{
    QFile file(path);
    const QFileDevice::Permissions bits = file.permissions();
    // Qt reports the owner's bits and the current user's bits separately, so both are in the mask.
    // A file with mode 755 ends as 644.
    const QFileDevice::Permissions exec = QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup
        | QFileDevice::ExeOther;
    if (bits & exec)
        file.setPermissions(bits & ~exec);
}

// Builds the row around the button but does not place it in the parent's layout; the caller adds
// the returned widget.
QWidget* actionRow(QWidget* parent, CPushButton* button, bool topBorder)
{
    auto* row = new CHBoxLayout(parent);
    row->setFixedHeight(40);
    // Without this attribute a QWidget subclass may not paint the background and border its style
    // sheet sets.
    row->setAttribute(Qt::WA_StyledBackground, true);
    row->setStyleSheet(QStringLiteral("CHBoxLayout{background:transparent;%1}CHBoxLayout:hover{background:#f3f3f3;}")
                           .arg(topBorder ? QStringLiteral("border-top:1px solid #f3f3f3;") : QString()));
    row->addSpacing(10);
    row->addWidget(button);
    row->addStretch(1);
    return row;
}

// A name in folder that no file and no other download of the panel has yet:
// "name (n).ext" when the plain one is taken.
QString freeName(const QString& folder, const QString& name, const QStringList& taken)
{
    const QDir dir(folder);
    const QFileInfo info(name);
    const QString suffix = info.completeSuffix();
    QString candidate = name;
    // The disk alone is not enough: a download still running may not have its final file there
    // yet. The taken list holds full paths, so the candidate is compared as one.
    for (int n = 1; QFileInfo::exists(dir.filePath(candidate)) || taken.contains(dir.filePath(candidate)); ++n) {
        // The number goes before the first dot, which keeps a double suffix whole: "a.tar.gz"
        // becomes "a (1).tar.gz", then "a (2).tar.gz".
        candidate = QStringLiteral("%1 (%2)").arg(info.baseName()).arg(n);
        if (!suffix.isEmpty())
            candidate += QLatin1Char('.') + suffix;
    }
    return candidate;
}

} // namespace

QString safeDownloadName(const QString& offered)
{
    // Both kinds of slash count as separators, whatever the system. With neither, lastIndexOf()
    // gives -1 twice and the cut starts at 0, keeping the whole name; "../x\\.profile" is cut to
    // ".profile".
    QString name = offered.mid(qMax(offered.lastIndexOf(QLatin1Char('/')), offered.lastIndexOf(QLatin1Char('\\'))) + 1);
    QString plain;
    for (const QChar c : name) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            plain += c;
    }
    plain = plain.trimmed();
    // Dots and spaces are stripped in one loop because removing one can uncover the other: ".
    // .profile" becomes "profile", and ".." becomes empty and so "download".
    while (plain.startsWith(QLatin1Char('.')) || plain.startsWith(QLatin1Char(' ')))
        plain.remove(0, 1);
    return plain.isEmpty() ? QStringLiteral("download") : plain;
}

// ---- CDownloadItemWidget -------------------------------------------------------------

CDownloadItemWidget::CDownloadItemWidget(QWidget* parent)
    : CVBoxLayout(parent)
{
    initAppsResources();
    // Closing also deletes the row, but through deleteLater(): the object lives on until control
    // is back in the event loop, so code that runs just after close() still has a valid row.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(140);
    setContentsMargins(1, 1, 1, 1);
    setObjectName(QStringLiteral("downloadItem"));
    setStyleSheet(QStringLiteral("#downloadItem{background:#ffffff;border-radius:3px;border:1px solid %1;}")
                      .arg(borderColour()));

    auto* top = new CVBoxLayout(this);
    top->setFixedHeight(60);
    top->setContentsMargins(10, 5, 0, 0);
    auto* nameRow = new CHBoxLayout(top);
    nameRow->setFixedHeight(30);
    m_fileIcon = new CPushButton(nameRow);
    m_fileIcon->setFixedSize(30, 30);
    m_fileIcon->setIconSize(QSize(24, 24));
    m_fileIcon->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    m_nameLabel = new CLabel(nameRow);
    m_nameLabel->setMaximumWidth(220);
    m_nameLabel->setStyleSheet(QStringLiteral("font:12px \"Microsoft YaHei\";"));
    // A long name is cut in its middle, so its type stays readable; the
    // tip holds all of it.
    m_nameLabel->setElideMode(Qt::ElideMiddle);
    m_nameLabel->setElideToWidth(true);
    auto* close = new CPushButton(nameRow);
    close->setIcon(QIcon(imagePath(QStringLiteral("/public/close.png"))));
    close->setIconSize(QSize(15, 15));
    close->setFixedSize(19, 19);
    close->setAccessibleName(ControlNames::close());
    close->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    nameRow->addWidget(m_fileIcon);
    nameRow->addSpacing(5);
    nameRow->addWidget(m_nameLabel, 1);
    nameRow->addSpacing(3);
    nameRow->addWidget(close, 0, Qt::AlignRight);
    nameRow->addSpacing(3);
    auto* progressRow = new CHBoxLayout(top);
    progressRow->setFixedHeight(15);
    m_progressBar = new CProgressBar(progressRow);
    m_status = new QLabel(progressRow);
    // The text may carry a reason handed over by the engine; plain format keeps anything in it
    // from being read as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setStyleSheet(QStringLiteral("font:12px \"Microsoft YaHei\";"));
    progressRow->addWidget(m_progressBar, 1);
    progressRow->addWidget(m_status, 1);
    progressRow->addSpacing(10);
    top->addWidget(nameRow);
    top->addSpacing(3);
    top->addWidget(progressRow);
    addWidget(top);
    addSpacing(5);

    const QString buttonStyle = QStringLiteral("QPushButton{background:transparent;border:none;font:12px \"Microsoft YaHei\";}");
    m_openFile = new CPushButton;
    m_openFile->setText(QStringLiteral("打开文件"));
    m_openFile->setIcon(QIcon(imagePath(QStringLiteral("/public/file.png"))));
    m_openFile->setIconSize(QSize(20, 20));
    m_openFile->setStyleSheet(buttonStyle);
    m_openFile->setCursor(Qt::PointingHandCursor);
    connect(m_openFile, &QPushButton::clicked, this, &CDownloadItemWidget::onOpenFile);
    m_openFolder = new CPushButton;
    m_openFolder->setText(QStringLiteral("打开位置"));
    m_openFolder->setIcon(QIcon(imagePath(QStringLiteral("/public/folder.png"))));
    m_openFolder->setIconSize(QSize(20, 20));
    m_openFolder->setStyleSheet(buttonStyle);
    m_openFolder->setCursor(Qt::PointingHandCursor);
    connect(m_openFolder, &QPushButton::clicked, this, &CDownloadItemWidget::onOpenFolder);
    m_cancel = new CPushButton;
    m_cancel->setText(QStringLiteral("取消"));
    m_cancel->setFixedHeight(30);
    m_cancel->setStyleSheet(buttonStyle);
    connect(m_cancel, &QPushButton::clicked, this, &CDownloadItemWidget::onCancel);
    m_openFileRow = actionRow(this, m_openFile, false);
    m_openFolderRow = actionRow(this, m_openFolder, false);
    m_cancelRow = actionRow(this, m_cancel, true);
    m_openFileRow->setCursor(Qt::PointingHandCursor);
    m_openFolderRow->setCursor(Qt::PointingHandCursor);
    // The button covers only part of its row. The filter makes a press beside it count as a click
    // too.
    m_openFileRow->installEventFilter(this);
    m_openFolderRow->installEventFilter(this);
    addWidget(m_openFileRow);
    addWidget(m_openFolderRow);
    addWidget(m_cancelRow);
    addStretch(1);

    // The timer repeats from the row's creation, not from the download's end. A download that ends
    // after 12 s is looked at by the tick at 15 s, and if the pointer keeps the row open then,
    // again at 20 s.
    m_closeTimer.setInterval(kCloseCheckMs);
    connect(&m_closeTimer, &QTimer::timeout, this, &CDownloadItemWidget::onTimeout);
    m_closeTimer.start();
}

CDownloadItemWidget::~CDownloadItemWidget()
{
    // Acts only on a row destroyed without being closed, since both closeEvent() and onFinished()
    // clear m_item. The QPointer is also null if the engine deleted the item first.
    if (m_item && !m_item->isFinished())
        m_item->cancel();
}

// Call once the item has its final folder and name and before it is accepted: the path is read
// here a single time, and signals sent before the connections exist would be lost.
void CDownloadItemWidget::bind(QWebEngineDownloadItem* item)
{
    m_item = item;
    connect(item, &QWebEngineDownloadItem::finished, this, &CDownloadItemWidget::onFinished);
    connect(item, &QWebEngineDownloadItem::downloadProgress, this, &CDownloadItemWidget::onDownloadProgress);
    // An interruption the engine could resume does not finish the item:
    // the row ends it here, as a failure.
    connect(item, &QWebEngineDownloadItem::stateChanged, this, [this](QWebEngineDownloadItem::DownloadState state) {
        if (state == QWebEngineDownloadItem::DownloadInterrupted)
            onFinished();
    });
    // This path is later opened, stripped of execute bits and reported to the panel as a name in
    // use.
    m_filePath = QDir(item->downloadDirectory()).filePath(item->downloadFileName());
    const QString name = QFileInfo(m_filePath).fileName();
    const QIcon typeIcon = fileTypeIcon(m_filePath);
    m_fileIcon->setIcon(typeIcon.isNull() ? QIcon(imagePath(QStringLiteral("/public/file.png"))) : typeIcon);
    m_nameLabel->setText(name);
    m_nameLabel->setToolTip(name);
    m_fileIcon->setAccessibleName(name);
    m_openFileRow->hide();
    m_openFolderRow->hide();
    m_cancelRow->show();
    m_status->hide();
    m_progressBar->show();
    m_downloadId = item->id();
}

QString CDownloadItemWidget::shownName() const
{
    return m_nameLabel->text();
}

QString CDownloadItemWidget::statusText() const
{
    // isVisibleTo() asks whether the label is shown within the row, so the answer holds even while
    // the panel itself is hidden. The tooltip is read because the label's own text may be
    // shortened.
    return m_status->isVisibleTo(this) ? m_status->toolTip() : QString();
}

bool CDownloadItemWidget::offersFile() const
{
    return m_openFileRow->isVisibleTo(this);
}

bool CDownloadItemWidget::offersCancel() const
{
    return m_cancelRow->isVisibleTo(this);
}

int CDownloadItemWidget::progress() const
{
    return m_progressBar->value();
}

bool CDownloadItemWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_openFileRow) {
            // The click closes the row, yet this object is still valid on return because its
            // deletion is deferred.
            m_openFile->click();
            return true;
        }
        if (watched == m_openFolderRow) {
            m_openFolder->click();
            return true;
        }
    }
    return CVBoxLayout::eventFilter(watched, event);
}

void CDownloadItemWidget::onDownloadProgress(qlonglong received, qlonglong total)
{
    // A total of zero leaves the bar as it is and avoids a division by zero. Multiplying first
    // keeps the fraction: 512 of 2048 gives 51200 / 2048 = 25, where dividing first would give 0.
    if (total != 0)
        m_progressBar->setValue(static_cast<int>(received * 100 / total));
}

void CDownloadItemWidget::onFinished()
{
    // Both the finished signal and an interruption lead here. The first call clears m_item, so a
    // later one changes nothing.
    if (!m_item)
        return;
    const QWebEngineDownloadItem::DownloadState state = m_item->state();
    m_cancelRow->hide();
    m_progressBar->hide();
    if (state == QWebEngineDownloadItem::DownloadCompleted) {
        // Done before the open buttons appear, so the file cannot be opened from the row with its
        // execute bits still set.
        dropExecuteBits(m_filePath);
        m_openFileRow->show();
        m_openFolderRow->show();
        m_status->setText(QStringLiteral("任务完成"));
    } else if (state == QWebEngineDownloadItem::DownloadCancelled) {
        m_status->setText(QStringLiteral("下载已取消"));
    } else {
        m_status->setText(QStringLiteral("下载失败：") + m_item->interruptReasonString());
        writeLogQ(QStringLiteral("网页下载"), QStringLiteral("下载失败：") + m_item->interruptReasonString());
    }
    // A long reason is cut to the row; the whole text is in the tooltip.
    const QString full = m_status->text();
    m_status->setToolTip(full);
    m_status->setText(m_status->fontMetrics().elidedText(full, Qt::ElideRight, 250));
    m_status->show();
    // From here on the timer may close the row.
    m_downloading = false;
    // release() clears m_item, so the pointer is kept for the cancel below. Releasing first
    // matters: signals from that cancel no longer reach the row and cannot replace the failure
    // text with the cancelled one.
    QWebEngineDownloadItem* item = m_item;
    release();
    // Nothing resumes a failed download later: let the engine drop its part.
    if (state == QWebEngineDownloadItem::DownloadInterrupted)
        item->cancel();
}

void CDownloadItemWidget::release()
{
    // Removes every connection from the item to this row, the state lambda included, because the
    // row is that lambda's context object.
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    m_item = nullptr;
}

void CDownloadItemWidget::onOpenFile()
{
    openFile(m_filePath, false);
    close();
}

void CDownloadItemWidget::onOpenFolder()
{
    openFile(m_filePath, true);
    close();
}

// Only closes the row; closeEvent() is what cancels the transfer.
void CDownloadItemWidget::onCancel()
{
    close();
}

void CDownloadItemWidget::onTimeout()
{
    // A row under the pointer stays, so it does not vanish while the user is reaching for its
    // buttons.
    const bool hovered = rect().contains(mapFromGlobal(QCursor::pos())) && isVisible();
    if (!hovered && !m_downloading) {
        m_closeTimer.stop();
        close();
    }
}

void CDownloadItemWidget::closeEvent(QCloseEvent* event)
{
    // A row closed before its download ended stops the transfer.
    if (m_item && !m_item->isFinished())
        m_item->cancel();
    release();
    m_downloading = false;
    // Must be cleared before itemChanged is emitted: the panel counts open rows inside that
    // signal, and this row is still its child. With two rows, closing one has to give a count of
    // 1.
    m_open = false;
    m_closeTimer.stop();
    emit itemChanged(false);
    CVBoxLayout::closeEvent(event);
}

// ---- CBrowserDownLoadPanel -------------------------------------------------------------

CBrowserDownLoadPanel::CBrowserDownLoadPanel(QWidget* owner)
    : CVBoxLayout(nullptr)
{
    setObjectName(QStringLiteral("CBrowserDownLoadPanel"));
    setAccessibleName(QStringLiteral("下载"));
    setAttribute(Qt::WA_TranslucentBackground, true);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The owner is recorded as a property only; the panel is created without a parent and is a
    // window of its own.
    setProperty("owner", QVariant::fromValue(static_cast<QObject*>(owner)));
    setSpacing(10);
    hide();
}

QList<CDownloadItemWidget*> CBrowserDownLoadPanel::rows() const
{
    // Includes rows that are closed but not yet deleted; openRowCount() leaves those out by their
    // open flag.
    return findChildren<CDownloadItemWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

int CBrowserDownLoadPanel::openRowCount() const
{
    int open = 0;
    for (CDownloadItemWidget* row : rows())
        open += row->isOpen() ? 1 : 0;
    return open;
}

void CBrowserDownLoadPanel::onDownloadRequested(QWebEngineDownloadItem* item)
{
    if (!item || item->state() != QWebEngineDownloadItem::DownloadRequested)
        return;
    // The engine builds the target from the name the server offers, folder
    // parts included: the file goes into the download folder under a plain
    // name that no file there has yet.
    QString folder;
    // sender() is the profile when its signal made the call. On a direct call it is not, and the
    // folder comes from the item's page or, without a page, from the default profile.
    if (auto* profile = qobject_cast<QWebEngineProfile*>(sender()))
        folder = profile->downloadPath();
    else if (item->page())
        folder = item->page()->profile()->downloadPath();
    else
        folder = QWebEngineProfile::defaultProfile()->downloadPath();
    QStringList taken;
    for (CDownloadItemWidget* open : rows())
        taken << open->filePath();
    // Qt accepts a change of folder and name only before accept().
    item->setDownloadDirectory(folder);
    const QString offered = item->suggestedFileName().isEmpty() ? item->downloadFileName() : item->suggestedFileName();
    item->setDownloadFileName(freeName(folder, safeDownloadName(offered), taken));
    auto* row = new CDownloadItemWidget(this);
    row->bind(item);
    connect(row, &CDownloadItemWidget::itemChanged, this, &CBrowserDownLoadPanel::onDownloadItemChanged);
    addWidget(row);
    onDownloadItemChanged(true);
    // Set before accept(), since onFinished() clears the flag: setting it afterwards could
    // overwrite that and keep the timer from ever closing the row.
    row->setDownloading(true);
    item->accept();
}

void CBrowserDownLoadPanel::onDownloadItemChanged(bool)
{
    // The argument is ignored. Size and position are worked out anew from the count of open rows,
    // so the same code serves a row added and a row closed.
    QScreen* screen = QApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int open = openRowCount();
    const QRect place = downloadPanelGeometry(open, available);
    setFixedSize(place.size());
    move(place.topLeft());
    // With no row open the panel is still resized and moved, but not brought up.
    if (open > 0) {
        show();
        raise();
    }
}
