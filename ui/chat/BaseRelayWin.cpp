/*
 * Builds the window in which a target is picked from a list, with a search bar and a close button
 * above it. Typing, a click on a row and a click on the close button go to virtual slots; here
 * closing closes the window and the others just log, so searching and choosing are left to a
 * subclass. loadSkin sets the style sheets and also fills the row colour that rowColor() hands to
 * whoever creates the rows.
 */
#include "ui/chat/BaseRelayWin.h"

#include "ui/kit/ControlNames.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QDebug>
#include <QVBoxLayout>

CBaseRelayWin::CBaseRelayWin(QWidget* parent, Qt::WindowFlags flags) : CFrame(parent, flags)
{
    setObjectName(QStringLiteral("CBaseRelayWin"));
    setWindowTitle(QStringLiteral("转发"));
    setFixedSize(WinWidth, WinHeight);
    setResizeDisabled(true);
    // A modal picker: Escape leaves it as its close button does.
    setClosesOnEscape(true);

    auto* inner = new CVBoxLayout(this);
    inner->setObjectName(QStringLiteral("relayInner"));
    m_searchRow = new CHBoxLayout(inner);
    m_searchRow->setFixedHeight(50);
    m_searchBar = new CSearchBar(m_searchRow);
    m_searchBar->setFixedWidth(270);
    m_closeButton = new CPushButton(m_searchRow);
    m_closeButton->setObjectName(QStringLiteral("relayCloseButton"));
    m_closeButton->setFixedSize(12, 12);
    m_closeButton->setAccessibleName(ControlNames::close());
    m_closeButton->setCursor(Qt::PointingHandCursor);
    // The fixed parts take 10 + 270 + 10 + 12 = 302 of the 315 px, so a wider search bar soon
    // pushes the close button out of the row.
    m_searchRow->addSpacing(10);
    m_searchRow->addWidget(m_searchBar);
    m_searchRow->addSpacing(10);
    m_searchRow->addWidget(m_closeButton);
    m_searchRow->addStretch();

    auto* listBox = new CVBoxLayout(inner);
    // Keeps the list 1 px off the left, right and bottom edges; the top needs no gap, as the
    // search row is there.
    listBox->setContentsMargins(1, 0, 1, 1);
    m_targetList = new CCommonList(listBox);
    listBox->addWidget(m_targetList);
    inner->addWidget(m_searchRow);
    // The stretch gives the list the height left by the 50 px search row.
    inner->addWidget(listBox, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(inner);

    // onBtnClose is virtual, so the call from the lambda reaches an override.
    connect(m_closeButton, &QPushButton::clicked, this, [this] { onBtnClose(); });
    connect(m_searchBar, &CEditBox::textChanged, this, &CBaseRelayWin::onSearchKeyChanged);
    // Connects the id form of the signal; a subclass that wants the item pointer has to connect
    // the other overload itself.
    connect(m_targetList, qOverload<const QString&>(&CCommonList::itemClicked), this,
            qOverload<const QString&>(&CBaseRelayWin::onClickItem));
    setRoundMask(true);
    initShadow(inner);
}

void CBaseRelayWin::loadSkin()
{
    CSkinManager* skin = CSkinManager::instance();
    if (!skin)
        return;
    // The border comes from the shared group and is read before the switch to this window's own
    // group, since value() reads the group set last.
    skin->setGroup(QStringLiteral("public"));
    const QString border = skin->value(QStringLiteral("SubWindowBorderColor"), QStringLiteral("#ffc8c8c8"));
    skin->setGroup(QStringLiteral("CBaseRelayWin"));
    const auto value = [skin](const char* key, const char* fallback) {
        const QString v = skin->value(QString::fromLatin1(key));
        return v.isEmpty() ? QString::fromLatin1(fallback) : v;
    };
    // The first arg() call fills %1 and %2; the second then fills the lowest number left, %3, with
    // the corner radius.
    setStyleSheet(QStringLiteral("CBaseRelayWin { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(value("NorBkcolor", "#ffffffff"), border)
                      .arg(skin->winBorderRound()));
    m_searchBar->setStyleSheet(QStringLiteral("background: #ffffffff;"));
    m_closeButton->setStyleSheet(QStringLiteral("QPushButton { border: none; border-image: url(%1); }")
                                     .arg(skin->imageDir() + QStringLiteral("/SessionView/new_msg_close.png")));
    // Rows paint their own normal colour (rowColor), so that a section
    // header can have another.
    m_rowColor = QColor(value("ItemNorBkColor", "#ffffffff"));
    m_targetList->setStyleSheet(QStringLiteral("QListWidget { border: none; background: %1; }"
                                               "QListWidget::item:hover { background: %2; }"
                                               "QListWidget::item:selected { background: %3; }")
                                    .arg(value("ListBKColor", "#ffffffff"), value("ItemHotBkColor", "#ffeaedf2"),
                                         value("ItemSelectBkColor", "#ffe2e2e2")));
}

QString CBaseRelayWin::searchText() const
{
    return m_searchBar->text();
}

void CBaseRelayWin::onBtnClose()
{
    // close() hides the window; Qt deletes it as well just when WA_DeleteOnClose is set.
    close();
}

void CBaseRelayWin::onSearchKeyChanged(const QString& text)
{
    // Logs the length of the text, not what was typed.
    qDebug() << "relay search" << text.size();
}

void CBaseRelayWin::onClickItem(CCommonListItem*)
{
    qDebug() << "relay click";
}

void CBaseRelayWin::onClickItem(const QString&)
{
    qDebug() << "relay click";
}
