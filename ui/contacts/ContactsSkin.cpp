/*
 * Turns skin values into colours and sizes and applies them to lists, rows, buttons and window
 * frames. The look-ups share the one skin manager and select their section on it before reading.
 * The styling functions write the values they find at the time of the call, so they have to be
 * called again after a change of skin.
 */
#include "ui/contacts/ContactsSkin.h"
#include "ui/kit/KitFonts.h"

#include "ui/kit/CommonListItem.h"
#include "ui/kit/ListHeadItem.h"
#include "ui/kit/ListWidget.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

#include <QPushButton>

namespace ContactsSkin {

namespace {
const QString kButtons = QStringLiteral("ButtonCommonAttribute");
} // namespace

QColor colour(const QString& group, const QString& key, const QString& fallback)
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return QColor(fallback);
    // The section stays selected on the shared manager afterwards, so no reader may count on an
    // earlier choice still being in force.
    skins->setGroup(group);
    // Eight-digit colours start with alpha: "#ff2ba9f7" is opaque with red 43, green 169 and blue
    // 247.
    return QColor(skins->value(key, fallback));
}

int number(const QString& group, const QString& key, int fallback)
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return fallback;
    skins->setGroup(group);
    return skins->intValue(key, fallback);
}

// Without a skin manager the list keeps its present colours. The prefix is joined directly to the
// key: "Tree" would read "TreeBkColor".
void styleListFromSkin(QAbstractItemView* list, const QString& group, const QString& prefix)
{
    if (!list || !CSkinManager::instance())
        return;
    CListWidget::setWidgetBkColor(list, colour(group, prefix + QStringLiteral("BkColor")));
    CListWidget::setItemBkColor(list, colour(group, prefix + QStringLiteral("ItemNorBkColor")));
    CListWidget::setItemHotBkColor(list, colour(group, prefix + QStringLiteral("ItemHotBkColor")));
    CListWidget::setItemSelectBkColor(list, colour(group, prefix + QStringLiteral("ItemSelectBkColor")));
}

void styleHeadRowFromSkin(CCommonListItem* row, const QString& group, const QString& prefix)
{
    auto* head = qobject_cast<CListHeadItem*>(row);
    // The cast gives null for a null row too, so testing head first also protects the call on row.
    if (!head || row->itemType() != ItemTypeSimpleHead || !CSkinManager::instance())
        return;
    const QColor text = colour(group, prefix + QStringLiteral("ItemTitleTextColor"));
    // A value that does not parse as a colour is invalid, and the row then keeps the colour it
    // has.
    if (text.isValid())
        head->setTextColor(text);
}

void styleConfirmButton(QPushButton* button, int fontPx, int radius)
{
    if (!button)
        return;
    CStyleManager look(button);
    look.setFontFamily(kitFontFamily());
    look.setFontSize(fontPx);
    look.setTextColor(colour(kButtons, QStringLiteral("NorTextColor_Confirm"), QStringLiteral("#ffffffff")));
    // The enabled state is read only here, so the button has to be styled again after it is
    // enabled or disabled.
    if (button->isEnabled()) {
        look.setBackgroundColor(colour(kButtons, QStringLiteral("NorBkcolor_Confirm"), QStringLiteral("#ff2ba9f7")));
        look.setHoverBackgroundColor(
            colour(kButtons, QStringLiteral("HotBkcolor_Confirm"), QStringLiteral("#ff62c0ff")));
    } else {
        // Using one colour for both states keeps a disabled button from reacting to the mouse.
        const QColor off = colour(kButtons, QStringLiteral("Disiblebkcolor_Confirm"), QStringLiteral("#ff5edce8"));
        look.setBackgroundColor(off);
        look.setHoverBackgroundColor(off);
    }
    look.setRadius(radius);
    look.setBorderSize(0);
    button->setFocusPolicy(Qt::NoFocus);
}

void styleCancelButton(QPushButton* button, int fontPx, int radius)
{
    if (!button)
        return;
    CStyleManager look(button);
    look.setFontFamily(kitFontFamily());
    look.setFontSize(fontPx);
    look.setTextColor(colour(kButtons, QStringLiteral("NorTextColor_Cancel"), QStringLiteral("#ff000000")));
    look.setBackgroundColor(colour(kButtons, QStringLiteral("NorBkcolor_Cancel"), QStringLiteral("#ffffffff")));
    look.setHoverBackgroundColor(colour(kButtons, QStringLiteral("HotBkcolor_Cancel"), QStringLiteral("#fff5f5f5")));
    look.setRadius(radius);
    // The border sets a white button apart from a white window; the filled confirm button does
    // without.
    look.setBorderSize(1);
    look.setBorderColor(colour(kButtons, QStringLiteral("BorderColor_Cancel"), QStringLiteral("#ffe1e1e1")));
    button->setFocusPolicy(Qt::NoFocus);
}

void styleSubWindowFrame(QWidget* window, const QColor& background)
{
    CStyleManager frame(window);
    frame.setBorderColor(colour(QStringLiteral("public"), QStringLiteral("SubWindowBorderColor"),
                                QStringLiteral("#ffc0c1c2")));
    frame.setBorderSize(1);
    frame.setRadius(2);
    frame.setBackgroundColor(background);
}

} // namespace ContactsSkin
