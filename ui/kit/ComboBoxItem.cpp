/*
 * Lays out a row as check mark, indent box and label, and keeps at most one row of a list marked.
 * The mark's own visibility is the checked state: setChecked shows or hides it and isMarked reads
 * it back. The mark sits in a holder of fixed size.
 */
#include "ui/kit/ComboBoxItem.h"

#include "ui/kit/CommonList.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

// A combo box holds a handful of rows and its callers read them at once;
// the row builds its widgets right away.
CComboBoxItem::CComboBoxItem(QWidget* parent) : CCommonListItem(parent)
{
    setItemType(ItemTypeComboBox);
    setItemHeight(30);
    ensureContent();
}

void CComboBoxItem::buildContent()
{
    m_checkMark = new CPushButton;
    m_label = new CLabelEx(0);
    // Takes no room until setIndent widens it, which pushes the label to the right.
    m_indentBox = new QWidget;
    m_indentBox->setFixedWidth(0);
    m_checkMark->hide();
    auto* content = new CHBoxLayout;
    content->addSpacing(8);
    m_markHolder = new CHBoxLayout;
    m_markHolder->addWidget(m_checkMark);
    content->addWidget(m_markHolder);
    content->addWidget(m_indentBox);
    content->addSpacing(8);
    content->addWidget(m_label);
    content->addStretch();
    addWidget(content);
    loadSkin();
}

void CComboBoxItem::loadSkin()
{
    // The skin can only be applied once buildContent has made the widgets.
    if (!m_checkMark) {
        return;
    }
    const QString root = skinImageRoot();
    CStyleManager(m_checkMark).setBackgroundImage(root + QStringLiteral("/public/checkbox_selected.png"), true, true);
    // The holder keeps the mark's size while the mark is hidden, so the text does not shift when a
    // row is checked.
    m_markHolder->setFixedSize(m_checkMark->size());
}

void CComboBoxItem::setIndent(int width)
{
    m_indentBox->setFixedWidth(width);
}

void CComboBoxItem::setText(const QString& text)
{
    CCommonListItem::setText(text);
    m_label->setText(text);
}

QString CComboBoxItem::text()
{
    return m_label->text();
}

bool CComboBoxItem::isMarked() const
{
    // isHidden tells the mark's own state; isVisible would also be false while the popup is
    // closed.
    return m_checkMark && !m_checkMark->isHidden();
}

bool CComboBoxItem::setChecked(bool checked, bool)
{
    m_checkMark->setVisible(checked);
    if (!checked) {
        return false;
    }
    if (auto* list = qobject_cast<CCommonList*>(ownerList())) {
        for (CCommonListItem* other : list->items()) {
            if (other != this) {
                // Unchecking returns before this loop, so the calls do not recurse back and forth.
                other->setChecked(false, false);
            }
        }
    }
    return true;
}
