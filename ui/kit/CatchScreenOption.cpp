/*
 * Builds a frameless pop-up around one check box, placed near the mouse pointer. The box's state
 * changes are passed on through the pop-up's own signal, and an event filter on the box closes the
 * pop-up when the box loses focus. Colours and indicator images come from loadSkin, which the
 * constructor does not call.
 */
#include "ui/kit/CatchScreenOption.h"

#include "ui/kit/KitIndicators.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>

CCatchScreenOption::CCatchScreenOption(QWidget* parent, bool on) : CFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    m_checkBox = new QCheckBox(this);
    m_checkBox->setChecked(on);
    m_checkBox->setText(tr("截图时隐藏会话窗口"));
    m_checkBox->installEventFilter(this);
    connect(m_checkBox, &QCheckBox::stateChanged, this, &CCatchScreenOption::onStateChanged);
    row->addWidget(m_checkBox);
    row->addStretch();
    setFixedSize(140, 25);
    setResizeDisabled(true);
    // Opens 15 pixels below the pointer: a pointer at (300, 200) puts the top left corner at (300,
    // 215).
    move(QCursor::pos() + QPoint(0, 15));
}

void CCatchScreenOption::onStateChanged(int state)
{
    emit stateChanged(state);
}

bool CCatchScreenOption::eventFilter(QObject* watched, QEvent* event)
{
    // Closing also deletes the pop-up, because of WA_DeleteOnClose. Returning true keeps the event
    // from the check box.
    if (watched->inherits("QCheckBox") && event->type() == QEvent::FocusOut) {
        close();
        return true;
    }
    return CFrame::eventFilter(watched, event);
}

void CCatchScreenOption::loadSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    // Without a skin manager the pop-up keeps its unstyled look.
    if (!skins) {
        return;
    }
    skins->setGroup(QStringLiteral("public"));
    const QString border = skins->value(QStringLiteral("SubWindowBorderColor"));
    CStyleManager& own = styleManager();
    own.setBorderSize(1);
    own.setRadius(2);
    own.setBackgroundColor(QColor(0xff, 0xff, 0xff));
    own.setBorderColor(QColor(border));
    CStyleManager box(m_checkBox);
    box.setTextColor(QColor(0x8b, 0x8b, 0x8b));
    box.setFontFamily(QStringLiteral("Microsoft YaHei"));
    const QString root = skins->imageDir();
    setIndicatorImages(box, root + QStringLiteral("/sessionWin/checkbox_select.png"),
                       root + QStringLiteral("/sessionWin/checkbox_nor.png"), QString(), QString());
}
