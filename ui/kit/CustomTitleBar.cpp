/*
 * Makes the buttons of a window's title bar on request and carries out their clicks on the window
 * the bar sits in. The create functions share makeButton, keep the pointer and connect the click;
 * a button that was not asked for stays null and is skipped elsewhere. Minimising and maximising
 * work only in a CFrame, closing and pinning in any window. Pinning spans several calls: onSetTop
 * swaps the window flags, keeps the old ones and watches the window, and eventFilter undoes the
 * pin when the window closes.
 */
#include "ui/kit/CustomTitleBar.h"

#include "ui/kit/Frame.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"

#include <QCloseEvent>
#include <QLabel>
#include <QToolButton>

// The bar stretches to the window's width and keeps its height. Mouse tracking delivers move
// events even with no button pressed.
CCustomTitleBar::CCustomTitleBar(QWidget* parent) : CWidget(parent)
{
    setObjectName(QStringLiteral("CustomTitleBar"));
    setMouseTracking(true);
    CStyleManager::attach(this);
    setBorderSize(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_savedFlags = windowFlags();
}

QString CCustomTitleBar::imagePath(const QString& suffix)
{
    return skinImageRoot() + suffix;
}

// The three picture arguments are paths below the skin's image root, each starting with a slash.
// The button comes back unconnected; the create functions connect its click.
QToolButton* CCustomTitleBar::makeButton(QWidget* parent, const QString& name, const QString& normal,
                                         const QString& hover, const QString& pressed, const QString& toolTip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    // Window controls are for the pointer: a key meant for the window's
    // content (Space in a list) never lands on minimise or close.
    button->setFocusPolicy(Qt::NoFocus);
    CStyleManager look(button);
    look.setBackgroundImage(imagePath(normal), true, true, QSize());
    look.setHoverBackgroundImage(imagePath(hover));
    look.setPressedBackgroundImage(imagePath(pressed));
    button->setToolTip(toolTip);
    // A picture-only button: its tip is what it is called.
    button->setAccessibleName(toolTip);
    return button;
}

// Call it after the buttons are created: missing ones are skipped, and the create functions set
// the plain picture themselves. Only the normal picture is swapped, for example
// btn_top_right_max.png for btn_top_right_max_w.png; the hover and pressed ones stay.
void CCustomTitleBar::setLightGlyphs(bool on)
{
    m_lightGlyphs = on;
    // These bases must match the picture files and the create functions letter for letter, colse
    // and mix included.
    const std::pair<QToolButton*, const char*> buttons[] = {
        {m_closeBtn, "/public/btn_top_right_colse"}, {m_maxBtn, "/public/btn_top_right_max"},
        {m_minBtn, "/public/btn_top_right_mix"}, {m_restoreBtn, "/public/btn_top_right_lmax"}};
    for (const auto& [button, base] : buttons) {
        if (button) {
            const QString name = QLatin1String(base) + (on ? QStringLiteral("_w.png") : QStringLiteral(".png"));
            CStyleManager(button).setBackgroundImage(imagePath(name), true, true, QSize());
        }
    }
}

QToolButton* CCustomTitleBar::createCloseBtn(QWidget* parent)
{
    m_closeBtn = makeButton(parent, QStringLiteral("closeBtn"), QStringLiteral("/public/btn_top_right_colse.png"),
                            QStringLiteral("/public/btn_top_right_colse_hover.png"),
                            QStringLiteral("/public/btn_top_right_colse_hover.png"), tr("关闭"));
    connect(m_closeBtn, &QToolButton::clicked, this, &CCustomTitleBar::onClosed);
    return m_closeBtn;
}

QToolButton* CCustomTitleBar::createMaxBtn(QWidget* parent)
{
    m_maxBtn = makeButton(parent, QStringLiteral("maxBtn"), QStringLiteral("/public/btn_top_right_max.png"),
                          QStringLiteral("/public/btn_top_right_max_hover_2.png"),
                          QStringLiteral("/public/btn_top_right_max_hover_2.png"), tr("最大化"));
    connect(m_maxBtn, &QToolButton::clicked, this, &CCustomTitleBar::showMaxRestore);
    return m_maxBtn;
}

QToolButton* CCustomTitleBar::createMinBtn(QWidget* parent)
{
    m_minBtn = makeButton(parent, QStringLiteral("minBtn"), QStringLiteral("/public/btn_top_right_mix.png"),
                          QStringLiteral("/public/btn_top_right_mix_hover_2.png"),
                          QStringLiteral("/public/btn_top_right_mix_hover_2.png"), tr("最小化"));
    connect(m_minBtn, &QToolButton::clicked, this, &CCustomTitleBar::showSmall);
    return m_minBtn;
}

// Restore and maximise are separate buttons that end in the same slot, so the direction is left to
// the frame.
QToolButton* CCustomTitleBar::createRestoreBtn(QWidget* parent)
{
    m_restoreBtn = makeButton(parent, QStringLiteral("restoreBtn"), QStringLiteral("/public/btn_top_right_lmax.png"),
                              QStringLiteral("/public/btn_top_right_maxl_hover.png"),
                              QStringLiteral("/public/btn_top_right_maxl_focus.png"), tr("还原"));
    connect(m_restoreBtn, &QToolButton::clicked, this, &CCustomTitleBar::showMaxRestore);
    return m_restoreBtn;
}

QToolButton* CCustomTitleBar::createSetTopBtn(QWidget* parent)
{
    m_setTopBtn = makeButton(parent, QStringLiteral("setTopBtn"), QStringLiteral("/public/btn_setTop_n.png"),
                             QStringLiteral("/public/btn_setTop_h.png"), QStringLiteral("/public/btn_setTop_p.png"),
                             tr("置顶"));
    connect(m_setTopBtn, &QToolButton::clicked, this, &CCustomTitleBar::onSetTop);
    return m_setTopBtn;
}

// The label is made without a parent, so the caller has to place it in a layout or give it a
// parent that will delete it.
QLabel* CCustomTitleBar::createTitleLabel()
{
    m_titleLabel = new QLabel(QStringLiteral("this is my titile"));
    // Windows put names from other users here: never read them as markup.
    m_titleLabel->setTextFormat(Qt::PlainText);
    return m_titleLabel;
}

void CCustomTitleBar::setMaxBtnVisible(bool visible)
{
    if (m_maxBtn) {
        m_maxBtn->setVisible(visible);
        m_maxBtn->setEnabled(false);
    }
}

// The wish is not remembered: called before createMinBtn it has no effect on the button made
// later.
void CCustomTitleBar::setMinBtnVisible(bool visible)
{
    if (m_minBtn) {
        m_minBtn->setVisible(visible);
    }
}

void CCustomTitleBar::setTopBtnVisible(bool visible)
{
    if (m_setTopBtn) {
        m_setTopBtn->setVisible(visible);
    }
}

void CCustomTitleBar::showSmall()
{
    // The class is tested by name along the inheritance chain, so windows derived from CFrame
    // count as well; in any other window the click does nothing.
    QWidget* top = window();
    if (top && top->inherits("CFrame")) {
        top->showMinimized();
    }
}

void CCustomTitleBar::showMaxRestore()
{
    if (auto* frame = qobject_cast<CFrame*>(window())) {
        frame->showMaxRestore();
    }
}

void CCustomTitleBar::onClosed()
{
    if (QWidget* top = window()) {
        // close() sends the window a close event, so the window can still refuse to close.
        top->close();
    }
}

// Turns the pin on or off, depending on m_pinned, which flips only at the end. Qt hides a window
// whose flags are changed with setWindowFlags, so both branches have to call show() afterwards.
void CCustomTitleBar::onSetTop()
{
    QWidget* top = window();
    if (!top) {
        return;
    }
    QString image;
    if (!m_pinned) {
        top->hide();
        // Taken before the hint is added; saved later, the flags would contain it and unpinning
        // would leave the window on top.
        m_savedFlags = top->windowFlags();
        top->setWindowFlags(m_savedFlags | Qt::WindowStaysOnTopHint);
        top->show();
        image = QStringLiteral("/public/btn_setTop_p.png");
        if (m_setTopBtn) {
            m_setTopBtn->setToolTip(tr("取消置顶"));
            m_setTopBtn->setAccessibleName(m_setTopBtn->toolTip());
        }
        // The window is watched only while pinned. The other branch removes the filter first,
        // before it hides and shows the window.
        top->installEventFilter(this);
    } else {
        top->removeEventFilter(this);
        top->hide();
        top->setWindowFlags(m_savedFlags);
        top->show();
        image = QStringLiteral("/public/btn_setTop_n.png");
        if (m_setTopBtn) {
            m_setTopBtn->setToolTip(tr("置顶"));
            m_setTopBtn->setAccessibleName(m_setTopBtn->toolTip());
        }
    }
    if (m_setTopBtn) {
        CStyleManager look(m_setTopBtn);
        look.setBackgroundImage(imagePath(image));
    }
    m_pinned = !m_pinned;
}

// Sees the close event before the window does. onSetTop clears m_pinned and removes this filter,
// and the event then goes on to the base class, so unpinning does not itself stop the close.
bool CCustomTitleBar::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pinned && watched == window() && event->type() == QEvent::Close) {
        // A pinned window that closes is unpinned, so it comes back unpinned.
        onSetTop();
    }
    return CWidget::eventFilter(watched, event);
}

void CCustomTitleBar::showEvent(QShowEvent* event)
{
    // The flag is set before the call, so a show event caused from within onFirstShow does not run
    // it again. Later shows, such as those after a change of pin, skip it too.
    if (!m_firstShown) {
        m_firstShown = true;
        onFirstShow();
    }
    CWidget::showEvent(event);
}
