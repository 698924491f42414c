#include "ui/kit/MessageBox.h"
#include "ui/kit/KitFonts.h"

#include "foundation/gui/ImageHelpers.h"
#include "foundation/gui/WindowHelpers.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QApplication>
#include <QBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {

// The window a box belongs to: the one given, else the one in use. A box
// with a window stays in front of it; one without could fall behind. A box
// in use gives its own window: a box is gone once read, and would take
// another box it owned with it.
QWidget* ownerOf(QWidget* parent)
{
    if (parent)
        return parent;
    // A box over another box belongs to that box's owner; a window already
    // closed (it goes away with its box) owns nothing.
    QWidget* active = QApplication::activeWindow();
    while (active && (qobject_cast<CMessageBox*>(active) || !active->isVisible()))
        active = active->parentWidget() ? active->parentWidget()->window() : nullptr;
    return active && active->windowType() != Qt::Popup ? active : nullptr;
}

} // namespace

CMessageBox::CMessageBox(QWidget* parent, Qt::WindowFlags flags) : CFrame(parent, flags)
{
    setResizeDisabled(true);
    setWindowIcon(readIconFile(QStringLiteral("://Image/public/logo_desk.ico")));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new CVBoxLayout(this);
    outer->addWidget(body);

    auto* titleRow = new CHBoxLayout(body);
    titleRow->addSpacing(10);
    m_titleLabel = new CLabel(titleRow);
    m_titleLabel->setOpenExternalLinks(false);
    {
        CStyleManager look(m_titleLabel);
        look.setTextColor(QColor(QStringLiteral("#ff4c4c4c")));
        look.setFontSize(12);
        look.setFontFamily(kitFontFamily());
    }
    titleRow->addWidget(m_titleLabel);
    titleRow->addStretch();
    auto* bar = static_cast<CCustomTitleBar*>(createTitleBar());
    bar->setFixedWidth(40);
    setTitleBar(bar);
    bar->setMaxBtnVisible(false);
    bar->setMinBtnVisible(false);
    titleRow->addWidget(bar);
    body->addWidget(titleRow);
    body->addStretch(1);

    auto* textRow = new CHBoxLayout(body);
    textRow->addStretch(1);
    m_textLabel = new CLabel(textRow);
    m_textLabel->setWordWrap(true);
    m_textLabel->adjustSize();
    m_textLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    {
        CStyleManager look(m_textLabel);
        // Text colours are written without alpha, so this reads as black.
        look.setTextColor(QColor(QStringLiteral("#00000000")));
        look.setFontSize(16);
        look.setFontFamily(kitFontFamily());
    }
    textRow->addWidget(m_textLabel);
    textRow->addStretch(1);
    body->addWidget(textRow, 1);
    body->addStretch(1);

    auto* buttonRow = new CHBoxLayout(body);
    buttonRow->addStretch();
    buttonRow->setSpacing(15);
    m_okBtn = new QPushButton(QStringLiteral("确定"), buttonRow);
    m_okBtn->setFixedSize(100, 40);
    m_cancelBtn = new QPushButton(QStringLiteral("取消"), buttonRow);
    m_cancelBtn->setFixedSize(100, 40);
    buttonRow->addWidget(m_okBtn);
    buttonRow->addWidget(m_cancelBtn);
    buttonRow->addStretch();
    connect(m_okBtn, &QPushButton::clicked, this, &CMessageBox::onOkClick);
    connect(m_cancelBtn, &QPushButton::clicked, this, &CMessageBox::onCancelClick);
    body->addWidget(buttonRow);
    body->addSpacing(20);
    body->addStretch();

    setRoundMask(true);
    initShadow(body);
}

