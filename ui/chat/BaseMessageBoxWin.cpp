/*
 * Stacks a heading, a list and a bottom row with one button into a fixed-width pop-up and keeps
 * its height in step with the list. The list reports its item count to onItemCount, which sets the
 * window size, while clicks on rows and on the button arrive at virtual slots that a subclass can
 * override. Colours and fonts are applied in loadSkin, which needs the widgets the constructor
 * makes. The heading text doubles as the window's accessible name, so setTitleCount changes both
 * together.
 */
#include "ui/chat/BaseMessageBoxWin.h"

#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QDebug>
#include <QVBoxLayout>

CBaseMessageBoxWin::CBaseMessageBoxWin(QWidget* parent, Qt::WindowFlags flags) : CFrame(parent, flags)
{
    setObjectName(QStringLiteral("CBaseMessageBoxWin"));
    setAccessibleName(QStringLiteral("新消息"));
    auto* column = new CVBoxLayout(this);
    column->setObjectName(QStringLiteral("msgBoxColumn"));

    auto* titleRow = new CHBoxLayout(column);
    // 228 is WinWidth (230) less the 1 px margin that the outer layout below leaves on each side.
    titleRow->setFixedSize(228, 30);
    m_title = new CLabelEx(0);
    m_title->setParent(titleRow);
    m_title->setObjectName(QStringLiteral("msgBoxTitle"));
    titleRow->addSpacing(10);
    titleRow->addWidget(m_title);

    m_list = new CCommonList(column);
    m_list->setObjectName(QStringLiteral("msgBoxList"));

    auto* bottomRow = new CHBoxLayout(column);
    bottomRow->setFixedHeight(40);
    m_ignoreButton = new CPushButton(QStringLiteral("忽略全部"), bottomRow);
    m_ignoreButton->setObjectName(QStringLiteral("msgBoxIgnore"));
    m_ignoreButton->setFixedSize(55, 20);
    m_ignoreButton->setCursor(Qt::PointingHandCursor);
    bottomRow->addSpacing(10);
    bottomRow->addWidget(m_ignoreButton);
    bottomRow->addStretch();

    column->addWidget(titleRow);
    // The rows above and below have fixed heights, so the stretch of 1 gives the list whatever
    // height is left.
    column->addWidget(m_list, 1);
    column->addWidget(bottomRow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(column);

    connect(m_list, &CCommonList::sigItemCountChanged, this, &CBaseMessageBoxWin::onItemCount);
    // itemClicked and onClickItem each have two overloads, so qOverload has to name the pair. The
    // slots are virtual, and a connection made here still reaches a subclass's override.
    connect(m_list, qOverload<const QString&>(&CCommonList::itemClicked), this,
            qOverload<const QString&>(&CBaseMessageBoxWin::onClickItem));
    connect(m_list, qOverload<CCommonListItem*>(&CCommonList::itemClicked), this,
            qOverload<CCommonListItem*>(&CBaseMessageBoxWin::onClickItem));
    connect(m_ignoreButton, &QPushButton::clicked, this, &CBaseMessageBoxWin::onBtnIgnore);

    // Neither dragged nor resized.
    setDragRect(QRect());
    setResizeDisabled(true);
    setFixedSize(WinWidth, 100);
    setRoundMask(true);
}

void CBaseMessageBoxWin::setTitleCount(int total)
{
    m_title->setText(QStringLiteral("新消息（%1）").arg(total));
    // The pop-up has no title bar: its heading is what it is called.
    setAccessibleName(m_title->text());
}

QString CBaseMessageBoxWin::titleText() const
{
    return m_title->text();
}

void CBaseMessageBoxWin::onItemCount(int count)
{
    // ChromeHeight equals the 30 px title row, the 40 px bottom row and the two 1 px margins.
    // Three rows give 3 * 60 + 72 = 252 px; an empty list leaves 72 px.
    setFixedSize(WinWidth, count * RowHeight + ChromeHeight);
}

void CBaseMessageBoxWin::onClickItem(const QString&) {}

void CBaseMessageBoxWin::onClickItem(CCommonListItem*) {}

void CBaseMessageBoxWin::onBtnIgnore()
{
    qDebug() << "onBtnIgnore() ";
}

void CBaseMessageBoxWin::loadSkin()
{
    CSkinManager* skin = CSkinManager::instance();
    // Selects the group before each read, because the group is state kept in the shared skin
    // manager and the calls below use two different ones. The fallback serves when there is no
    // manager or the value is empty.
    const auto value = [skin](const char* group, const char* key, const char* fallback) {
        if (!skin)
            return QString::fromLatin1(fallback);
        skin->setGroup(QString::fromLatin1(group));
        const QString v = skin->value(QString::fromLatin1(key));
        return v.isEmpty() ? QString::fromLatin1(fallback) : v;
    };
    const QString border = value("public", "SubWindowBorderColor", "#ffc8c8c8");
    const QString background = value("CBaseMessageBoxWin", "NorBkcolor", "#ffffffff");
    // The frame's own look goes through its style manager: the rounded mask
    // reads the radius from there and would otherwise write over a sheet
    // set by hand at the first paint.
    CStyleManager::setBorderSize(1);
    CStyleManager::setRadius(2);
    CStyleManager::setBackgroundColor(QColor(background));
    CStyleManager::setBorderColor(QColor(border));
    {
        // Through the label's own style manager, which it measures its text
        // with: a sheet set by hand would draw bold what is measured plain.
        CStyleManager title(m_title);
        title.setFontFamily(QStringLiteral("Microsoft YaHei"));
        title.setFontSize(12);
        title.setFontWeight(QFont::Bold);
        title.setTextColor(QColor(value("CBaseMessageBoxWin", "MsgFontColor", "#ff333333")));
        title.setBackgroundColor(Qt::transparent);
    }
    // The button is filled with the window's own background and has no border, so it reads as
    // coloured text.
    m_ignoreButton->setStyleSheet(QStringLiteral("QPushButton { font-family: \"Microsoft YaHei\"; font-size: 12px;"
                                                 " color: %1; background: %2; border-radius: 0px; border: 0px;"
                                                 " padding: 0px; }")
                                      .arg(value("CBaseMessageBoxWin", "BtnFontColor", "#ff159deb"), background));
    // The selected rule follows the hover rule with equal weight, so a selected row keeps its own
    // colour under the mouse.
    m_list->setStyleSheet(QStringLiteral("QListWidget { border: none; background: %1; }"
                                         "QListWidget::item { background: %1; }"
                                         "QListWidget::item:hover { background: %2; }"
                                         "QListWidget::item:selected { background: %3; }")
                              .arg(background, value("CBaseMessageBoxWin", "ItemHotBkColor", "#ffeaedf2"),
                                   value("CBaseMessageBoxWin", "ItemSelectBkColor", "#ffe2e2e2")));
}
