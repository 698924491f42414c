/*
 * Shows the quick-reply phrases as a pop-up list above a settings button and sizes the window to
 * its contents. Adding a phrase inserts a row and then calls fitToItems, which works out the size
 * from the row count and the widest text so far, kept in m_width. A click on a row arrives in
 * onClickItem as the row's id, which is the phrase itself. Both click slots are virtual and just
 * log here.
 */
#include "ui/chat/BaseQuickReplyWin.h"

#include "ui/chat/ChatLook.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>
#include <QDebug>

CBaseQuickReplyWin::CBaseQuickReplyWin(QWidget* parent, Qt::WindowFlags flags) : CFrame(parent, flags)
{
    setObjectName(QStringLiteral("CBaseQuickReplyWin"));
    // A pop-up with no title bar: it is called what it offers.
    setAccessibleName(QStringLiteral("快捷回复"));
    m_list = new CCommonList(this);
    m_list->setMinimumSize(50, 1);
    m_list->setMaximumWidth(MaxWidth);
    m_setButton = new CPushButton(QStringLiteral("快捷回复设置"), this);
    m_setButton->setObjectName(QStringLiteral("quickReplySetButton"));
    m_setButton->setMinimumWidth(90);
    m_setButton->setFixedHeight(25);
    auto* layout = new QVBoxLayout(this);
    // The window's 1 px border stays clear of the list and the button.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_list);
    layout->addWidget(m_setButton);
    setResizeDisabled(true);
    setMaximumWidth(MaxWidth);
    // 10 + 22 is below the starting width of 100, so the empty window is 100 x 27. The list must
    // exist by now, because the row count is read from it.
    fitToItems(10);
    connect(m_setButton, &QPushButton::clicked, this, &CBaseQuickReplyWin::onBtnSetQuick);
    connect(m_list, qOverload<const QString&>(&CCommonList::itemClicked), this, &CBaseQuickReplyWin::onClickItem);
}

void CBaseQuickReplyWin::loadSkin()
{
    CSkinManager* skin = CSkinManager::instance();
    if (!skin)
        return;
    skin->setGroup(QStringLiteral("public"));
    const QString border = skin->value(QStringLiteral("SubWindowBorderColor"), QStringLiteral("#ffc8c8c8"));
    skin->setGroup(QStringLiteral("CBaseQuickReplyWin"));
    const auto value = [skin](const char* key, const char* fallback) {
        const QString v = skin->value(QString::fromLatin1(key));
        return v.isEmpty() ? QString::fromLatin1(fallback) : v;
    };
    setStyleSheet(QStringLiteral("CBaseQuickReplyWin { background: %1; border: 1px solid %2; border-radius: 2px; }")
                      .arg(value("NorBkcolor", "#ffffffff"), border));
    m_setButton->setStyleSheet(
        QStringLiteral("QPushButton { font: 13px \"%1\"; color: %2; background: %3; border: none;"
                       " border-top: 1px solid %4; border-radius: 0px; }"
                       "QPushButton:hover { background: %5; }")
            .arg(ChatLook::fontFamily(), value("NorFontColor", "#ff292929"), value("NorBkcolor", "#ffffffff"),
                 value("SplitLineColor", "#ffe3e3e3"), value("ItemHotBkColor", "#ffeaedf2")));
    m_list->setStyleSheet(QStringLiteral("QListWidget { border: none; background: %1; }"
                                         "QListWidget::item:hover, QListWidget::item:selected { background: %2; }")
                              .arg(value("ItemNorBkColor", "#ffffffff"), value("ItemSelectBkColor", "#ffe2e2e2")));
}

// The id is the text, so a click hands over the phrase without a lookup; two equal phrases have
// equal ids.
void CBaseQuickReplyWin::addItem(int index, const QString& text)
{
    auto* row = new CLabelItem;
    row->setId(text);
    row->setText(text);
    row->setItemHeight(RowHeight);
    row->setFontColor(Qt::black);
    m_list->insertItem(index, row);
    // Runs after the insertion, so that the height includes the new row.
    fitToItems(QFontMetrics(row->font()).horizontalAdvance(text));
}

void CBaseQuickReplyWin::appendItem(const QString& text)
{
    addItem(rowCount(), text);
}

// Adds 22 px to the text and keeps the larger of that and the earlier width: a 200 px text gives
// 222, one of 78 px or less leaves 100. Three rows make 3 * 25 + 27 = 102 px; ten make 277, and
// from eleven on the height stays at 280.
void CBaseQuickReplyWin::fitToItems(int textWidth)
{
    // The cast passes std::min a temporary instead of a reference to the class constant, which
    // before C++17 would need a definition of its own.
    m_width = std::min(std::max(m_width, textWidth + 22), static_cast<int>(MaxWidth));
    const int height = std::min(RowHeight * rowCount() + ButtonHeight, static_cast<int>(MaxHeight));
    setFixedSize(m_width, height);
}

void CBaseQuickReplyWin::clearItems()
{
    m_list->clear();
    // Brings the height back to the button's 27 px; the width reached earlier is kept.
    fitToItems(0);
}

int CBaseQuickReplyWin::rowCount() const
{
    return m_list->count();
}

void CBaseQuickReplyWin::onBtnSetQuick()
{
    qDebug() << "onBtnSetQuick--";
}

void CBaseQuickReplyWin::onClickItem(const QString& text)
{
    qDebug() << "onClickItem--" << text;
}