void CMessageBox::loadSkin()
{
    // The box's own frame first: it holds without a skin file too.
    CStyleManager::setBorderSize(1);
    CStyleManager::setRadius(3);
    CSkinManager* skins = CSkinManager::instance();
    if (!skins) {
        return;
    }
    skins->setGroup(QStringLiteral("public"));
    CStyleManager::setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    CStyleManager::setBorderColor(QColor(skins->value(QStringLiteral("SubWindowBorderColor"), QString())));

    skins->setGroup(QStringLiteral("ButtonCommonAttribute"));
    CStyleManager look;
    const std::pair<QPushButton*, QString> buttons[] = {{m_okBtn, QStringLiteral("_Confirm")},
                                                        {m_cancelBtn, QStringLiteral("_Cancel")}};
    for (const auto& entry : buttons) {
        QPushButton* button = entry.first;
        const QString& suffix = entry.second;
        const auto color = [&](const QString& key) { return QColor(skins->value(key + suffix, QString())); };
        look.attach(button);
        look.setFontSize(16);
        look.setRadius(2);
        look.setFontFamily(kitFontFamily());
        look.setBackgroundColor(color(QStringLiteral("NorBkcolor")));
        look.setHoverBackgroundColor(color(QStringLiteral("HotBkcolor")));
        look.setPressedBackgroundColor(color(QStringLiteral("PressDownbkcolor")));
        look.setTextColor(color(QStringLiteral("NorTextColor")));
        look.setBorderSize(skins->intValue(QStringLiteral("BorderSize") + suffix, 0));
        look.setBorderColor(color(QStringLiteral("BorderColor")));
    }
}

void CMessageBox::keyPressEvent(QKeyEvent* event)
{
    // As a dialog: Enter presses the button holding the keyboard, else OK;
    // Escape answers no.
    const int key = event->key();
    if (event->modifiers() & ~Qt::KeypadModifier) {
        CFrame::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Escape) {
        event->accept();
        onCancelClick();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        if (focusWidget() == m_cancelBtn && m_cancelBtn->isVisible())
            onCancelClick();
        else if (m_okBtn->isVisible())
            onOkClick();
        return;
    }
    CFrame::keyPressEvent(event);
}

void CMessageBox::onOkClick(bool)
{
    emit okClick();
    m_result = true;
    close();
}

void CMessageBox::onCancelClick(bool)
{
    emit cancelClick();
    m_result = false;
    close();
}

void CMessageBox::prepare(const QString& title, const QString& text, bool normalWindow, bool showCancel,
                          bool showOk, const QString& okText, const QString& cancelText)
{
    adjustSize();
    m_textLabel->setText(text);
    m_titleLabel->setText(title);
    setWindowTitle(title);
    m_okBtn->setVisible(showOk);
    if (!okText.isEmpty()) {
        m_okBtn->setText(okText);
    }
    m_cancelBtn->setVisible(showCancel);
    if (!cancelText.isEmpty()) {
        m_cancelBtn->setText(cancelText);
    }
    setMinimumSize(500, 250);
    m_textLabel->setMinimumWidth(450);
    if (!normalWindow) {
        setWindowFlags(windowFlags() | Qt::Popup);
    }
}

bool CMessageBox::showMessage(const QString& title, const QString& text, QWidget* parent, bool normalWindow,
                              bool showCancel, bool showOk, const QString& okText, const QString& cancelText)
{
    // On the heap and guarded: the parent may be deleted while the box runs
    // (the window closes on a server notice), and it takes the box with it.
    QPointer<CMessageBox> box = new CMessageBox(ownerOf(parent));
    box->prepare(title, text, normalWindow, showCancel, showOk, okText, cancelText);
    centerWindow(box, box->parentWidget());
    box->exec();
    if (!box) {
        return false;
    }
    const bool answer = box->result();
    delete box.data();
    return answer;
}

CMessageBox* CMessageBox::showNotice(const QString& title, const QString& text, QWidget* parent)
{
    // A window of its own (the frame's flags), deleted with its parent.
    auto* box = new CMessageBox(ownerOf(parent));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->prepare(title, text, true, false, true, QString(), QString());
    centerWindow(box, box->parentWidget());
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}
