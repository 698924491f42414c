#include "ui/chat/NewMsgPreviewWin.h"
#include "foundation/StringUtil.h"

#include "foundation/gui/WindowHelpers.h"
#include "model/DataList.h"
#include "model/Session.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/chat/FaceManager.h"
#include "ui/chat/MsgShowWin.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/MsgPreViewItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include <algorithm>


namespace {
// Between a pop-up moved sideways and the edge of the screen it was kept on.
constexpr int kScreenEdgeGap = 8;
} // namespace

QPoint newMsgPreviewPosition(const QRect& icon, const QSize& size, const QRect& area)
{
    int x = icon.x() + icon.width() / 2 - size.width() / 2;
    int y = icon.y() - size.height();
    if (area.isValid()) {
        // A panel at the top of the screen: the pop-up hangs below the icon.
        if (y < area.top())
            y = icon.y() + icon.height();
        x = std::max(area.left() + kScreenEdgeGap,
            std::min(x, area.right() + 1 - kScreenEdgeGap - size.width()));
        y = std::max(area.top(), y);
    }
    return {x, y};
}

CNewMsgPreviewWin::CNewMsgPreviewWin(QWidget* parent, Qt::WindowFlags flags)
    : CBaseMessageBoxWin(parent, flags | Qt::ToolTip | Qt::FramelessWindowHint | Qt::CustomizeWindowHint),
      CUIObservable(true)
{
    m_closeTimer = new QTimer(this);
    connect(m_closeTimer, &QTimer::timeout, this, &CNewMsgPreviewWin::onTimeOut);
}

CNewMsgPreviewWin::~CNewMsgPreviewWin() = default;

void CNewMsgPreviewWin::show()
{
    QWidget::show();
    m_closeTimer->start(CheckIntervalMs);
}

CMsgPreViewItem* CNewMsgPreviewWin::updateSessionItem(const CSession* session, CMsgPreViewItem* row)
{
    IWindowControls& controls = windowControls();
    const int total = controls.chat().unreadTotal();
    if (total == 0) {
        close();
        return nullptr;
    }
    setTitleCount(total);
    if (session) {
        const QString id = q(session->id);
        if (!row)
            row = qobject_cast<CMsgPreViewItem*>(list()->itemById(id));
        if (!row) {
            row = new CMsgPreViewItem;
            row->setId(id);
            row->setProperty("belong", q(sessionTypeName(session->belong)));
            list()->addItem(row);
            row->setAvatar(id, session->belong);
        }
        row->setText(q(session->name));
        QString description = q(session->desc);
        // One line that ends before the unread badge: cut with "…" while
        // still plain text (a face cut in half shows as its letters).
        CLabelEx* sub = row->subLabel();
        sub->setMaximumWidth(DescriptionWidth);
        // A face shows as a picture about one letter wide, not as its key.
        QString measured = description;
        measured.replace(QRegularExpression(QStringLiteral("\\[[^\\[\\]]{1,8}\\]")), QStringLiteral("口"));
        if (sub->labelFontMetrics().horizontalAdvance(measured) > DescriptionWidth)
            description = sub->labelFontMetrics().elidedText(description, Qt::ElideRight, DescriptionWidth);
        // The description is a peer's text: escaped before it becomes HTML.
        if (CFaceManager* faces = CFaceManager::instance())
            faces->faceTextToHtml(description, 16, 16, true);
        else
            CFaceManager::escapeHtml(description);
        row->setSubText(description);
        row->setUnreadCount(session->unread);
        placeAboveTray();
        return row;
    }
    list()->clear();
    EntityList<CSession> sessions;
    controls.chat().getSessions(sessions);
    for (const auto& entry : sessions) {
        if (entry && entry->unread > 0 && entry->disturb)
            updateSessionItem(entry.get());
    }
    if (list()->count() == 0)
        close();
    return nullptr;
}

void CNewMsgPreviewWin::placeAboveTray()
{
    const QRect icon = m_host.trayGeometry ? m_host.trayGeometry() : QRect();
    if (icon.isEmpty())
        return;
    QRect area;
    if (m_host.screenArea) {
        area = m_host.screenArea(icon.center());
    } else if (QScreen* screen = QGuiApplication::screenAt(icon.center())) {
        area = screen->availableGeometry();
    } else if (QScreen* primary = QGuiApplication::primaryScreen()) {
        area = primary->availableGeometry();
    }
    move(newMsgPreviewPosition(icon, size(), area));
}

void CNewMsgPreviewWin::onTimeOut()
{
    const bool overTray = m_host.mouseOverTray && m_host.mouseOverTray();
    const QPoint cursor = m_host.cursorPos ? m_host.cursorPos() : QCursor::pos();
    if (overTray || isPointInWidget(this, cursor))
        return;
    close();
}

void CNewMsgPreviewWin::onClickItem(const QString& id)
{
    CSession session;
    if (!windowControls().chat().getSession(id.toStdWString(), session))
        return;
    CMsgShowWinManager* manager = CMsgShowWinManager::instance();
    QWidget* window = manager ? manager->findWin(id) : nullptr;
    const bool split = m_host.isSplitScreen && m_host.isSplitScreen(session.belong);
    if (m_host.showSession)
        m_host.showSession(session, split);
    if (!window && manager)
        window = manager->findWin(id);
    if (split && window && m_host.centerOnMain)
        m_host.centerOnMain(window);
    close();
}

void CNewMsgPreviewWin::onBtnIgnore()
{
    IWindowControls& controls = windowControls();
    EntityList<CSession> sessions;
    controls.chat().getSessions(sessions);
    for (const auto& entry : sessions) {
        if (entry && entry->unread != 0)
            controls.chat().setUnread(entry->id, 0);
    }
    close();
}

void CNewMsgPreviewWin::notify(int module, int subCode, const std::wstring&, const std::wstring&,
                               CDataBase* payload)
{
    if ((module != UiNotifyModule::SessionAdded && module != UiNotifyModule::SessionsChanged)
        || subCode != UiNotifyResult::Succeeded)
        return;
    auto* session = uiPayload<CSession>(module, subCode, payload);
    if (!session) {
        // The whole list changed.
        if (module == UiNotifyModule::SessionsChanged)
            updateSessionItem(nullptr);
        return;
    }
    if (CMsgPreViewItem* row = updateSessionItem(session)) {
        row->setUnreadCount(session->unread);
        list()->moveItemToTop(row);
    }
}
