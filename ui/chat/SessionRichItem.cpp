/*
 * Builds a bubble row and keeps its state apart from its widgets. The setters record what they are
 * told and touch widgets only once these exist; makeParts builds them, replays the recorded
 * values, lets the subclass fill the bubble and then wires the events. Clicks, context menus, the
 * send-again button and the burn countdown are all reported through signals of the view, which
 * carry the row's id or rely on the view's context item. Without a view the row still displays but
 * reports nothing.
 */
#include "ui/chat/SessionRichItem.h"

#include "ui/chat/Bubble.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/ChatPanel.h"
#include "ui/chat/CountdownWidget.h"
#include "ui/chat/SessionTimeItem.h"
#include "ui/chat/SessionView.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/PushButton.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

CSessionRichItem::CSessionRichItem(int direction, QWidget* parent)
    : CSessionRichItem(direction, PartsNow, parent)
{
}

// With PartsNow the bubble exists when the constructor ends, so makeParts later returns at once
// and never calls fillParts. A subclass built this way has to fill the bubble itself.
CSessionRichItem::CSessionRichItem(int direction, PartsWhen when, QWidget* parent)
    : CSessionItem(parent)
    , m_direction(direction)
{
    m_type = ItemPlain;
    m_rich = true;
    boxLayout()->setContentsMargins(5, 5, 5, 5);
    if (when == PartsNow)
        buildParts();
}

void CSessionRichItem::makeParts()
{
    if (partsMade())
        return;
    // This sets m_bubble and so turns partsMade() true. The setters below then get past their
    // early returns, and a call to makeParts from within fillParts comes straight back instead of
    // recursing.
    buildParts();
    if (!m_senderName.isEmpty())
        setSenderName(m_senderName);
    if (!m_pendingStrip.isEmpty())
        setStripText(m_pendingStrip);
    // Null means no user was ever set; setHeadUser turns a null id into an empty one to keep the
    // two apart.
    if (!m_headUser.isNull())
        applyHead();
    // The content has to exist before wireParts, which asks watchedParts() for the widgets to
    // filter.
    fillParts();
    wireParts();
}

void CSessionRichItem::setVisible(bool visible)
{
    // Made before the row shows, so the parts show with it and the first
    // paint has them laid out.
    if (visible)
        makeParts();
    CSessionItem::setVisible(visible);
}

void CSessionRichItem::buildParts()
{
    QBoxLayout* row = boxLayout();
    buildHeadColumn();
    buildCentreColumn();
    buildStatusColumn();
    auto* headColumn = new QVBoxLayout;
    headColumn->setContentsMargins(0, 0, 0, 0);
    headColumn->addWidget(m_head);
    headColumn->addStretch();
    // The two directions mirror each other: the avatar sits at the outer edge, the status column
    // on the inner side of the bubble, and the stretch takes the remaining width.
    if (m_direction == BubbleRight) {
        row->addStretch();
        row->addLayout(m_status);
        row->addSpacing(5);
        row->addLayout(m_centre);
        row->addSpacing(5);
        row->addLayout(headColumn);
    } else {
        row->addLayout(headColumn);
        row->addSpacing(5);
        row->addLayout(m_centre);
        row->addSpacing(5);
        row->addLayout(m_status);
        row->addStretch();
    }
    loadSkin();
}

// Like the three getters after it, this is const to its callers yet may build the whole row. Code
// that only wants to know whether the parts exist should ask partsMade().
CBubble* CSessionRichItem::bubble() const
{
    const_cast<CSessionRichItem*>(this)->makeParts();
    return m_bubble;
}

CHeadWidget* CSessionRichItem::head() const
{
    const_cast<CSessionRichItem*>(this)->makeParts();
    return m_head;
}

QWidget* CSessionRichItem::nameRow() const
{
    const_cast<CSessionRichItem*>(this)->makeParts();
    return m_nameRow;
}

QWidget* CSessionRichItem::stripRow() const
{
    const_cast<CSessionRichItem*>(this)->makeParts();
    return m_stripRow;
}

void CSessionRichItem::setHeadUser(const QString& userId)
{
    m_headUser = userId.isNull() ? QStringLiteral("") : userId;
    if (partsMade())
        applyHead();
}

