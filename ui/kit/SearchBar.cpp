/*
 * Turns a plain edit box into a search field purely through settings made once in the constructor;
 * it adds no state or behaviour of its own.
 */
#include "ui/kit/SearchBar.h"

#include "ui/kit/LineEdit.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

#include <QHBoxLayout>

CSearchBar::CSearchBar(QWidget* parent) : CEditBox(parent)
{
    setObjectName(QStringLiteral("searchBar"));
    setFixedHeight(28);
    row()->setContentsMargins(8, 0, 3, 0);
    const QString root = skinImageRoot();
    setIcon(root + QStringLiteral("/public/search.png"));
    setLineVisible(false);
    setPlaceholderText(tr("搜索"));
    CStyleManager look(this);
    look.setRadius(3);
    look.setBackgroundColor(QColor(0xf5, 0xf5, 0xf5));
    // Tab passes this field by; a click or setFocus still reaches it.
    lineEdit()->setFocusPolicy(Qt::ClickFocus);
    setProperty("FocusAfterClear", false);
}
