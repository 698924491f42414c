/*
 * Holds the transfer rows and stands between them and the window: the rows' signals are relayed
 * outward, and a cancelled row is also taken out. A change in the list's count or in a row's work
 * status ends in updateHeader(), which recounts the rows, shows or hides the bottom bar and sends
 * the new caption. The count and total labels sit in a hidden header but still store the caption's
 * two numbers. Receive-all and save-all are passed on as bare signals, while cancel-all asks first
 * and then works through the ids.
 */
#include "files/windows/FileTransferPanel.h"
#include "ui/kit/KitFonts.h"

#include "foundation/gui/UserDialogs.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/ListWidget.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

namespace {


CLabel* panelHeaderLabel(const QString& text, QWidget* parent)
{
    auto* label = new CLabel(text, parent);
    CStyleManager look(label);
    look.setFontFamily(kitFontFamily());
    look.setFontSize(14);
    look.setTextColor(QColor(QStringLiteral("#ff999a9e")));
    label->setAutoFitWidth(true);
    return label;
}

CPushButton* barButton(const QString& text, int width, QWidget* parent)
{
    auto* button = new CPushButton(text, parent);
    button->setFixedSize(width, 25);
    CStyleManager look(button);
    look.setFontFamily(kitFontFamily());
    look.setFontSize(12);
    look.setRadius(3);
    look.setBorderSize(1);
    look.setBorderColor(QColor(QStringLiteral("#ffd7e3eb")));
    look.setHoverBorderSize(1);
    look.setHoverBorderColor(QColor(QStringLiteral("#ff969ea4")));
    return button;
}

} // namespace

CFileTransferPanel::CFileTransferPanel(QWidget* parent)
    : CVBoxLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);

    m_list = new CCommonList(this);
    {
        CStyleManager look(m_list);
        look.setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    }
    CListWidget::setItemBkColor(m_list, QColor(QStringLiteral("#ffffffff")));
    CListWidget::setItemHotBkColor(m_list, QColor(QStringLiteral("#ffeaedf2")));
    CListWidget::setItemSelectBkColor(m_list, QColor(QStringLiteral("#fffff1bd")));

    // The header with the close-all button exists but stays hidden: closing
    // every transfer goes through the side panel's tab.
    auto* header = new CHBoxLayout(this);
    m_header = header;
    header->setFixedHeight(36);
    {
        CStyleManager look(header);
        look.setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
        look.setBorderSizes(CBorderSize(0, 0, 0, 1));
        CSkinManager* skins = CSkinManager::instance();
        // Without a skin manager no colour is set for the line under the header.
        if (skins) {
            skins->setGroup(QStringLiteral("public"));
            look.setBorderColor(QColor(skins->value(QStringLiteral("BorderColorBetweenControl"))));
        }
    }
    // The title is split into five labels, as in "传送文件(", "2", "/", "5" and ")", so that the two
    // numbers can change alone.
    m_title = panelHeaderLabel(tr("传送文件("), header);
    m_countLabel = panelHeaderLabel(QStringLiteral("0"), header);
    m_totalLabel = panelHeaderLabel(QStringLiteral("0"), header);
    header->addSpacing(10);
    header->addWidget(m_title);
    header->addWidget(m_countLabel);
    header->addWidget(panelHeaderLabel(QStringLiteral("/"), header));
    header->addWidget(m_totalLabel);
    header->addWidget(panelHeaderLabel(QStringLiteral(")"), header));
    auto* closeColumn = new CVBoxLayout(header);
    m_closeAllButton = new CPushButton(closeColumn);
    m_closeAllButton->setFixedSize(16, 16);
    if (CSkinManager* skins = CSkinManager::instance()) {
        CStyleManager(m_closeAllButton)
            .setBackgroundImage(skins->imageDir() + QStringLiteral("/sessionWin/onlineFile_close.png"));
    }
    closeColumn->addSpacing(10);
    closeColumn->addWidget(m_closeAllButton);
    closeColumn->addSpacing(8);
    header->addWidget(closeColumn);
    header->addStretch();
    header->hide();

    auto* bar = new CHBoxLayout(this);
    m_bottomBar = bar;
    bar->setFixedHeight(27);
    CStyleManager(bar).setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    m_receiveAllButton = barButton(tr("全接收"), 50, bar);
    m_saveAllButton = barButton(tr("全另存为"), 55, bar);
    bar->addStretch();
    bar->addWidget(m_receiveAllButton);
    bar->addSpacing(10);
    bar->addWidget(m_saveAllButton);
    bar->addStretch();
    // updateHeader() shows the bar once at least one row is receiving.
    bar->hide();

    addWidget(header);
    addWidget(m_list, 1);
    addWidget(bar);

    connect(m_closeAllButton, &QPushButton::clicked, this, &CFileTransferPanel::onAllCancel);
    connect(m_receiveAllButton, &QPushButton::clicked, this, &CFileTransferPanel::receiveAll);
    connect(m_saveAllButton, &QPushButton::clicked, this, &CFileTransferPanel::saveAll);
    // The list's own count signal drives the total, so addItem() and removeItem() do not touch the
    // labels.
    connect(m_list, &CCommonList::sigItemCountChanged, this, &CFileTransferPanel::onItemCountChanged);
    // Builds the first caption, "传送文件(0/0)". No owner can be connected while the constructor runs,
    // so it has to read this one from caption().
    updateHeader();
}