void CSessionRichItem::applyHead()
{
    m_head->setUserId(m_headUser);
    // The avatar registry gives the sender's picture now and every later
    // download of it; it also knows the default picture while none is there.
    if (CHeadWidgetManagerEx* heads = CHeadWidgetManagerEx::instanceEx()) {
        heads->setHead(m_head, m_headUser, 0);
        return;
    }
    // Without a registry (a view on its own) every row shows the default
    // avatar, masked and sized once for all rows.
    static const QImage fallback = [] {
        QImage picture(ChatLook::imageRoot() + QStringLiteral("/heads/user_blue.png"));
        if (picture.isNull())
            return picture;
        CHeadWidgetManagerEx::maskImage(picture, false);
        return picture.scaled(30, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }();
    m_head->setImage(fallback, QString());
}

void CSessionRichItem::buildHeadColumn()
{
    m_head = new CHeadWidget(this);
    m_head->setIconSize(QSize(30, 30));
}

// From top to bottom the column holds the name row, the bubble, the animated picture, a 5 pixel
// gap and the label strip. Only the bubble and the gap are made here; the others find their place
// by index when first needed.
void CSessionRichItem::buildCentreColumn()
{
    m_centre = new QVBoxLayout;
    m_centre->setContentsMargins(0, 0, 0, 0);
    m_centre->setSpacing(0);
    m_bubble = new CBubble(m_direction, this);
    m_centre->addWidget(m_bubble, 1, m_direction == BubbleRight ? Qt::AlignRight : Qt::AlignLeft);
    m_centre->addSpacing(5);
}

void CSessionRichItem::buildStatusColumn()
{
    m_status = new QVBoxLayout;
    m_status->setContentsMargins(0, 0, 0, 0);
    m_status->setSpacing(2);
    // Status widgets are inserted at index 0, ahead of this stretch, so they stay at the top of
    // the column and the newest one made stands highest.
    m_status->addStretch();
}

void CSessionRichItem::loadSkin()
{
    // The label is missing until the first strip text, so setStripText calls this again after
    // making it.
    if (m_stripLabel)
        ChatLook::setFont(m_stripLabel, 12, QColor(0xff, 0xff, 0xff));
}

void CSessionRichItem::setView(CSessionView* view)
{
    CSessionItem::setView(view);
    if (partsMade())
        wireParts();
}

// Runs from both setView and makeParts, whichever comes second having both a view and parts.
// Repeating it does no harm: Qt keeps an event filter once per object, and UniqueConnection
// refuses duplicate connections.
void CSessionRichItem::wireParts()
{
    if (!m_view)
        return;
    for (QWidget* part : watchedParts())
        if (part)
            part->installEventFilter(this);
    if (m_picture)
        m_picture->installEventFilter(this);
    connect(m_head, qOverload<const QString&>(&CHeadButton::headClicked), m_view, &CSessionView::headClicked,
            Qt::UniqueConnection);
    connect(m_head, qOverload<const QString&>(&CHeadButton::headDbClicked), this,
            &CSessionRichItem::onHeadDoubleClicked, Qt::UniqueConnection);
}

QList<QWidget*> CSessionRichItem::watchedParts() const
{
    return {};
}

QString CSessionRichItem::text() const
{
    return m_senderName;
}

void CSessionRichItem::setSendState(int state)
{
    m_sendState = state;
    // Sending and failed put widgets into the status column, which needs the parts. SendStateNone
    // only stops or hides what is already there, so a row not yet shown stays unbuilt.
    if (state != SendStateNone)
        makeParts();
    switch (state) {
    case SendStateNone:
        if (m_loading)
            m_loading->stop(true);
        if (m_errorButton)
            m_errorButton->hide();
        break;
    case SendStateSending:
        // The animation and the button below are each made once and then reused, so a message that
        // fails, is sent again and fails again still has one of each.
        if (!m_loading) {
            m_loading = new CGifControl(this);
            m_loading->setFileName(ChatLook::imageRoot() + QStringLiteral("/SessionView/loading.gif"));
            m_status->insertWidget(0, m_loading);
        }
        m_loading->start();
        if (m_errorButton)
            m_errorButton->hide();
        break;
    case SendStateFailed:
        if (m_loading)
            m_loading->stop(true);
        if (!m_errorButton) {
            const QString path = ChatLook::sendFailedImage();
            m_errorButton = new CPushButton(this);
            // Sends the message again, as a file row's 重发 does.
            m_errorButton->setAccessibleName(QStringLiteral("重发"));
            m_errorButton->setKeepClicks(true);
            const QPixmap picture(path);
            m_errorButton->setFixedSize(picture.size());
            m_errorButton->setIcon(picture);
            m_errorButton->setIconSize(picture.size());
            m_errorButton->setFlat(true);
            m_errorButton->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
            connect(m_errorButton, &QPushButton::clicked, this, &CSessionRichItem::onErrBtnClicked);
            m_status->insertWidget(0, m_errorButton);
        }
        m_errorButton->show();
        break;
    default:
        break;
    }
}

void CSessionRichItem::setSenderName(const QString& name)
{
    m_senderName = name;
    // The name is already kept, so makeParts can apply it later. An empty name makes no row, but
    // if a row exists it goes on to clear and hide it.
    if (!partsMade() || (!m_nameRow && name.isEmpty()))
        return;
    if (!m_nameRow) {
        m_nameRow = new QWidget(this);
        auto* row = new QHBoxLayout(m_nameRow);
        row->setContentsMargins(0, 0, 0, 2);
        m_nameLabel = new QLabel(m_nameRow);
        m_nameLabel->setTextFormat(Qt::PlainText);
        ChatLook::setFont(m_nameLabel, 12, QColor(0x88, 0x88, 0x88));
        if (m_direction == BubbleRight) {
            row->addStretch();
            row->addWidget(m_nameLabel);
            row->addSpacing(9);
        } else {
            row->addSpacing(9);
            row->addWidget(m_nameLabel);
            row->addStretch();
        }
        m_centre->insertWidget(0, m_nameRow);
    }
    m_nameLabel->setText(name);
    m_nameRow->setVisible(!name.isEmpty());
}

void CSessionRichItem::setStripText(const QString& text)
{
    m_pendingStrip = text;
    // Works as in setSenderName: the text waits for the parts, and an empty one never creates the
    // strip, only hides it.
    if (!partsMade() || (!m_stripRow && text.isEmpty()))
        return;
    if (!m_stripRow) {
        m_stripRow = new QWidget(this);
        auto* row = new QHBoxLayout(m_stripRow);
        row->setContentsMargins(0, 0, 0, 0);
        auto* strip = new CChatPanel(m_stripRow);
        strip->setFixedHeight(23);
        strip->setFill(QColor(0xce, 0xce, 0xce), 11);
        m_stripLabel = new QLabel(strip);
        m_stripLabel->setTextFormat(Qt::PlainText);
        strip->addSpacing(10);
        strip->addWidget(m_stripLabel);
        strip->addSpacing(10);
        if (m_direction == BubbleRight) {
            row->addStretch();
            row->addWidget(strip);
            row->addSpacing(9);
        } else {
            row->addSpacing(9);
            row->addWidget(strip);
            row->addStretch();
        }
        // Appended at the end, it lands below the gap that buildCentreColumn left under the
        // bubble.
        m_centre->addWidget(m_stripRow);
        loadSkin();
    }
    m_stripLabel->setText(text);
    m_stripRow->setVisible(!text.isEmpty());
}

// Before the parts exist the answer comes from the waiting text, afterwards from the label, so
// callers see the same text either way.
QString CSessionRichItem::stripText() const
{
    if (!partsMade())
        return m_pendingStrip.isNull() ? QString() : m_pendingStrip;
    return m_stripLabel ? m_stripLabel->text() : QString();
}

CGifControl* CSessionRichItem::pictureControl()
{
    makeParts();
    if (!m_picture) {
        m_picture = new CGifControl(this);
        m_picture->hide();
        // The bubble's index depends on the name row: it is 0 without one and 1 with one, so the
        // picture goes in at 1 or 2, directly below the bubble in both cases.
        const int at = m_centre->indexOf(m_bubble);
        m_centre->insertWidget(at + 1, m_picture, 1, m_direction == BubbleRight ? Qt::AlignRight : Qt::AlignLeft);
        // If the view comes later, wireParts installs this filter instead.
        if (m_view)
            m_picture->installEventFilter(this);
    }
    return m_picture;
}

void CSessionRichItem::ensureCountdown()
{
    if (m_countdown)
        return;
    // m_status is null until the parts are made, and the countdown is inserted into it below.
    makeParts();
    m_countdown = new CCountdownWidget(this);
    m_countdown->hide();
    m_countdown->setToolTip(tr("阅后即焚倒计时"));
    m_status->insertWidget(0, m_countdown);
    connect(m_countdown, &CCountdownWidget::timeOut, this, &CSessionRichItem::onBurnTimeOut);
}

void CSessionRichItem::startBurnCountdown()
{
    ensureCountdown();
    m_countdown->show();
    m_countdown->start(9);
}

// A left release is reported and then passed on, so the part under the pointer still handles it. A
// context menu event is consumed, which keeps that part from opening a menu of its own. The
// context item is set before the signal because the signal itself names no row.
bool CSessionRichItem::eventFilter(QObject* watched, QEvent* event)
{
    if (m_view) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            emit m_view->itemClicked(m_id);
        } else if (event->type() == QEvent::ContextMenu) {
            m_view->setContextItem(this);
            emit m_view->itemContextMenu();
            return true;
        }
    }
    return CSessionItem::eventFilter(watched, event);
}

// Only reports the click; the row stays in its failed state until setSendState is called.
void CSessionRichItem::onErrBtnClicked(bool)
{
    if (m_view)
        emit m_view->itemReset(m_id);
}

void CSessionRichItem::onHeadDoubleClicked(const QString&)
{
    if (m_view)
        emit m_view->headDoubleClicked(m_id);
}

void CSessionRichItem::onBurnTimeOut()
{
    if (!m_view)
        return;
    // The local copy keeps the steps after the signal independent of m_view, which a slot might
    // change.
    CSessionView* view = m_view;
    emit view->burnTimeOut(m_id);
    // Looked up after the signal, since a slot may already have taken the row out; a negative
    // index then ends the work here. Otherwise, for a message at row 5, a time line at row 4 goes
    // first and then the message.
    const int row = view->rowOfItem(this);
    if (row < 0)
        return;
    CSessionItem* above = view->itemAtRow(row - 1);
    if (above && qobject_cast<CSessionTimeItem*>(above))
        view->deleteItemWidget(above);
    // This row is still inside its own countdown's signal: the view frees it
    // later (deleteLater), never here.
    view->deleteItemWidget(this);
}
