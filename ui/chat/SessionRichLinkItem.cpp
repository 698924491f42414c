/*
 * Shows a link as a fixed-size card with a title, a description and a footer that starts hidden,
 * plus a badge laid over the corner. The constructor makes all the widgets and loadSkin then gives
 * them colours and pictures, so every member it touches must exist by then. Clicks on the title,
 * description, details label and arrow all end in the view's itemClicked signal with the row's id;
 * the row itself opens nothing.
 */
#include "ui/chat/SessionRichLinkItem.h"

#include "ui/chat/ChatLook.h"
#include "ui/chat/ChatPanel.h"
#include "ui/chat/SessionView.h"
#include "ui/kit/Label.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"

#include <QContextMenuEvent>
#include <QBoxLayout>
#include <QVBoxLayout>

// A text of 199 characters passes unchanged, while one of 200 becomes 199 plus three dots, 202 in
// all. Lengths are in QString units, so a character outside the basic plane, such as most emoji,
// counts as two.
QString richLinkDescription(const QString& text)
{
    if (text.size() >= 200)
        return text.left(199) + QStringLiteral("...");
    return text;
}

CSessionRichLinkItem::CSessionRichLinkItem(QWidget* parent)
    : CSessionItem(parent)
{
    m_type = ItemRichLink;
    addStretch();
    m_card = new CChatPanel(this);
    // The badge position and the row height of 150 below depend on this size. With the footer
    // hidden, the 10 pixel gap and the 20 pixel title leave 110 of the 140 for the description;
    // showing the footer takes another 40 and leaves 70.
    m_card->setFixedSize(455, 140);
    m_card->setCursor(Qt::PointingHandCursor);
    m_card->setFill(QColor(0xff, 0xff, 0xff), 4, QColor(0xe0, 0xe0, 0xe0));
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_card->boxLayout()->addLayout(column);
    column->addSpacing(10);

    m_title = new CLabel(m_card);
    m_title->setOpenExternalLinks(false);
    m_title->setFixedHeight(20);
    m_title->setContentsMargins(10, 0, 10, 0);
    ChatLook::setFont(m_title, 14, QColor(0x2b, 0x2b, 0x2b));
    connect(m_title, qOverload<bool>(&CLabel::clicked), this, qOverload<bool>(&CSessionRichLinkItem::onLinkClick));
    column->addWidget(m_title);

    m_description = new CLabel(m_card);
    m_description->setOpenExternalLinks(false);
    m_description->setAutoFitWidth(false);
    m_description->setContentsMargins(10, 5, 10, 5);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_description->setContextMenuPolicy(Qt::DefaultContextMenu);
    ChatLook::setFont(m_description, 12, QColor(0x88, 0x88, 0x88));
    QFont spaced = m_description->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    m_description->setFont(spaced);
    // This overload of clicked carries the mouse button, so onLinkClick can ignore all but the
    // left one. The bool overload used for the title and the arrow opens without such a check.
    connect(m_description, qOverload<int>(&CLabel::clicked), this, qOverload<int>(&CSessionRichLinkItem::onLinkClick));
    column->addWidget(m_description, 1);

    m_footer = new QWidget(m_card);
    // The style sheet in loadSkin selects by this name, so its border applies to the footer alone
    // and not to the label and button inside.
    m_footer->setObjectName(QStringLiteral("richLinkFooter"));
    // A plain QWidget needs this attribute to paint what a style sheet gives it.
    m_footer->setAttribute(Qt::WA_StyledBackground, true);
    m_footer->setFixedHeight(40);
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(10, 0, 10, 0);
    auto* details = new CLabel(m_footer);
    details->setText(tr("详情"));
    ChatLook::setFont(details, 14);
    connect(details, qOverload<int>(&CLabel::clicked), this, qOverload<int>(&CSessionRichLinkItem::onLinkClick));
    m_arrow = new CPushButton(m_footer);
    // Opens the link, as 详情 beside it does.
    m_arrow->setAccessibleName(tr("详情"));
    connect(m_arrow, &QPushButton::clicked, this, qOverload<bool>(&CSessionRichLinkItem::onLinkClick));
    footer->addWidget(details);
    footer->addStretch();
    footer->addWidget(m_arrow);
    m_footer->hide();
    column->addWidget(m_footer);

    m_newBadge = new CPushButton(m_card);
    m_newBadge->setAccessibleName(tr("新"));
    // Placed by hand, outside the card's layout: with the card 455 wide it starts at x = 425 and
    // fills the top right corner. The card must have its fixed size before this line.
    m_newBadge->setGeometry(m_card->width() - 30, 0, 30, 30);
    m_newBadge->hide();

    addWidget(m_card);
    addStretch();
    setFixedHeight(150);
    loadSkin();
}

