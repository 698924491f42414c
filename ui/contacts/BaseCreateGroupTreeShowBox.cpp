/*
 * Shows two contact trees and, beside them, the list of contacts picked so far with the buttons
 * that end the choice. A click on a contact or on a selected row arrives in an ItemClickedSel
 * overload, which announces it with ItemAddClicked and calls setContactChecked. That brings the
 * id's rows in both trees to the same tick and passes on to updateSelected, while a department
 * tick goes there directly. Rows enter and leave the selected list in updateSelected, and the OK
 * button is enabled while that list has rows.
 */
#include "ui/contacts/BaseCreateGroupTreeShowBox.h"
#include "ui/kit/KitFonts.h"
#include "ui/contacts/ContactsSkin.h"

#include "ui/kit/BorderSize.h"
#include "ui/kit/BoxLayout.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/Radius.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {


// The fallback serves twice: as the colour when there is no skin manager and as the default handed
// to value. The call leaves the shared skin manager on the given section, so a caller that reads
// further values must set its own section again.
QColor skinColour(const QString& section, const QString& key, const QString& fallback)
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return QColor(fallback);
    skins->setGroup(section);
    return QColor(skins->value(key, fallback));
}

} // namespace

CBaseCreateGroupTreeShowBox::CBaseCreateGroupTreeShowBox(QWidget* parent)
    : CBaseAddressShowBox(parent)
{
    // The dialog's right-hand corners are the show box's.
    if (CSkinManager* skins = CSkinManager::instance()) {
        const int round = skins->winBorderRound();
        setCornerRadius(CRadius(0, round, round, 0));
    }
    m_okBtn = new CPushButton(QStringLiteral("确定"));
    m_okBtn->setFixedSize(70, 30);
    m_cancelBtn = new CPushButton(QStringLiteral("取消"));
    m_cancelBtn->setFixedSize(70, 30);
    m_orgTree = new CCommonTree;
    m_partnerTree = new CCommonTree;
    // Both trees share the content area and one shows at a time. The organisation tree comes
    // first, so the partner tree starts hidden and m_tree points at the other.
    m_partnerTree->hide();
    m_tree = m_orgTree;
    setContentWidget(m_orgTree);
    addToContent(m_partnerTree);

    CBoxLayout* column = cardColumn();
    // The column is emptied first, so that the hint bar, the list and the buttons stand in it in
    // the order they are added below.
    column->clear();
    column->layout()->setContentsMargins(0, 1, 1, 1);
    m_hintBar = new CCustomTitleBar(column);
    m_hintBar->setFixedHeight(46);
    auto* barRow = new QHBoxLayout(m_hintBar);
    barRow->setContentsMargins(10, 0, 10 + 1, 0);
    m_hint = new QLabel(QStringLiteral("勾选需要添加的联系人"), m_hintBar);
    QFont font(kitFontFamily());
    font.setPixelSize(12);
    m_hint->setFont(font);
    m_hint->setFixedHeight(33);
    QPalette palette = m_hint->palette();
    palette.setColor(QPalette::WindowText, Qt::gray);
    m_hint->setPalette(palette);
    barRow->addWidget(m_hint);
    barRow->addStretch();
    barRow->addWidget(m_hintBar->createCloseBtn(m_hintBar), 0, Qt::AlignTop);
    column->addWidget(m_hintBar);
    m_selected = new CCommonList(column);
    // The stretch of 1 gives the list the height left over by the bar, the spacings and the
    // buttons.
    column->addWidget(m_selected, 1);
    column->addSpacing(30);
    auto* buttons = new CHBoxLayout(column);
    buttons->addStretch();
    buttons->addWidget(m_okBtn);
    buttons->addSpacing(15);
    buttons->addWidget(m_cancelBtn);
    buttons->addStretch();
    column->addWidget(buttons);
    column->addSpacing(10);

    // itemClicked has two overloads, wired separately: the one with the bool carries a contact's
    // tick, the one without it is used for clicks on group rows.
    connect(m_orgTree, qOverload<CCommonListItem*, bool>(&CCommonTree::itemClicked), this,
            qOverload<CCommonListItem*, bool>(&CBaseCreateGroupTreeShowBox::ItemClickedSel));
    connect(m_orgTree, qOverload<CCommonListItem*>(&CCommonTree::itemClicked), this,
            &CBaseCreateGroupTreeShowBox::BooksTreeGroup);
    // This connection has no counterpart for the partner tree, whose signals reach the selected
    // list through itemClicked.
    connect(m_orgTree, qOverload<CCommonListItem*>(&CCommonTree::itemCheckedChanged), this,
            &CBaseCreateGroupTreeShowBox::onDepartMentChecked);
    connect(m_partnerTree, qOverload<CCommonListItem*, bool>(&CCommonTree::itemClicked), this,
            qOverload<CCommonListItem*, bool>(&CBaseCreateGroupTreeShowBox::ItemClickedSel));
    connect(m_partnerTree, qOverload<CCommonListItem*>(&CCommonTree::itemClicked), this,
            &CBaseCreateGroupTreeShowBox::GroupTreeGroup);
    connect(m_selected, qOverload<CCommonListItem*>(&CCommonList::itemClicked), this,
            qOverload<CCommonListItem*>(&CBaseCreateGroupTreeShowBox::ItemClickedSel));
    // The delete button reports an id, not a row; the QString overload finds the row and then goes
    // the same way as a click on it.
    connect(m_selected, &CCommonList::itemDelBtnClicked, this,
            qOverload<const QString&>(&CBaseCreateGroupTreeShowBox::ItemClickedSel));
    connect(m_okBtn, &QPushButton::clicked, this, &CBaseCreateGroupTreeShowBox::OKClick);
    connect(m_cancelBtn, &QPushButton::clicked, this, &CBaseCreateGroupTreeShowBox::CancelClick);
    // Nothing is selected yet, and this call also gives the button its first colours.
    setOkEnabled(false);
}

