/*
 * Shows the link that asks for older messages, a spinner while they load, or an empty row. The
 * state is set from outside; a click only passes to the view's seeMore signal and changes nothing
 * here.
 */
#include "ui/chat/SessionSeeMoreItem.h"

#include "ui/chat/ChatLook.h"
#include "ui/chat/SessionView.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/Label.h"

CSessionSeeMoreItem::CSessionSeeMoreItem(QWidget* parent, int state)
    : CSessionItem(parent)
{
    m_type = ItemTip;
    setFixedHeight(25);
    addStretch();
    auto* inner = new CHBoxLayout(this);
    m_link = new CLabel(inner);
    m_link->setOpenExternalLinks(false);
    m_link->setText(tr("查看更多消息"));
    m_link->setCursor(Qt::PointingHandCursor);
    ChatLook::setFont(m_link, 14, QColor(0x07, 0x49, 0xd1));
    m_spinner = new CGifControl(inner);
    m_spinner->setFileName(ChatLook::imageRoot() + QStringLiteral("/SessionView/loading.gif"));
    m_spinner->stop(true);
    inner->addWidget(m_link);
    inner->addWidget(m_spinner);
    addWidget(inner);
    addStretch();
    // Comes last because setState uses both the link and the spinner.
    setState(state);
}

// An unknown value leaves the widgets as they are but is still stored.
void CSessionSeeMoreItem::setState(int state)
{
    switch (state) {
    case SeeMoreLink:
        m_spinner->stop(true);
        m_link->show();
        break;
    case SeeMoreNothing:
        m_link->hide();
        m_spinner->stop(true);
        break;
    case SeeMoreLoading:
        m_link->hide();
        m_spinner->start();
        break;
    default:
        break;
    }
    m_state = state;
}

// The height is the 25 fixed in the constructor; only the width follows the content.
QSize CSessionSeeMoreItem::sizeHint() const
{
    // Measured while it showed nothing (as every view starts), the row was
    // lower than the link shown later, which then reached into the day line
    // below it.
    return QSize(CSessionItem::sizeHint().width(), minimumHeight());
}

void CSessionSeeMoreItem::setView(CSessionView* view)
{
    CSessionItem::setView(view);
    // UniqueConnection keeps one click from asking twice if the same view is set again.
    if (view)
        connect(m_link, qOverload<int>(&CLabel::clicked), view, &CSessionView::seeMore, Qt::UniqueConnection);
}