// The row is connected before it enters the list, so signals sent during insertion are relayed
// too. Add a row once, since a second call would connect it again and double its requests. Set its
// direction first: setReceive() sends no signal that would refresh the bottom bar.
void CFileTransferPanel::addItem(CFileTransferItem* item)
{
    if (!item)
        return;
    // Cancelling goes to a slot because the row has to leave the list as well; the next three are
    // relayed signal to signal.
    connect(item, &CFileTransferItem::cancelTransfer, this, &CFileTransferPanel::onCancelTransfer);
    connect(item, &CFileTransferItem::onlineStatusChanged, this, &CFileTransferPanel::onlineStatusChanged);
    connect(item, &CFileTransferItem::receive, this, &CFileTransferPanel::receive);
    connect(item, &CFileTransferItem::save, this, &CFileTransferPanel::save);
    connect(item, &CFileTransferItem::workStatusChanged, this, &CFileTransferPanel::onItemWorkStatusChanged);
    m_list->addItem(item);
}

int CFileTransferPanel::itemCount() const
{
    return m_list->count();
}

// Null for an unknown id or for an item that is not a transfer row.
CFileTransferItem* CFileTransferPanel::findItem(const QString& id) const
{
    return qobject_cast<CFileTransferItem*>(m_list->itemById(id));
}

int CFileTransferPanel::removeItem(CFileTransferItem* item)
{
    return item ? m_list->removeItem(item) : -1;
}

void CFileTransferPanel::removeItemById(const QString& id)
{
    removeItem(findItem(id));
}

QList<CFileTransferItem*> CFileTransferPanel::rows() const
{
    QList<CFileTransferItem*> out;
    for (int i = 0; i < m_list->count(); ++i) {
        if (auto* row = qobject_cast<CFileTransferItem*>(m_list->item(i)))
            out.append(row);
    }
    return out;
}

// The result is a separate list, so a caller may remove rows while walking it.
QStringList CFileTransferPanel::itemIds() const
{
    QStringList ids;
    for (CFileTransferItem* row : rows()) {
        if (!row->id().isEmpty())
            ids.append(row->id());
    }
    return ids;
}

// With three rows, one Transferring and two Waiting, the caption becomes "传送文件(1/3)". Accepted
// rows do not raise the first number, as their data has not started. The second number is read
// back from the total label, which must be current by then.
void CFileTransferPanel::updateHeader()
{
    int transferring = 0;
    bool receiving = false;
    const QList<CFileTransferItem*> all = rows();
    for (CFileTransferItem* row : all) {
        if (row->workStatus() == CFileTransferItem::Transferring)
            ++transferring;
        receiving = receiving || row->isReceive();
    }
    m_countLabel->setText(QString::number(transferring));
    // One receiving row is enough, whatever its work status.
    m_bottomBar->setVisible(receiving);
    m_caption = tr("传送文件(%1/%2)").arg(m_countLabel->text(), m_totalLabel->text());
    emit itemCountTipChanged(m_caption, all.size());
}

void CFileTransferPanel::onItemCountChanged(int count)
{
    // The total must be in its label before updateHeader() builds the caption from it.
    m_totalLabel->setText(QString::number(count));
    // Direct listeners run before the caption is rebuilt; itemCountTipChanged brings them the new
    // one.
    emit itemCountChanged(itemCount());
    updateHeader();
}

void CFileTransferPanel::onItemWorkStatusChanged(const QString& id, CFileTransferItem::WorkStatus status)
{
    emit itemWorkStatusChanged(id, status);
    // The row stored its status before signalling, so this recount already includes it.
    updateHeader();
}

void CFileTransferPanel::onCancelTransfer(const QString& id)
{
    // Announced before the removal, so that a listener can still find the row by its id.
    emit cancelTransfer(id);
    removeItemById(id);
}

void CFileTransferPanel::onAllCancel()
{
    const QStringList ids = itemIds();
    // With no ids there is nothing to ask about; the zero is reported at once, without the
    // question.
    if (ids.isEmpty()) {
        emit itemCountChanged(0);
        return;
    }
    IUserDialogs& dialogs = m_dialogs ? *m_dialogs : userDialogs();
    if (!dialogs.showMessage(tr("提示："), tr("将会终止当前窗口所有文件的传送，确定继续？"), this, true, true, true,
            QString(), QString()))
        return;
    // Walks the ids taken before the question; removeItemById() does nothing for a row that has
    // gone since.
    for (const QString& id : ids) {
        emit cancelTransfer(id);
        removeItemById(id);
    }
}
