#include "ui/shell/SearchResultsPanel.h"

#include "ui/kit/CommonList.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/ListWidget.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>

namespace
{
constexpr int kPanelWidth = 270;
constexpr int kColumnWidth = 254;

QColor skinColour(CSkinManager* skins, const QString& key)
{
    const QString text = skins->value(key);
    return text.isEmpty() ? QColor() : QColor(text);
}
} // namespace

CSearchResultsPanel::CSearchResultsPanel(QWidget* parent) : CVBoxLayout(parent)
{
    setObjectName(QStringLiteral("searchResultsPanel"));
    setAttribute(Qt::WA_TranslucentBackground);

    m_column = new CVBoxLayout;
    m_column->setObjectName(QStringLiteral("searchResultsColumn"));
    m_column->setFixedWidth(kColumnWidth);
    {
        CStyleManager style(m_column);
        style.setBackgroundColor(QColor(0xea, 0xed, 0xf1));
    }
    auto* shadow = new QGraphicsDropShadowEffect(m_column);
    shadow->setBlurRadius(8);
    shadow->setColor(QColor(0, 0, 0, 160));
    shadow->setOffset(0, 0);
    m_column->setGraphicsEffect(shadow);
    addWidget(m_column, 0, Qt::AlignLeft);

    m_list = new CCommonList;
    m_list->setObjectName(QStringLiteral("searchResultList"));
    m_list->hide();
    m_list->setCheckDoubleClick(true);

    m_stateBox = new CVBoxLayout;
    m_stateBox->hide();
    m_loading = new CGifControl(m_stateBox);
    m_loading->setFileName(skinImageRoot() + QStringLiteral("/public/gif/loading.gif"));
    m_loading->hide();
    m_label = new QLabel(m_stateBox);
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    m_label->setFont(font);
    m_stateBox->addSpacing(50);
    m_stateBox->addWidget(m_loading, 0, Qt::AlignHCenter);
    m_stateBox->addSpacing(5);
    m_stateBox->addWidget(m_label, 0, Qt::AlignHCenter);
    m_stateBox->addStretch();

    m_column->addWidget(m_list, 1);
    m_column->addWidget(m_stateBox, 1);

    connect(m_list, qOverload<const QString&, const QVariant&>(&CCommonList::itemClicked), this,
            &CSearchResultsPanel::itemClicked);
    connect(m_list, qOverload<const QString&, const QVariant&>(&CCommonList::itemDoubleClicked), this,
            &CSearchResultsPanel::itemDoubleClicked);
    connect(m_list, &CCommonList::itemContextMenu, this, &CSearchResultsPanel::itemContextMenu);
}

QWidget* CSearchResultsPanel::stateBox() const
{
    return m_stateBox;
}

void CSearchResultsPanel::setState(int state)
{
    m_list->clear();
    auto parts = [this](bool list, bool box, bool loading, bool panel) {
        m_list->setVisible(list);
        m_stateBox->setVisible(box);
        if (loading)
            m_loading->start();
        else
            m_loading->stop(true);
        setVisible(panel);
    };
    switch (state) {
    case Results:
        parts(true, false, false, true);
        break;
    case NoResult:
        m_label->setText(QStringLiteral("无搜索结果"));
        parts(false, true, false, true);
        break;
    case Searching:
        m_label->setText(QStringLiteral("正在搜索..."));
        parts(false, true, true, true);
        break;
    case Closed:
        parts(false, false, false, false);
        break;
    default:
        break;
    }
    if (isVisibleTo(parentWidget()) || isVisible())
        place();
    else
        m_list->clear();
}

void CSearchResultsPanel::place()
{
    raise();
    const int height = parentWidget() ? parentWidget()->height() - 1 : this->height();
    setGeometry(1, 0, kPanelWidth, height);
}

void CSearchResultsPanel::applySkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    skins->setGroup(QStringLiteral("CBaseVZUMainWin"));
    const QColor normal = skinColour(skins, QStringLiteral("ChatListItemNorBkColor"));
    const QColor hot = skinColour(skins, QStringLiteral("ChatListItemHotBkColor"));
    const QColor selected = skinColour(skins, QStringLiteral("ChatListItemSelectBkColor"));
    const QColor background = skinColour(skins, QStringLiteral("ChatListBkColor"));
    if (normal.isValid())
        CListWidget::setItemBkColor(m_list, normal);
    if (hot.isValid())
        CListWidget::setItemHotBkColor(m_list, hot);
    if (selected.isValid())
        CListWidget::setItemSelectBkColor(m_list, selected);
    if (background.isValid())
        CListWidget::setWidgetBkColor(m_list, background);
    if (m_list->parentWidget() && normal.isValid()) {
        CStyleManager style(m_list->parentWidget());
        style.setBackgroundColor(normal);
    }
}
