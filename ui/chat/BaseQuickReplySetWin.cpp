/*
 * Builds and colours the dialog in which the quick-reply phrases are edited. The constructor
 * creates the widget tree once, names its parts and connects the edit and the two buttons to
 * slots; the save and cancel slots are virtual, so a subclass gives them their effect. loadSkin
 * then colours the parts through one style sheet on the inner box. Its selectors use the object
 * names set in the constructor, so names and selectors must change together.
 */
#include "ui/chat/BaseQuickReplySetWin.h"

#include "ui/chat/ChatLook.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

CBaseQuickReplySetWin::CBaseQuickReplySetWin(QWidget* parent, Qt::WindowFlags flags) : CFrame(parent, flags)
{
    setObjectName(QStringLiteral("CBaseQuickReplySetWin"));
    setWindowTitle(QStringLiteral("设置快捷回复"));
    setResizeDisabled(true);
    setFixedSize(450, 265);
    setDragRect(QRect(0, 0, 450, 35));

    // The box is used as a widget: it sits in the outer layout, carries the style sheet and is
    // what initShadow gets.
    auto* inner = new CVBoxLayout(this);
    inner->setObjectName(QStringLiteral("quickReplySetInner"));
    m_inner = inner;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(inner);

    auto* titleBar = new CCustomTitleBar(inner);
    titleBar->setFixedHeight(37);
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addSpacing(20);
    auto* title = new CLabel(titleBar);
    title->setObjectName(QStringLiteral("quickReplySetTitle"));
    title->setText(QStringLiteral("设置快捷回复"));
    titleRow->addWidget(title, 0, Qt::AlignVCenter);
    titleRow->addStretch();
    // A null result is allowed for: the title row then has no close button.
    if (QWidget* close = titleBar->createCloseBtn(titleBar))
        titleRow->addWidget(close, 0, Qt::AlignVCenter);
    titleRow->addSpacing(10 + borderWidth());
    inner->addWidget(titleBar);

    m_separator = new QWidget(inner);
    m_separator->setObjectName(QStringLiteral("quickReplySetSeparator"));
    m_separator->setFixedSize(408, 1);
    inner->addWidget(m_separator, 0, Qt::AlignHCenter);
    inner->addSpacing(13);
    auto* editBox = new CHBoxLayout(inner);
    editBox->setObjectName(QStringLiteral("quickReplyEditBox"));
    // The box is 8 px wider and 2 px taller than the edit, which leaves room for the 1 px border
    // that loadSkin draws around it.
    editBox->setFixedSize(408, 167);
    editBox->addSpacing(5);
    m_edit = new QTextEdit(editBox);
    m_edit->setObjectName(QStringLiteral("quickReplyEdit"));
    // Formatting in pasted text is dropped, so the phrases stay plain text.
    m_edit->setAcceptRichText(false);
    m_edit->setFixedSize(400, 165);
    editBox->addWidget(m_edit);
    m_editBox = editBox;
    inner->addWidget(editBox, 0, Qt::AlignHCenter);
    inner->addSpacing(10);
    auto* buttons = new CHBoxLayout(inner);
    buttons->addSpacing(20);
    m_saveButton = new CPushButton(QStringLiteral("保存"), buttons);
    m_saveButton->setFixedSize(60, 25);
    buttons->addWidget(m_saveButton);
    buttons->addSpacing(5);
    m_cancelButton = new CPushButton(QStringLiteral("取消"), buttons);
    m_cancelButton->setFixedSize(60, 25);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    inner->addWidget(buttons);
    inner->addStretch();

    connect(m_edit, &QTextEdit::textChanged, this, &CBaseQuickReplySetWin::onTedText);
    connect(m_saveButton, &QPushButton::clicked, this, &CBaseQuickReplySetWin::onBtnSave);
    connect(m_cancelButton, &QPushButton::clicked, this, &CBaseQuickReplySetWin::onBtnCancel);
    initShadow(inner);
}

void CBaseQuickReplySetWin::loadSkin()
{
    CSkinManager* skin = CSkinManager::instance();
    if (!skin)
        return;
    // setGroup selects the section that the next value() calls read, so the shared border colour
    // has to be fetched before the group changes below.
    skin->setGroup(QStringLiteral("public"));
    const QString border = skin->value(QStringLiteral("SubWindowBorderColor"), QStringLiteral("#ffc8c8c8"));
    // The quick-reply pop-up reads this group too, so editing its keys in a skin can change both
    // windows.
    skin->setGroup(QStringLiteral("CBaseQuickReplyWin"));
    // An empty value also gets the fallback; otherwise the sheet would hold a rule without a
    // colour.
    const auto value = [skin](const char* key, const char* fallback) {
        const QString v = skin->value(QString::fromLatin1(key));
        return v.isEmpty() ? QString::fromLatin1(fallback) : v;
    };
    const QString font = ChatLook::fontFamily();
    // %1, the window background, is also the edit's border and the button text. The arguments are
    // filled in by position, so a new colour needs a new number and a place at the matching
    // position.
    m_inner->setStyleSheet(
        QStringLiteral("#quickReplySetInner { background: %1; border: 1px solid %2; border-radius: 2px; }"
                       "#quickReplySetTitle { font: 13px \"%3\"; color: %4; }"
                       "#quickReplySetSeparator { background: %5; }"
                       "#quickReplyEditBox { border: 1px solid %6; border-radius: 2px; }"
                       "#quickReplyEdit { font: 13px \"%3\"; border: 1px solid %1; border-radius: 2px; }"
                       "QPushButton { font: 13px \"%3\"; color: %1; background: %7; border: none; border-radius: 3px; }"
                       "QPushButton:hover { background: %8; }"
                       "QPushButton:pressed { background: %7; }")
            .arg(value("WinBkColor", "#ffffffff"), border, font, value("BarLabelFontColor", "#ff292929"),
                 value("ComboboxColor", "#ffe3e3e3"), value("TextEditColor", "#ffd3d3d3"),
                 value("BtnBkColor", "#ff159deb"), value("BtnHotBkColor", "#ff1aabe2")));
}
