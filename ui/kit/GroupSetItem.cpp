/*
 * Builds one row of a settings page from a kind number and colours it from the skin. The
 * constructor fixes the row's height and, for kinds 3 and 5, creates the line and heading that
 * loadSkin() later colours. Kinds 1 and 4 differ only in the leading 20 pixels, and an unknown
 * kind gets neither height nor colour.
 */
#include "ui/kit/GroupSetItem.h"

#include "ui/kit/LabelEx.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

#include <QBoxLayout>

CGroupSetItem::CGroupSetItem(int kind, QWidget* parent) : CHBoxLayout(parent), m_kind(kind)
{
    setMargin(0);
    setSpacing(0);
    switch (kind) {
    case 1:
        addSpacing(20);
        setFixedHeight(41);
        break;
    case 2:
        setFixedHeight(20);
        break;
    case 3:
        m_line = new QWidget(this);
        m_line->setFixedHeight(1);
        addSpacing(20);
        addWidget(m_line);
        setFixedHeight(1);
        break;
    case 4:
        setFixedHeight(41);
        break;
    case 5:
        m_title = new CLabelEx(0);
        // Headings of any length start at one edge; the line after them
        // starts at one place for the short ones.
        m_title->setMinimumWidth(58);
        m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_line = new CWidget(this);
        m_line->setFixedHeight(1);
        m_line->setFixedWidth(360);
        // The line starts at least 13 + 58 + 15 = 86 pixels from the row's left edge.
        addSpacing(13);
        addWidget(m_title, 0, Qt::AlignVCenter);
        addSpacing(15);
        addWidget(m_line, 0, Qt::AlignVCenter);
        addSpacing(15);
        setFixedHeight(25);
        break;
    default:
        break;
    }
    // Comes after the switch because kind 5 styles m_title and m_line without a null check.
    loadSkin();
}

// Kinds without a heading ignore the text.
void CGroupSetItem::setText(const QString& text)
{
    if (m_title) {
        m_title->setText(text);
    }
}

void CGroupSetItem::loadSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins) {
        return;
    }
    skins->setGroup(QStringLiteral("CBaseGroupSettingsBox"));
    const QColor listBk(skins->value(QStringLiteral("ListBkColor")));
    switch (m_kind) {
    case 1:
    case 4:
        CStyleManager(this).setBackgroundColor(listBk);
        break;
    case 2:
        CStyleManager(this).setBackgroundColor(QColor(skins->value(QStringLiteral("winBkColor"))));
        break;
    case 3:
        CStyleManager(this).setBackgroundColor(listBk);
        if (m_line) {
            CStyleManager(m_line).setBackgroundColor(QColor(skins->value(QStringLiteral("winBkColor"))));
        }
        break;
    case 5: {
        // The group is state of the shared skin manager: listBk has to be read before this switch,
        // the heading and line colours after it.
        skins->setGroup(QStringLiteral("CBaseSystemSettingsWin"));
        CStyleManager(this).setBackgroundColor(listBk);
        CStyleManager title(m_title);
        title.setFontSize(14);
        title.setTextColor(QColor(skins->value(QStringLiteral("FontColor"))));
        CStyleManager(m_line).setBackgroundColor(QColor(skins->value(QStringLiteral("SplitLineColor"))));
        break;
    }
    default:
        break;
    }
}
