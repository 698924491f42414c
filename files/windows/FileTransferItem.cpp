/*
 * Builds one transfer row and turns its button clicks into signals that carry the row's id; the
 * row itself starts or stops no transfer. setWorkStatus() is the centre: it picks the status text,
 * the visible buttons and whether the dot timer runs. The name, direction, online mode and dot
 * count live in dynamic properties, the work status in a member. The status label's tool tip
 * doubles as storage for the plain status text, from which the timer rebuilds the label.
 */
#include "files/windows/FileTransferItem.h"
#include "ui/kit/KitFonts.h"

#include "ui/kit/FileIcons.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabelButton.h"
#include "ui/kit/ProgressBar.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace {


int registerWorkStatus()
{
    // Queued connections copy their arguments by registered type name, so the enum is registered
    // under the same qualified name that the signal uses.
    return qRegisterMetaType<CFileTransferItem::WorkStatus>("CFileTransferItem::WorkStatus");
}

// Initializing this constant is what runs the registration; the constructor mentions it so that it
// counts as used.
const int kWorkStatusType = registerWorkStatus();

} // namespace

CFileTransferItem::CFileTransferItem(QWidget* parent)
    : CCommonListItem(parent)
{
    (void)kWorkStatusType;
    setItemType(ItemTypeFileTransfer);
    setItemHeight(80);
    setContentsMargins(3, 0, 3, 0);
    setProperty("isReceive", true);
    setProperty("OnLine", false);
    // The number of dots now shown after the status text, 0 to 3.
    setProperty("tipCount", 0);

    m_nameLabel = new CLabel(this);
    m_nameLabel->setMaximumWidth(145);
    m_nameLabel->setElideMode(Qt::ElideMiddle);
    // At least 145 px, and as wide as the panel lets it be.
    m_nameLabel->setElideToWidth(true);
    {
        CStyleManager look(m_nameLabel);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(12);
    }
    m_statusLabel = new CLabel(this);
    {
        CStyleManager look(m_statusLabel);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(12);
        look.setTextColor(QColor(QStringLiteral("#f3a0a0a4")));
    }
    // The tool tip keeps the text without dots; the timer adds them.
    m_statusLabel->setText(tr("等待中..."));
    m_statusLabel->setToolTip(tr("等待中"));
    m_iconLabel = new CLabel(this);
    m_arrowLabel = new CLabel(this);
    m_arrowLabel->setFixedSize(12, 12);
    if (CSkinManager* skins = CSkinManager::instance()) {
        CStyleManager(m_arrowLabel)
            .setBackgroundImage(skins->imageDir() + QStringLiteral("/sessionWin/onlineFile_arrow.png"));
    }
    m_switchButton = makeButton(QString(), 65);
    m_switchButton->hide();
    m_cancelButton = makeButton(tr("取消"), 30);
    m_saveButton = makeButton(tr("另存为"), 38);
    m_saveButton->setToolTip(tr("自定义文件的存放位置"));
    m_receiveButton = makeButton(tr("接收"), 30);
    m_receiveButton->hide();
    m_progress = new CProgressBar(this);
    m_progress->setBarHeight(4);
    m_progress->setFixedHeight(16);
    m_progress->hide();

    auto* iconColumn = new CVBoxLayout;
    iconColumn->addSpacing(18);
    iconColumn->addWidget(m_iconLabel);
    iconColumn->addStretch();

    auto* nameLine = new CHBoxLayout;
    nameLine->setFixedHeight(18);
    nameLine->addWidget(m_arrowLabel);
    nameLine->addSpacing(3);
    nameLine->addWidget(m_nameLabel);
    nameLine->addStretch();

    auto* buttonLine = new CHBoxLayout;
    buttonLine->setSpacing(5);
    buttonLine->addWidget(m_statusLabel);
    buttonLine->addStretch(1);
    buttonLine->addWidget(m_switchButton);
    buttonLine->addWidget(m_receiveButton);
    buttonLine->addWidget(m_saveButton);
    buttonLine->addWidget(m_cancelButton);
    buttonLine->addSpacing(5);

    auto* textColumn = new CVBoxLayout;
    textColumn->addSpacing(18);
    textColumn->addWidget(nameLine);
    textColumn->addWidget(m_progress);
    textColumn->addWidget(buttonLine);
    textColumn->addSpacing(18);

    auto* row = new CHBoxLayout;
    row->addWidget(iconColumn);
    row->addSpacing(3);
    row->addWidget(textColumn, 1);
    addWidget(row);

    connect(m_switchButton, &CLabelButton::clicked, this, &CFileTransferItem::onBtnSwitchClicked);
    connect(m_cancelButton, &CLabelButton::clicked, this, &CFileTransferItem::onBtnCancelClicked);
    connect(m_saveButton, &CLabelButton::clicked, this, &CFileTransferItem::onBtnSaveClicked);
    connect(m_receiveButton, &CLabelButton::clicked, this, &CFileTransferItem::onBtnReceiveClicked);
    m_tipTimer.setInterval(500);
    connect(&m_tipTimer, &QTimer::timeout, this, &CFileTransferItem::onTipTimeOut);
    // A new row is already Waiting, so setWorkStatus(Waiting) would return early and not start the
    // timer; it is started here.
    m_tipTimer.start();
}

