/*
 * Builds and styles the group card: an avatar area on top, and below it three captioned values and
 * a send button. The constructor creates all widgets, so the setters and loadSkin() can rely on
 * them. Values are elided on screen while tooltips and getters work from the whole text. A click
 * on the button goes through Clicked() and leaves as SendClicked(); the card itself sends nothing.
 */
#include "ui/contacts/GroupPreViewWin.h"
#include "ui/kit/KitFonts.h"

#include "foundation/Log.h"
#include "ui/contacts/CardParts.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/Label.h"
#include "ui/kit/ListHeadItem.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>


CGroupPreViewWin::CGroupPreViewWin(QWidget* parent)
    : CFrame(parent)
{
    setClosesOnEscape(true);
    QVBoxLayout* layout = CardParts::startColumn(this);

    m_top = new QWidget(this);
    auto* top = new QVBoxLayout(m_top);
    top->setContentsMargins(1, 1, 1, 1);
    top->setSpacing(0);
    top->addSpacing(60);
    m_avatar = CardParts::makeAvatar(m_top, 100);
    top->addWidget(m_avatar, 0, Qt::AlignHCenter);
    top->addSpacing(70);
    layout->addWidget(m_top);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(1, 1, 1, 1);
    body->setSpacing(0);
    body->addSpacing(20);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(5);
    // The order matters: row i of the grid pairs caption i with value i, and the values are
    // assigned to m_name, m_admins and m_members by index below. Reordering the captions means
    // changing those assignments too.
    const QStringList captions = {QStringLiteral("群组名称"), QStringLiteral("管理员"), QStringLiteral("群组成员")};
    QList<CLabel*> values;
    for (int i = 0; i < captions.size(); ++i) {
        auto* caption = new CLabel(captions.at(i), m_body);
        caption->setFixedWidth(50);
        caption->setAlignment(Qt::AlignRight | Qt::AlignJustify);
        m_captions.append(caption);
        auto* value = new CLabel(m_body);
        value->setMinimumWidth(140);
        value->setMaximumWidth(220);
        value->setElideMode(Qt::ElideRight);
        // Elided to the width the layout gives, again whenever it changes: a
        // text set while the card was still narrow shows whole once it fits.
        value->setElideToWidth(true);
        value->setAlignment(Qt::AlignJustify);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        grid->addWidget(caption, i, 0);
        grid->addWidget(value, i, 1);
        values.append(value);
    }
    m_name = values.at(0);
    m_admins = values.at(1);
    m_members = values.at(2);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addLayout(grid);
    row->addStretch();
    body->addLayout(row);
    body->addSpacing(20);
    m_sendBtn = CardParts::makeSendButton(m_body);
    body->addWidget(m_sendBtn, 0, Qt::AlignHCenter);
    body->addStretch();
    // Only the body has a stretch factor, so it takes the spare height and the avatar area keeps
    // to its own size.
    layout->addWidget(m_body, 1);

    // Goes through the virtual Clicked(), so an override in a derived card receives the click.
    connect(m_sendBtn, &QPushButton::clicked, this, [this] { Clicked(); });
}

void CGroupPreViewWin::setName(const QString& text)
{
    m_name->setText(text);
    // The label may show a shortened name; the tooltip is given the whole text.
    m_name->setToolTip(plainToolTip(text));
}

void CGroupPreViewWin::setAdmins(const QString& text)
{
    m_admins->setText(text);
    m_admins->setToolTip(plainToolTip(text));
}

void CGroupPreViewWin::setMembers(const QString& text)
{
    m_members->setText(text);
    m_members->setToolTip(plainToolTip(text));
}

QString CGroupPreViewWin::nameText() const
{
    // Returns the text as set, not the elided form on screen.
    return m_name->fullText();
}

QString CGroupPreViewWin::adminsText() const
{
    return m_admins->fullText();
}

QString CGroupPreViewWin::membersText() const
{
    return m_members->fullText();
}

void CGroupPreViewWin::setAvatarImage(const QString& path, bool masked)
{
    // A masked picture is drawn through the list heads' mask at the avatar's current size, so the
    // avatar must already have its size. An unmasked one is passed on by path alone.
    if (masked)
        m_avatar->setHead(path, QString::fromLatin1(CListHeadItem::kMaskPath), m_avatar->size());
    else
        m_avatar->setImagePath(path);
}

void CGroupPreViewWin::Clicked()
{
    writeDebugLog(QStringLiteral("--CGroupPreViewWin::Clicked()"));
    emit SendClicked();
}

// Background colours, fonts and the grey value text are applied even without a skin manager. The
// avatar and the button's look need one and are left alone otherwise.
void CGroupPreViewWin::loadSkin()
{
    CStyleManager(this).setBackgroundColor(QColor(QStringLiteral("#fff5f5f5")));
    CStyleManager(m_top).setBackgroundColor(QColor(QStringLiteral("#fff5f5f5")));
    CStyleManager(m_body).setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    CSkinManager* skins = CSkinManager::instance();
    // Puts the skin's group picture back each time, so a picture set earlier has to be set again
    // after a skin load.
    if (skins)
        setAvatarImage(skins->groupHeadPath(), true);
    for (CLabel* caption : m_captions) {
        QFont font(kitFontFamily());
        font.setPixelSize(12);
        font.setWeight(75);
        caption->setFont(font);
    }
    for (CLabel* value : {m_name, m_admins, m_members}) {
        QFont font(kitFontFamily());
        font.setPixelSize(12);
        value->setFont(font);
        // The palette is changed on a copy and set back, which leaves its other colours untouched.
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, Qt::gray);
        value->setPalette(palette);
    }
    if (!skins)
        return;
    // Selects the section that the value() and intValue() calls below read from, so it has to come
    // first. Each of those calls brings a default for a missing key.
    skins->setGroup(QStringLiteral("ButtonCommonAttribute"));
    CStyleManager button(m_sendBtn);
    button.setFontFamily(kitFontFamily());
    button.setFontSize(14);
    button.setTextColor(QColor(skins->value(QStringLiteral("NorTextColor_Confirm"), QStringLiteral("#ffffffff"))));
    button.setBackgroundColor(QColor(skins->value(QStringLiteral("NorBkcolor_Confirm"), QStringLiteral("#ff1eb1e9"))));
    button.setHoverBackgroundColor(
        QColor(skins->value(QStringLiteral("HotBkcolor_Confirm"), QStringLiteral("#ff1aa3d7"))));
    button.setRadius(skins->intValue(QStringLiteral("BorderRound"), 3));
    button.setBorderSize(0);
}