// Walks the whole list of itemsById, as one contact can have several rows. Label rows are passed
// over, and so are rows that already have the wanted tick: of three rows with one ticked, ticking
// sets two. The selected list is updated even if neither tree has a row of the id.
void CBaseCreateGroupTreeShowBox::setContactChecked(const QString& id, bool checked)
{
    for (CCommonTree* tree : {m_orgTree, m_partnerTree}) {
        for (CCommonListItem* row : tree->itemsById(id)) {
            if (row->itemType() != ItemTypeLabel && row->isChecked() != checked)
                row->setChecked(checked, false);
        }
    }
    updateSelected(id, checked, QString());
}

// Does nothing if the list already agrees with the wanted state, so repeated calls for one id
// neither add a second row nor emit a second signal.
void CBaseCreateGroupTreeShowBox::updateSelected(const QString& id, bool checked, const QString& departmentName)
{
    CCommonListItem* existing = m_selected->itemById(id);
    if (checked && !existing) {
        // The id serves as the row's text at first. sigAddItem goes out after the row is in the
        // list, so a receiver can dress it there.
        auto* row = new CSimpleHeadItem;
        row->setId(id);
        row->setText(id);
        row->showDelBtn(true, false);
        row->setBottomLine(true);
        row->setProperty("deptName", departmentName);
        m_selected->addItem(row, true);
        emit sigAddItem(row);
        setOkEnabled(true);
    } else if (!checked && existing) {
        // Receivers get the row while it is still in the list; after removeItem the pointer must
        // not be used.
        emit sigDelItem(existing);
        m_selected->removeItem(existing);
        // With two rows, removing the first leaves a count of 1 and the button stays enabled;
        // removing the second gives 0 and disables it.
        if (m_selected->count() == 0)
            setOkEnabled(false);
    }
}

// Takes a tick made in a tree. Labels and rows whose check box is hidden or disabled are ignored,
// so a locked contact can't be changed by a click.
void CBaseCreateGroupTreeShowBox::ItemClickedSel(CCommonListItem* item, bool checked)
{
    if (!item || item->itemType() == ItemTypeLabel)
        return;
    if (!item->isCheckBoxVisible() || !item->isCheckBoxEnabled())
        return;
    emit ItemAddClicked(item->id(), checked);
    setContactChecked(item->id(), checked);
}

void CBaseCreateGroupTreeShowBox::ItemClickedSel(CCommonListItem* item)
{
    if (!item)
        return;
    // The id and the tick are read before the emit and the update, because the update may remove
    // this very row from the selected list.
    const QString id = item->id();
    const bool checked = item->isChecked();
    emit ItemAddClicked(id, checked);
    setContactChecked(id, checked);
}

void CBaseCreateGroupTreeShowBox::ItemClickedSel(const QString& id)
{
    // An id without a selected row gives null, which the row overload ignores.
    ItemClickedSel(m_selected->itemById(id));
}

void CBaseCreateGroupTreeShowBox::onDepartMentChecked(CCommonListItem* item)
{
    if (!item || !item->isCheckBoxVisible() || !item->isCheckBoxEnabled())
        return;
    // Neither the trees nor ItemAddClicked take part here: the department becomes one row under
    // its own id. Its "DeptName" property is preferred, and the row's text stands in when that is
    // empty.
    updateSelected(item->id(), item->isChecked(), item->property("DeptName").toString().isEmpty()
                                                      ? item->text()
                                                      : item->property("DeptName").toString());
}

void CBaseCreateGroupTreeShowBox::OKClick()
{
    emit btnOKClick();
}

