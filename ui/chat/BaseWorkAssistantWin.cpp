/*
 * Lays out a window with a centred title above a message view and takes its background from the
 * skin. The constructor builds everything and connects the view's signals to handlers that just
 * write the name of the call to the log. loadSkin styles widgets made there, so it can run only
 * after construction.
 */
#include "ui/chat/BaseWorkAssistantWin.h"

#include "foundation/Log.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/SessionView.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QVBoxLayout>

CBaseWorkAssistantWin::CBaseWorkAssistantWin(QWidget* parent, Qt::WindowFlags flags) : CMsgShowWin(parent, flags)
{
    setObjectName(QStringLiteral("CBaseWorkAssistantWin"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_topBar = new CHBoxLayout(this);
    m_topBar->setObjectName(QStringLiteral("topBar"));
    m_topBar->setFixedHeight(47);
    m_topBar->addStretch(1);
    m_titleLabel = new CLabel(m_topBar);
    m_titleLabel->setText(QStringLiteral("通知公告"));
    ChatLook::setFont(m_titleLabel, 14, QColor(0x29, 0x29, 0x29));
    m_topBar->addWidget(m_titleLabel, 0, Qt::AlignCenter);
    m_topBar->addStretch(1);
    QWidget* bar = createTitleBar();
    bar->setFixedWidth(100);
    // A hidden widget takes no room in the row, so the two stretches centre the title exactly.
    // Shown, its 100 pixels would push the title 50 to the left.
    bar->hide();
    m_topBar->addWidget(bar);
    setTitleBar(bar);
    layout->addWidget(m_topBar);

    m_content = new CVBoxLayout(this);
    m_content->setObjectName(QStringLiteral("contenLayout"));
    m_view = new CSessionView;
    m_content->addWidget(m_view, 1);
    layout->addWidget(m_content, 1);
    layout->addSpacing(3);
    setSessionView(m_view);
    setStyleSheet(QStringLiteral("CBaseWorkAssistantWin { background: #ffffffff; }"));

    connect(m_view, &CSessionView::seeMore, this, &CBaseWorkAssistantWin::onSeeMore);
    connect(m_view, &CSessionView::itemClicked, this, &CBaseWorkAssistantWin::onItemClicked);
    connect(m_view, &CSessionView::itemContextMenu, this, &CBaseWorkAssistantWin::onItemContextMenu);
}

void CBaseWorkAssistantWin::loadSkin()
{
    CSkinManager* skin = CSkinManager::instance();
    // Without a skin manager the view and the top bar get no style sheet here, not even the
    // fallback colour.
    if (!skin)
        return;
    // Selects the group before the lookup. It is the chat window's group, so both windows share
    // one list background.
    skin->setGroup(QStringLiteral("CBaseSessionWin"));
    QString background = skin->value(QStringLiteral("ListViewBkColor"));
    // A skin without this entry gets a light grey. The colour is written alpha first: ff is
    // opaque, then f5 for each of red, green and blue.
    if (background.isEmpty())
        background = QStringLiteral("#fff5f5f5");
    m_view->setStyleSheet(QStringLiteral("QListWidget { background: %1; border: none; }").arg(background));
    m_topBar->setStyleSheet(QStringLiteral("#topBar { background: %1; }").arg(background));
}

void CBaseWorkAssistantWin::setTitleText(const QString& text)
{
    m_titleLabel->setText(text);
}

// The base only notes what the view asked for (never a notice's id or text).
void CBaseWorkAssistantWin::onSeeMore()
{
    writeLogQ(QStringLiteral("work assistant"), QStringLiteral("onSeeMore"));
}

void CBaseWorkAssistantWin::onItemClicked(const QString&)
{
    writeLogQ(QStringLiteral("work assistant"), QStringLiteral("onItemClicked"));
}

void CBaseWorkAssistantWin::onItemContextMenu()
{
    writeLogQ(QStringLiteral("work assistant"), QStringLiteral("onItemContextMenu"));
}
