/*
 * Builds a tab as a column of text row, spacer and line area, and colours it by state. Underline
 * colour setters, hover events and group clicks meet in refreshCheckedStyle, which styles line and
 * text for the state it is given, not the one the radio label holds. Hover can therefore preview
 * the checked look without checking the tab. The hover switch, the underline option and the item
 * id live in dynamic properties.
 */
#include "ui/kit/TabItem.h"

#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/RadioLabel.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QRadioButton>

CTabItem::CTabItem(QWidget* parent) : CWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* column = new CVBoxLayout(this);
    m_textRow = new CHBoxLayout(column);
    m_radioLabel = new CRadioLabel(m_textRow);
    m_textRow->addWidget(m_radioLabel);
    m_spacer = new CHBoxLayout(column);
    m_spacer->setFixedHeight(0);
    m_lineArea = new CVBoxLayout(column);
    m_lineArea->setFixedHeight(1);
    m_line = new CHBoxLayout(m_lineArea);
    m_line->setFixedHeight(1);
    m_lineArea->addWidget(m_line);
    column->addWidget(m_textRow);
    column->addWidget(m_spacer);
    column->addWidget(m_lineArea);
    CLabel* text = m_radioLabel->textLabel();
    text->setAutoFitWidth(true);
    text->setTextInteractionFlags(Qt::TextInteractionFlags(3));
    {
        CStyleManager look(text);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(14);
    }
    // Refreshes the style at once, so m_line and m_radioLabel must exist by now.
    setUnderLineNormalColor(QColor(0xec, 0xec, 0xec));
    auto* own = new QHBoxLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    own->setSpacing(0);
    own->addWidget(column);
    own->addStretch(1);
    // The tab filters its own events, which is how eventFilter gets to see its Enter and Leave.
    installEventFilter(this);
}

QWidget* CTabItem::line() const
{
    return m_line;
}

bool CTabItem::isChecked() const
{
    return m_radioLabel->isChecked();
}

void CTabItem::setChecked(bool checked)
{
    // The state changes through a click, and only when it differs, so asking for the present state
    // causes no click.
    if (m_radioLabel->isChecked() != checked) {
        m_radioLabel->click();
    }
}

void CTabItem::setCheckedTextColor(const QColor& color)
{
    m_radioLabel->setCheckedColor(color);
}

void CTabItem::setTextColor(const QColor& color)
{
    m_radioLabel->setUncheckedColor(color);
}

void CTabItem::setUnderLineColor(const QColor& color)
{
    // HexArgb keeps the alpha: #ff1eb1e9 and #801eb1e9 count as different colours. An equal colour
    // returns before any restyling.
    const QString name = color.name(QColor::HexArgb);
    if (name == m_underLineColor) {
        return;
    }
    m_underLineColor = name;
    refreshCheckedStyle(isChecked());
}

void CTabItem::setUnderLineNormalColor(const QColor& color)
{
    const QString name = color.name(QColor::HexArgb);
    if (name == m_normalLineColor) {
        return;
    }
    m_normalLineColor = name;
    refreshCheckedStyle(isChecked());
}

QColor CTabItem::underLineColor() const
{
    // Empty text means no underline colour was set; the line then follows the label's checked text
    // colour.
    if (!m_underLineColor.isEmpty()) {
        return QColor(m_underLineColor);
    }
    return m_radioLabel->checkedColor();
}

QColor CTabItem::underLineNormalColor() const
{
    if (!m_normalLineColor.isEmpty()) {
        return QColor(m_normalLineColor);
    }
    return m_radioLabel->uncheckedColor();
}

void CTabItem::refreshCheckedStyle(bool checked)
{
    const QColor colour = checked ? underLineColor() : underLineNormalColor();
    // With an invalid colour the line keeps the background it had.
    if (colour.isValid()) {
        CStyleManager(m_line).setBackgroundColor(colour);
    }
    m_radioLabel->updateTextColor(checked);
    // An unset property reads as false, so by default the line's visibility is left alone.
    if (property("ShowUnderLineOnlyChecked").toBool()) {
        m_line->setVisible(checked);
    }
}

void CTabItem::setShowUnderLineOnlyChecked(bool on)
{
    setProperty("ShowUnderLineOnlyChecked", on);
    refreshCheckedStyle(isChecked());
}

void CTabItem::setCheckHoverEnabled(bool on)
{
    // eventFilter looks up this exact key, so the two spellings must change together.
    setProperty("CheckHoverEabled", on);
    m_radioLabel->setCheckHoverEnabled(on);
}

void CTabItem::setUnderLineHeight(int height)
{
    // The gap and the line area both get this height: 3 reserves 6 px under the text. The line
    // itself keeps its own height, 1 px until setBottomLineHeight changes it.
    m_spacer->setFixedHeight(height);
    m_lineArea->setFixedHeight(height);
}

void CTabItem::setBottomLineHeight(int height)
{
    m_line->setFixedHeight(height);
}

void CTabItem::setFontSize(int px)
{
    CStyleManager(m_radioLabel->textLabel()).setFontSize(px);
}

void CTabItem::setTextContextMenuPolicy(Qt::ContextMenuPolicy policy)
{
    m_radioLabel->textLabel()->setContextMenuPolicy(policy);
}

void CTabItem::setTextInteractionFlags(Qt::TextInteractionFlags flags)
{
    m_radioLabel->textLabel()->setTextInteractionFlags(flags);
}

void CTabItem::setContentsMargins(int left, int top, int right, int bottom)
{
    // The margins go to the text row alone, so the underline is not indented with the text.
    m_textRow->boxLayout()->setContentsMargins(left, top, right, bottom);
}

void CTabItem::setItemId(const QString& id)
{
    setProperty("ItemId", id);
}

QString CTabItem::itemId() const
{
    return property("ItemId").toString();
}

void CTabItem::onGroupClicked(int)
{
    // The clicked id is ignored: each tab rereads its own state, so one that has just lost the
    // check drops the highlight too.
    refreshCheckedStyle(isChecked());
}

bool CTabItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && property("CheckHoverEabled").toBool()) {
        if (event->type() == QEvent::Enter) {
            refreshCheckedStyle(true);
        } else if (event->type() == QEvent::Leave && !isChecked()) {
            // Reached only for an unchecked tab; a checked one already wears the right look when
            // the mouse leaves.
            refreshCheckedStyle(false);
        }
    }
    return CWidget::eventFilter(watched, event);
}