CLabelButton* CFileTransferItem::makeButton(const QString& text, int width)
{
    auto* button = new CLabelButton(this);
    button->setFixedWidth(width);
    {
        CStyleManager look(button);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(12);
        look.setBackgroundColor(QColor(QStringLiteral("#00000000")));
        look.setHoverTextColor(QColor(QStringLiteral("#ff2685e3")));
    }
    button->setText(text);
    return button;
}

// Keeps the full name as data and as the row's tool tip; the visible label is filled separately by
// setTitleText().
void CFileTransferItem::setFileName(const QString& name)
{
    setProperty("fileName", name);
    setToolTip(name);
}

QString CFileTransferItem::fileName() const
{
    return property("fileName").toString();
}

void CFileTransferItem::setFileIcon(const QString& fileName)
{
    QImage image;
    loadFileIcon(fileName, &image);
    // Without a picture the former icon and its size stay.
    if (image.isNull())
        return;
    m_iconLabel->setPixmap(QPixmap::fromImage(image));
    m_iconLabel->setFixedSize(image.size());
}

void CFileTransferItem::setTitleText(const QString& text)
{
    m_nameLabel->setText(text);
}

// Sets label and tool tip together, because onTipTimeOut() rebuilds the label from the tool tip: a
// change to the label alone would last until the next tick.
void CFileTransferItem::setStatusText(const QString& text)
{
    m_statusLabel->setText(text);
    m_statusLabel->setToolTip(text);
}

QString CFileTransferItem::statusText() const
{
    return m_statusLabel->text();
}

// The button names the mode it would switch to, so an online row reads "转离线发送". With notify false
// the mode changes without a signal.
void CFileTransferItem::setOnLine(bool online, bool notify)
{
    setProperty("OnLine", online);
    const QString text = online ? tr("转离线发送") : tr("转在线发送");
    m_switchButton->setText(text);
    m_switchButton->setToolTip(online ? tr("将文件保存到服务器，好友上线后将收到提醒进行接收") : text);
    if (notify)
        emit onlineStatusChanged(online, id());
}

bool CFileTransferItem::isOnLine() const
{
    return property("OnLine").toBool();
}

// For a receiving row this shows the receive and save buttons whatever the work status, so a call
// during a transfer brings back what setWorkStatus() hid.
void CFileTransferItem::setReceive(bool receiving)
{
    setProperty("isReceive", receiving);
    m_switchButton->hide();
    m_receiveButton->setVisible(receiving);
    m_saveButton->setVisible(receiving);
    m_cancelButton->setToolTip(receiving ? tr("取消接收该文件") : tr("取消发送该文件"));
}

bool CFileTransferItem::isReceive() const
{
    return property("isReceive").toBool();
}

void CFileTransferItem::setWorkStatus(WorkStatus status)
{
    if (status == m_workStatus)
        return;
    m_workStatus = status;
    // Sent after the member changes but before the label and buttons do: a directly connected
    // listener sees the new workStatus() with the old status text.
    emit workStatusChanged(id(), status);
    switch (status) {
    case Waiting:
        setStatusText(tr("等待中"));
        // Going back to Waiting restores the receive and save buttons of a receiving row.
        setReceive(isReceive());
        m_tipTimer.start();
        break;
    case Accepted:
    case Transferring:
        setStatusText(tr("传输中"));
        m_receiveButton->hide();
        m_saveButton->hide();
        m_tipTimer.start();
        break;
    case Finished:
        setStatusText(QString());
        m_tipTimer.stop();
        break;
    // A value outside the four keeps the present text and lets its dots run.
    default:
        m_tipTimer.start();
        break;
    }
}

void CFileTransferItem::setProgress(int percent)
{
    if (percent < 0)
        return;
    // A file that reports 100 with no earlier progress does not bring up the bar. isHidden() tests
    // the bar's own hide(), so the outcome does not depend on whether the window is open.
    if (percent >= 100 && m_progress->isHidden())
        return;
    m_progress->setValue(percent);
    m_progress->show();
    // With 40 the bar appears at 40 and the buttons stay; a later 100 takes away cancel and
    // switch, as nothing is left to stop.
    if (percent >= 100) {
        m_cancelButton->hide();
        m_switchButton->hide();
    }
}

void CFileTransferItem::onBtnSwitchClicked()
{
    setOnLine(!isOnLine(), true);
}

void CFileTransferItem::onBtnCancelClicked()
{
    emit cancelTransfer(id());
}

void CFileTransferItem::onBtnSaveClicked()
{
    emit save(id());
}

void CFileTransferItem::onBtnReceiveClicked()
{
    emit receive(id());
}

// Starts from the tool tip rather than the label, so dots do not pile up. Ticks 500 ms apart show
// one, two, three and then no dots, a cycle of two seconds.
void CFileTransferItem::onTipTimeOut()
{
    const QString tip = m_statusLabel->toolTip();
    if (tip.isEmpty())
        return;
    const int count = property("tipCount").toInt();
    const int next = count < 3 ? count + 1 : 0;
    m_statusLabel->setText(tip + QString(next, QLatin1Char('.')));
    // The count is not reset by a new status, so after two dots the next status text gets three at
    // its first tick.
    setProperty("tipCount", next);
}
