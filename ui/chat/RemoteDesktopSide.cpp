/*
 * Builds a narrow column with a status text and three buttons, and switches it between no tab, a
 * waiting tab and a running one. The open flag guards the state: showing needs it unset, while
 * text and running changes need it set. The buttons only emit signals, apart from refuse and
 * cancel, which also close the tab.
 */
#include "ui/chat/RemoteDesktopSide.h"

#include "ui/kit/Label.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/StyleManager.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

CRemoteDesktopBar::CRemoteDesktopBar(QWidget* parent) : CRemoteDesktopSide(parent)
{
    setObjectName(QStringLiteral("remoteDesktopBar"));
    // A QWidget subclass needs this attribute to paint the background and border from its style
    // sheet.
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(200);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    auto* title = new CLabel(QStringLiteral("远程桌面"), this);
    title->setObjectName(QStringLiteral("remoteDesktopTitle"));
    {
        // Bold through the style manager the label measures with.
        CStyleManager look(title);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(13);
        look.setFontWeight(QFont::Bold);
        look.setTextColor(QColor(0x33, 0x33, 0x33));
    }
    m_text = new CLabel(this);
    m_text->setObjectName(QStringLiteral("remoteDesktopText"));
    m_text->setWordWrap(true);
    // The object name given here is what the style sheet below selects on, so the two must change
    // together.
    const auto button = [this](const QString& text, const char* name) {
        auto* made = new CPushButton(text, this);
        made->setObjectName(QLatin1String(name));
        made->setFixedSize(64, 26);
        made->setCursor(Qt::PointingHandCursor);
        return made;
    };
    m_accept = button(QStringLiteral("接受"), "remoteAccept");
    m_refuse = button(QStringLiteral("拒绝"), "remoteRefuse");
    m_cancel = button(QStringLiteral("断开"), "remoteCancel");
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(m_accept);
    buttons->addWidget(m_refuse);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    column->addWidget(title);
    column->addWidget(m_text);
    column->addLayout(buttons);
    column->addStretch();
    // Qt reads eight-digit colours with alpha first: #ff159deb is opaque, with red 15, green 9d
    // and blue eb.
    setStyleSheet(QStringLiteral(
        "#remoteDesktopBar { background: #ffffffff; border-left: 1px solid #ffe6e6e6; }"
        "#remoteDesktopText { font-family: \"Microsoft YaHei\"; font-size: 12px; color: #ff666666; }"
        "QPushButton { font-family: \"Microsoft YaHei\"; font-size: 12px; border-radius: 2px; }"
        "#remoteAccept { background: #ff159deb; color: #ffffffff; border: none; }"
        "#remoteRefuse, #remoteCancel { background: #ffffffff; color: #ff333333; border: 1px solid #ffc8c8c8; }"));

    // The window's handlers run first; then a refused or ended tab goes.
    connect(m_accept, &QPushButton::clicked, this, &CRemoteDesktopSide::acceptRemote);
    // The tab closes after the signal, so directly connected handlers still find it open. A
    // handler that closes it itself does no harm, as closing twice has the same effect as once.
    connect(m_refuse, &QPushButton::clicked, this, [this] {
        emit refuseRemote();
        closeRemoteDesktopTab();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        emit cancelRemote();
        closeRemoteDesktopTab();
    });
    hide();
}

int CRemoteDesktopBar::showRemoteDesktopTab(bool outgoing)
{
    // A second request is turned away here, leaving the text and buttons of the open tab
    // untouched.
    if (m_open)
        return -1;
    m_open = true;
    // Clears the status left by the previous tab, since closing does not.
    m_text->clear();
    m_accept->setVisible(!outgoing);
    m_refuse->setVisible(!outgoing);
    m_cancel->setVisible(outgoing);
    show();
    return 0;
}

void CRemoteDesktopBar::setRemoteDesktopText(const QString& text)
{
    if (m_open)
        m_text->setText(text);
}

void CRemoteDesktopBar::setRemoteDesktopActive(bool running)
{
    // Passing false changes nothing; the waiting buttons come back only through a new
    // showRemoteDesktopTab().
    if (!m_open || !running)
        return;
    m_accept->hide();
    m_refuse->hide();
    m_cancel->show();
}

void CRemoteDesktopBar::closeRemoteDesktopTab()
{
    // With the flag down, later text and running updates are ignored until a tab is opened again.
    m_open = false;
    hide();
}

QString CRemoteDesktopBar::text() const
{
    return m_text->text();
}
