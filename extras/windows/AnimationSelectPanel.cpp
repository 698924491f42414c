/*
 * Slides a list panel in and out over the right edge of its parent by animating its geometry.
 * trigger() starts either direction and flips the "isOpen" property at once; onFinish() then reads
 * that property to decide whether to hide the panel. While the panel is open, an application-wide
 * event filter watches mouse presses and calls trigger() to close it. The call chooser fills the
 * list with two rows and turns a row click into a signal, followed by the same trigger().
 */
#include "extras/windows/AnimationSelectPanel.h"

#include "ui/kit/CommonList.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPropertyAnimation>

namespace {

// Switches the shared skin manager to the main window's group and leaves it there, so later
// lookups elsewhere must set their own group. A missing manager or an unparsable colour gives the
// fallback.
QColor skinColor(const char* key, const QColor& fallback)
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return fallback;
    skins->setGroup(QStringLiteral("CBaseVZUMainWin"));
    const QColor color(skins->value(QString::fromLatin1(key)));
    return color.isValid() ? color : fallback;
}

} // namespace

CAnimationSelectPanel::CAnimationSelectPanel(QWidget* parent)
    : CVBoxLayout(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The left margin leaves room inside the translucent panel for the column's shadow, which
    // would otherwise be clipped.
    setContentsMargins(m_shadowWidth, 0, 0, 0);
    auto* column = new CVBoxLayout(this);
    {
        CStyleManager look(column);
        look.setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    }
    auto* shadow = new QGraphicsDropShadowEffect(column);
    shadow->setBlurRadius(m_shadowWidth);
    shadow->setColor(QColor(0, 0, 0, 160));
    shadow->setOffset(0, 0);
    column->setGraphicsEffect(shadow);
    addWidget(column);

    m_list = new CCommonList(column);
    m_list->setMouseTracking(true);
    CListWidget::setItemBkColor(m_list, skinColor("ChatListItemNorBkColor", QColor(QStringLiteral("#ffffffff"))));
    CListWidget::setItemHotBkColor(m_list, skinColor("ChatListItemHotBkColor", QColor(QStringLiteral("#ffe8eef4"))));
    CListWidget::setItemSelectBkColor(m_list, skinColor("ChatListItemHotBkColor", QColor(QStringLiteral("#ffe8eef4"))));
    CListWidget::setWidgetBkColor(m_list, skinColor("ChatListBkColor", QColor(QStringLiteral("#ffffffff"))));
    column->addWidget(m_list);

    connect(m_list, static_cast<void (QListWidget::*)(QListWidgetItem*)>(&QListWidget::itemEntered), this,
        &CAnimationSelectPanel::onItemEntered);
    connect(m_list, static_cast<void (CCommonList::*)(CCommonListItem*)>(&CCommonList::itemClicked), this,
        &CAnimationSelectPanel::onItemClicked);
    hide();
}

// The property is not set until the first trigger(), and an unset property reads as false, so a
// new panel counts as closed.
bool CAnimationSelectPanel::isOpen() const
{
    return property("isOpen").toBool();
}

// Toggles the panel. A call without a parent, or while a slide is still running, is dropped, so
// two animations never compete for the geometry.
void CAnimationSelectPanel::trigger()
{
    QWidget* host = parentWidget();
    if (!host || m_animation)
        return;
    m_animation = new QPropertyAnimation(this, "geometry", this);
    m_animation->setDuration(SlideMs);
    connect(m_animation, &QPropertyAnimation::finished, this, &CAnimationSelectPanel::onFinish);
    const bool open = isOpen();
    QRect end;
    if (open) {
        // Closing moves the panel just past the host's right edge, keeping its size.
        end = QRect(host->width(), 0, width(), height());
        qApp->removeEventFilter(this);
    } else {
        // Opening starts from outside the right edge and takes the host's height afresh, as it may
        // have changed since the last time.
        move(host->width(), 0);
        setFixedSize(PanelWidth, host->height());
        show();
        raise();
        // With a host 800 wide, the panel 180 and the shadow 8, the panel stops at x 628, so its
        // last 8 pixels lie beyond the host's edge.
        end = QRect(m_shadowWidth + host->width() - width(), 0, width(), height());
        qApp->installEventFilter(this);
    }
    m_animation->setStartValue(geometry());
    m_animation->setEndValue(end);
    // Flipped before the slide ends: from here isOpen() tells the target state, which onFinish()
    // and eventFilter() rely on.
    setProperty("isOpen", !open);
    m_animation->start();
}

void CAnimationSelectPanel::onFinish()
{
    if (m_animation) {
        // This slot runs from the animation's own signal, so the object is deleted later, not
        // here. Clearing the pointer lets trigger() work again.
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    if (!isOpen()) {
        hide();
        // The panel may have been closed by a press elsewhere, so the button's checked state is
        // brought back in line here.
        if (m_toolButton)
            m_toolButton->setChecked(false);
    }
}

// Clears the current row once the mouse enters a different one, so the old row does not stay
// highlighted beside the hovered one.
void CAnimationSelectPanel::onItemEntered(QListWidgetItem* row)
{
    QListWidgetItem* current = m_list->QListWidget::currentItem();
    if (current && current != row)
        m_list->setCurrentRow(-1);
}

// Does nothing by default. The constructor's connection still reaches a subclass's override,
// because the slot is virtual.
void CAnimationSelectPanel::onItemClicked(CCommonListItem*)
{
}

bool CAnimationSelectPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && isOpen()) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPos();
        const bool outside = !rect().contains(mapFromGlobal(global));
        const bool onToolButton = m_toolButton && watched == m_toolButton;
        const int shape = cursor().shape();
        // Relies on the order of Qt's cursor enum: the four resize shapes run from SizeVerCursor
        // (5) to SizeFDiagCursor (8).
        const bool resizing = shape >= Qt::SizeVerCursor && shape <= Qt::SizeFDiagCursor;
        if ((outside && !onToolButton) || resizing)
            trigger();
    }
    // The press is passed on, so the widget under the mouse still gets it as well.
    return CVBoxLayout::eventFilter(watched, event);
}

// ---- the call chooser -------------------------------------------------------------

CRTCSelectPanel::CRTCSelectPanel(QWidget* parent)
    : CAnimationSelectPanel(parent)
{
    auto* heading = new CLabelItem;
    heading->setText(QStringLiteral("电话"));
    heading->setItemFlags(Qt::NoItemFlags);
    heading->setItemHeight(40);
    heading->setFontSize(14);
    heading->setFontColor(QColor(Qt::black));
    heading->setBottomLine(true);
    list()->addItem(heading);

    const QString head = skinImageRoot() + QStringLiteral("/heads/user_blue.png");
    auto makeRow = [&](const QString& id, const QString& text) {
        auto* row = new CSimpleHeadItem;
        row->setId(id);
        row->setText(text);
        row->setItemHeight(40);
        list()->addItem(row);
        row->setTextFontSize(14);
        row->setTextColor(QColor(Qt::black));
        row->setHeadSize(30, 30);
        row->setHeadImage(head, true);
        return row;
    };
    m_voice = makeRow(QStringLiteral("voice"), QStringLiteral("语音通话"));
    m_video = makeRow(QStringLiteral("video"), QStringLiteral("视频通话"));
}

// Any row other than the voice row counts as video, so a further row needs its own branch here.
void CRTCSelectPanel::onItemClicked(CCommonListItem* row)
{
    if (row == m_voice)
        emit voiceCall();
    else
        emit videoCall();
    trigger();
}