void CSessionRichLinkItem::loadSkin()
{
    // Without a skin manager the card keeps the fill and border set in the constructor, and the
    // arrow and badge get no pictures.
    if (!CSkinManager::instance())
        return;
    const QColor border = ChatLook::publicColor(QStringLiteral("BorderColorBetweenControl"));
    m_card->setFill(QColor(0xff, 0xff, 0xff), 4, border);
    // A line above the footer, in the colour of the card's border.
    m_footer->setStyleSheet(border.isValid()
                                ? QStringLiteral("#richLinkFooter{border:none;border-top:1px solid %1;}")
                                      .arg(border.name())
                                : QString());
    const QString root = ChatLook::imageRoot() + QStringLiteral("/SessionView/");
    const QPixmap arrow(root + QStringLiteral("arrow_right.png"));
    m_arrow->setIcon(arrow);
    m_arrow->setIconSize(arrow.size());
    m_arrow->setFixedSize(arrow.size());
    m_arrow->setFlat(true);
    const QPixmap badge(root + QStringLiteral("new_richLink.png"));
    m_newBadge->setIcon(badge);
    m_newBadge->setIconSize(QSize(30, 30));
    m_newBadge->setFlat(true);
    m_newBadge->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
}

void CSessionRichLinkItem::setView(CSessionView* view)
{
    CSessionItem::setView(view);
    if (m_view)
        m_description->installEventFilter(this);
}

void CSessionRichLinkItem::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString CSessionRichLinkItem::title() const
{
    return m_title->fullText();
}

// The text is cut before it is escaped, so the limit counts the sender's own characters and the
// cut can't fall inside an entity such as &amp;.
void CSessionRichLinkItem::setDescription(const QString& text)
{
    if (!m_description)
        return;
    // The text comes from the sender: escape it before it joins the markup.
    m_description->setRichText(QStringLiteral("<p style='line-height:18px;'>") +
                               richLinkDescription(text).toHtmlEscaped() + QStringLiteral("</p>"));
}

QString CSessionRichLinkItem::description() const
{
    return m_description->text();
}

void CSessionRichLinkItem::setNewBadgeVisible(bool visible)
{
    m_newBadge->setVisible(visible);
    // The badge overlaps its siblings in the card, so it is brought to the front each time it is
    // shown.
    if (visible)
        m_newBadge->raise();
}

bool CSessionRichLinkItem::isNewBadgeVisible() const
{
    // isHidden() reflects the badge's own setting, whereas isVisible() would be false as long as
    // the card or its window is not on screen.
    return !m_newBadge->isHidden();
}

QWidget* CSessionRichLinkItem::card() const
{
    return m_card;
}

void CSessionRichLinkItem::onLinkClick(bool)
{
    if (m_view)
        emit m_view->itemClicked(m_id);
}

void CSessionRichLinkItem::onLinkClick(int button)
{
    if (button == Qt::LeftButton && m_view)
        emit m_view->itemClicked(m_id);
}

// Only the context menu of the description is taken here; clicks come through the labels' signals.
// Returning true stops the label from handling the event as well.
bool CSessionRichLinkItem::eventFilter(QObject* watched, QEvent* event)
{
    if (m_view && watched == m_description && event->type() == QEvent::ContextMenu) {
        m_view->setContextItem(this);
        emit m_view->itemContextMenu();
        return true;
    }
    return CSessionItem::eventFilter(watched, event);
}