void CBaseCreateGroupTreeShowBox::CancelClick()
{
    emit btnCancelClick();
}

void CBaseCreateGroupTreeShowBox::BooksTreeGroup(CCommonListItem* item)
{
    // The same signal comes for contacts too, so rows that are not groups are filtered out here.
    if (item && m_orgTree->isGroupItem(item))
        emit sigBooksTreeGroup(item);
}

void CBaseCreateGroupTreeShowBox::GroupTreeGroup(CCommonListItem* item)
{
    if (item && m_partnerTree->isGroupItem(item))
        emit sigGroupTreeGroup(item);
}

// Sets the look together with the state, as the normal background differs between enabled and
// disabled. Calling setEnabled on the button alone would leave the old colour.
void CBaseCreateGroupTreeShowBox::setOkEnabled(bool enabled)
{
    CStyleManager look(m_okBtn);
    look.setFontFamily(kitFontFamily());
    look.setFontSize(14);
    look.setTextColor(skinColour(QStringLiteral("ButtonCommonAttribute"), QStringLiteral("NorTextColor_Confirm"),
                                 QStringLiteral("#ffffffff")));
    look.setBackgroundColor(enabled ? skinColour(QStringLiteral("ButtonCommonAttribute"),
                                                 QStringLiteral("NorBkcolor_Confirm"), QStringLiteral("#ff1eb1e9"))
                                    : skinColour(QStringLiteral("ButtonCommonAttribute"),
                                                 QStringLiteral("Disiblebkcolor_Confirm"), QStringLiteral("#ffa0d8ef")));
    look.setHoverBackgroundColor(skinColour(QStringLiteral("ButtonCommonAttribute"),
                                            QStringLiteral("HotBkcolor_Confirm"), QStringLiteral("#ff1aa3d7")));
    look.setRadius(3);
    look.setBorderSize(0);
    m_okBtn->setEnabled(enabled);
}

void CBaseCreateGroupTreeShowBox::loadSkin()
{
    CBaseAddressShowBox::loadSkin();
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    // The trees stand between the two other columns, a line on either side.
    if (auto* listBox = findChild<CVBoxLayout*>(QStringLiteral("listBox"))) {
        const QColor line = ContactsSkin::colour(QStringLiteral("public"), QStringLiteral("BorderColorBetweenControl"),
                                                 QStringLiteral("#ffe0e0e0"));
        CStyleManager look(listBox);
        look.setBorderColor(line);
        look.setBorderSizes(CBorderSize(1, 0, 1, 0));
    }
    // The values below are read from this section, so it has to be set after the border colour is
    // fetched and before the first of them.
    skins->setGroup(QStringLiteral("CBaseCreateGroupBox"));
    CListWidget::setItemBkColor(m_orgTree, QColor(skins->value(QStringLiteral("AddressTreeItemNorBkColor"))));
    CListWidget::setItemHotBkColor(m_orgTree, QColor(skins->value(QStringLiteral("AddressTreeItemHotBkColor"))));
    CListWidget::setItemSelectBkColor(m_orgTree,
                                      QColor(skins->value(QStringLiteral("AddressTreeItemSelectBkColor"))));
    CListWidget::setWidgetBkColor(m_partnerTree, QColor(skins->value(QStringLiteral("PartnerTreeBkColor"))));
    CListWidget::setItemHotBkColor(m_partnerTree, QColor(skins->value(QStringLiteral("PartnerTreeItemHotBkColor"))));
    CListWidget::setItemSelectBkColor(m_partnerTree,
                                      QColor(skins->value(QStringLiteral("PartnerTreeItemSelectBkColor"))));
    CListWidget::setWidgetBkColor(m_selected, QColor(skins->value(QStringLiteral("SelectTreeBkColor"))));
    CListWidget::setItemBkColor(m_selected, QColor(skins->value(QStringLiteral("SelectTreeItemNorBkColor"))));
    CListWidget::setItemHotBkColor(m_selected, QColor(skins->value(QStringLiteral("SelectTreeItemHotBkColor"))));
    CListWidget::setItemSelectBkColor(m_selected,
                                      QColor(skins->value(QStringLiteral("SelectTreeItemSelectBkColor"))));
    skins->setGroup(QStringLiteral("ButtonCommonAttribute"));
    ContactsSkin::styleCancelButton(m_cancelBtn, 14, 3);
    m_cancelBtn->setFocusPolicy(Qt::StrongFocus); // reachable by Tab in the pickers
    // Passes the button's present state back in, so a skin change renews its colours without
    // enabling or disabling it.
    setOkEnabled(m_okBtn->isEnabled());
}

// Stays the organisation tree even while the partner tree is the one shown.
QWidget* CBaseCreateGroupTreeShowBox::contentWidget() const
{
    return m_orgTree;
}
