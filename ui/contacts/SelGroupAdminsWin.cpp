/*
 * Lets the user pick new administrators for a group from a list of candidates on the left into a
 * list of chosen people on the right. The base class builds the window and keeps both lists in
 * step: the row id links a ticked candidate to its chosen row, and after each change the confirm
 * button is enabled or disabled. The derived class fills the candidates from a group and adds the
 * avatars. On closing, a flag records whether the choice was confirmed, and the ids are read from
 * the chosen list.
 */
#include "ui/contacts/SelGroupAdminsWin.h"
#include "ui/kit/KitFonts.h"

#include "model/Group.h"
#include "model/GroupMember.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/ContactsSkin.h"
#include "ui/contacts/ContactsUi.h"
#include "ui/kit/BorderSize.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/ListWidget.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kSelGroupAdminsWinSection = QStringLiteral("CBaseSelGroupAdminsWin");
} // namespace

CBaseSelGroupAdminsWin::CBaseSelGroupAdminsWin(QWidget* parent, Qt::WindowFlags flags)
    : CFrame(parent, flags)
{
    setClosesOnEscape(true);
    initContactsResources();
    setWindowTitle(QStringLiteral("设置管理员"));
    resize(488, 488);
    setFixedSize(488, 488);
    setResizeDisabled(true);
    setRoundMask(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new CHBoxLayout(this);
    body->setMargin(2);
    outer->addWidget(body);

    m_leftColumn = new CVBoxLayout(body);
    // The free pixel on the right is for the dividing line that loadSkin gives this column.
    m_leftColumn->boxLayout()->setContentsMargins(0, 0, 1, 0);
    m_searchRow = new CHBoxLayout(m_leftColumn);
    m_searchRow->setFixedHeight(47);
    m_searchRow->setSpacing(5);
    m_searchRow->addSpacing(5);
    m_searchBar = new CSearchBar(m_searchRow);
    m_searchBar->setFixedSize(230, 35);
    m_searchRow->addWidget(m_searchBar, 0, Qt::AlignVCenter);
    m_searchRow->addStretch();
    m_leftColumn->addWidget(m_searchRow);
    m_candidates = new CCommonList(m_leftColumn);
    m_leftColumn->addWidget(m_candidates, 1);
    body->addWidget(m_leftColumn, 1);

    auto* right = new CVBoxLayout(body);
    auto* header = new CHBoxLayout(right);
    // The same 47 pixels as the search row, so both lists begin at the same height.
    header->setFixedHeight(47);
    CStyleManager(header).setBackgroundColor(Qt::white);
    header->addStretch();
    auto* caption = new QLabel(QStringLiteral("请勾选需要添加的管理员"), header);
    QFont captionFont(kitFontFamily());
    captionFont.setPixelSize(12);
    caption->setFont(captionFont);
    caption->setStyleSheet(QStringLiteral("color:#ff747474;"));
    header->addWidget(caption, 0, Qt::AlignVCenter);
    QWidget* bar = createTitleBar();
    if (auto* buttons = qobject_cast<CCustomTitleBar*>(bar)) {
        buttons->setMinBtnVisible(false);
        buttons->setMaxBtnVisible(false);
    }
    setTitleBar(bar);
    header->addWidget(bar, 0, Qt::AlignTop);
    right->addWidget(header);
    m_chosen = new CCommonList(right);
    right->addWidget(m_chosen, 1);
    auto* buttons = new CHBoxLayout(right);
    buttons->setFixedHeight(47);
    CStyleManager(buttons).setBackgroundColor(Qt::white);
    buttons->addStretch();
    m_okBtn = new CPushButton(QStringLiteral("确定"), buttons);
    m_okBtn->setFixedSize(70, 25);
    buttons->addWidget(m_okBtn, 0, Qt::AlignVCenter);
    buttons->addSpacing(15);
    m_cancelBtn = new CPushButton(QStringLiteral("取消"), buttons);
    m_cancelBtn->setFixedSize(70, 25);
    buttons->addWidget(m_cancelBtn, 0, Qt::AlignVCenter);
    buttons->addStretch();
    right->addWidget(buttons);
    body->addWidget(right, 1);

    connect(m_searchBar, &CEditBox::textChanged, this, &CBaseSelGroupAdminsWin::onSearchKeyChanged);
    connect(m_candidates, qOverload<const QString&>(&CCommonList::itemClicked), this,
            &CBaseSelGroupAdminsWin::onSelItemClicked);
    // A click on a chosen row and a click on its delete button both take the person out again.
    connect(m_chosen, qOverload<const QString&>(&CCommonList::itemClicked), this,
            &CBaseSelGroupAdminsWin::onCancelItem);
    connect(m_chosen, &CCommonList::itemDelBtnClicked, this, &CBaseSelGroupAdminsWin::onCancelItem);
    connect(m_okBtn, &QPushButton::clicked, this, [this] { onOkBtnClicked(); });
    connect(m_cancelBtn, &QPushButton::clicked, this, [this] { onCancelBtnClicked(); });

    initShadow(body);
}

// Gives the ids in the order of the chosen list and passes over rows without one. It reads the
// rows themselves, so it must be called while the window still exists.
std::list<std::wstring> CBaseSelGroupAdminsWin::chosenIds() const
{
    std::list<std::wstring> ids;
    for (CCommonListItem* row : m_chosen->items()) {
        if (!row->id().isEmpty())
            ids.push_back(row->id().toStdWString());
    }
    return ids;
}

// Only notes the decision and closes; nothing is sent to the group here. The flag is set before
// close(), so code that runs on closing already sees it.
void CBaseSelGroupAdminsWin::onOkBtnClicked()
{
    m_confirmed = true;
    close();
}

void CBaseSelGroupAdminsWin::onCancelBtnClicked()
{
    m_confirmed = false;
    close();
}

// Brings the chosen list in line with the candidate's check box, which is read and not changed
// here. An id without a candidate is ignored.
void CBaseSelGroupAdminsWin::onSelItemClicked(const QString& id)
{
    CCommonListItem* candidate = m_candidates->itemById(id);
    if (!candidate)
        return;
    CCommonListItem* chosen = m_chosen->itemById(id);
    // A row is added only if it is ticked and not yet chosen, and removed only if it is unticked
    // and chosen. In the other two cases the lists already agree, so repeated clicks make no
    // second row.
    if (candidate->isChecked() && !chosen) {
        auto* row = new CSimpleHeadItem;
        row->setId(id);
        row->setText(candidate->text());
        row->showDelBtn(true, true);
        m_chosen->addItem(row);
        setChosenRowHead(row);
    } else if (!candidate->isChecked() && chosen) {
        m_chosen->removeItem(chosen);
    }
    updateOkButton();
}

// The way back from the right: the candidate is unticked along with the removal, or the left list
// would still show a person as picked who is no longer chosen. The chosen row goes even if no
// candidate has this id.
void CBaseSelGroupAdminsWin::onCancelItem(const QString& id)
{
    if (CCommonListItem* candidate = m_candidates->itemById(id))
        candidate->setChecked(false, false);
    m_chosen->removeItemById(id);
    updateOkButton();
}

// The search narrows the candidates only; people already chosen stay in the right list whatever
// the key is.
void CBaseSelGroupAdminsWin::onSearchKeyChanged(const QString& key)
{
    m_candidates->filterBySearchKey(key);
}

// The base class knows no source for avatars, so its chosen rows carry only the name until an
// override adds a picture.
void CBaseSelGroupAdminsWin::setChosenRowHead(CCommonListItem*) {}

// Confirming needs at least one chosen row. The style is applied after the enabled state is set,
// and loadSkin ends with this call so that a new skin reaches the button too.
void CBaseSelGroupAdminsWin::updateOkButton()
{
    m_okBtn->setEnabled(m_chosen->count() > 0);
    ContactsSkin::styleConfirmButton(m_okBtn, 12, 2);
}

void CBaseSelGroupAdminsWin::loadSkin()
{
    CStyleManager frame(this);
    frame.setBorderColor(ContactsSkin::colour(QStringLiteral("public"), QStringLiteral("SubWindowBorderColor"),
                                              QStringLiteral("#ffc0c1c2")));
    frame.setBorderSize(1);
    frame.setRadius(5);
    frame.setBackgroundColor(Qt::white);
    // A line between the two columns, and one under the search.
    const QColor between = ContactsSkin::colour(
        QStringLiteral("public"), QStringLiteral("BorderColorBetweenControl"), QStringLiteral("#ffe0e0e0"));
    CStyleManager left(m_leftColumn);
    left.setBorderColor(between);
    left.setBorderSizes(CBorderSize(0, 0, 1, 0));
    CStyleManager search(m_searchRow);
    search.setBorderColor(between);
    search.setBorderSizes(CBorderSize(0, 0, 0, 1));
    const QColor listBk = ContactsSkin::colour(kSelGroupAdminsWinSection, QStringLiteral("ListBkColor"), QStringLiteral("#fffafafa"));
    CListWidget::setWidgetBkColor(m_candidates, listBk);
    CListWidget::setItemBkColor(m_candidates, listBk);
    CListWidget::setItemHotBkColor(m_candidates, ContactsSkin::colour(kSelGroupAdminsWinSection, QStringLiteral("ListItemHotBkColor")));
    CListWidget::setItemSelectBkColor(m_candidates,
                                      ContactsSkin::colour(kSelGroupAdminsWinSection, QStringLiteral("ListItemSelectBkColor")));
    // All four colours of the chosen list are white, so neither hovering nor selecting makes a row
    // stand out there.
    const QColor white(Qt::white);
    CListWidget::setWidgetBkColor(m_chosen, white);
    CListWidget::setItemBkColor(m_chosen, white);
    CListWidget::setItemHotBkColor(m_chosen, white);
    CListWidget::setItemSelectBkColor(m_chosen, white);
    ContactsSkin::styleCancelButton(m_cancelBtn, 12, 2);
    updateOkButton();
}

// ---- filled from the group ---------------------------------------------------------------

CSelGroupAdminsWin::CSelGroupAdminsWin(QWidget* parent, Qt::WindowFlags flags)
    : CBaseSelGroupAdminsWin(parent, flags)
{
}

// Adds the members who can still become administrators. The constructor does not call it, so the
// candidate list is empty until this has run; if the group cannot be read, the list is left as it
// is.
void CSelGroupAdminsWin::loadGroup(const QString& groupId)
{
    CGroup group;
    if (!windowControls().contacts().getGroup(group, groupId.toStdWString(), true))
        return;
    for (const CGroupMember* member : group.members) {
        // Members whose role already manages the group have nothing to gain from being picked.
        if (CGroupMember::managesGroup(member->role))
            continue;
        const QString id = QString::fromStdWString(member->id);
        // The id is what links the two lists, so it has to be present and unique. Members b, b and
        // one without an id give a single row, and loading the same group again adds no
        // duplicates.
        if (id.isEmpty() || candidateList()->itemById(id))
            continue;
        auto* row = new CSimpleHeadItem;
        row->setId(id);
        row->setCheckBoxVisible(true);
        row->setChecked(false, true);
        row->setText(QString::fromStdWString(member->name));
        row->setAvatar(id, 0);
        candidateList()->addItem(row);
    }
}

// Called once the row is in the chosen list and has its id, which the avatar is looked up by. A
// row of another type keeps its look.
void CSelGroupAdminsWin::setChosenRowHead(CCommonListItem* row)
{
    if (auto* head = qobject_cast<CSimpleHeadItem*>(row))
        head->setAvatar(row->id(), 0);
}
