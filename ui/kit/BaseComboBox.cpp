/*
 * A drop-down built from a label, an arrow and a popup window that holds the list. m_current
 * records the choice, and makeCurrent sets the shown text along with it. A left press on the box
 * opens the popup; a click on a row comes back from the list through oncurrenIndex, which makes
 * the row current, emits both sets of signals and closes the popup. Code that sets the choice goes
 * through setCurrentItem, which emits sigcurrenIndex but not sigSelIndex, so a listener can tell a
 * picked row from one set by code.
 */
#include "ui/kit/BaseComboBox.h"

#include "ui/kit/ComboBoxItem.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"
#include "ui/kit/Widget.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

CBaseComboBox::CBaseComboBox(QWidget* parent, Qt::WindowFlags flags) : CFrame(parent, flags)
{
    // With a parent it is an ordinary child widget, not a frameless window.
    if (parent) {
        setWindowFlags(flags);
    }
    m_leftSpace = new CWidget(this);
    m_leftSpace->setFixedWidth(10);
    m_textLabel = new CLabelEx(0);
    m_arrow = new CPushButton(this);
    m_arrow->setFixedSize(11, 7);
    // Opens the list.
    m_arrow->setAccessibleName(tr("展开"));
    m_arrowBox = new CVBoxLayout(this);
    m_arrowBox->setFixedSize(40, 30);
    m_arrowBox->addStretch();
    m_arrowBox->addWidget(m_arrow, 0, Qt::AlignHCenter);
    m_arrowBox->addStretch();
    m_popup = new CWidget(this);
    m_popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    m_popup->setObjectName(QStringLiteral("m_cfListWidget"));
    m_popup->hide();
    m_popup->installEventFilter(this);
    m_list = new CCommonList(m_popup);

    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(1, 1, 1, 1);
    main->setSpacing(0);
    main->addWidget(m_leftSpace);
    main->addWidget(m_textLabel, 1);
    main->addWidget(m_arrowBox, 0, Qt::AlignRight);
    setFixedHeight(30);
    setResizeDisabled(true);
    auto* popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(1, 0, 1, 1);
    popupLayout->setSpacing(0);
    popupLayout->addWidget(m_list);
    connect(m_list, qOverload<CCommonListItem*>(&CCommonList::itemClicked), this, &CBaseComboBox::oncurrenIndex);
    loadSkin();
}

void CBaseComboBox::loadSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins || !m_list) {
        return;
    }
    CStyleManager& own = styleManager();
    // A class name set on the style manager picks its own colour group; without one the group
    // CBaseComboBox is read.
    const QString cls = own.className().isEmpty() ? QStringLiteral("CBaseComboBox") : own.className();
    skins->setGroup(cls);
    const auto colour = [skins](const char* key) { return QColor(skins->value(QLatin1String(key))); };
    own.setBackgroundColor(colour("NorBkcolor"));
    own.setBorderSize(1);
    own.setBorderColor(colour("BorderColor"));
    own.setHoverBorderSize(1);
    own.setHoverBorderColor(colour("BorderHoverColor"));
    {
        CStyleManager text(m_textLabel);
        text.setFontFamily(QStringLiteral("Microsoft YaHei"));
        text.setFontSize(12);
        text.setTextColor(colour("FontColor"));
    }
    CStyleManager(m_arrow).setBackgroundImage(skins->imageDir() + QStringLiteral("/public/arrow_down.png"), false,
                                              false, QSize(0, 0));
    m_arrow->setCursor(Qt::ArrowCursor);
    {
        CStyleManager box(m_arrowBox);
        box.setBorderSizes(CBorderSize(1, 0, 0, 0));
        box.setBorderColor(colour("BorderColor"));
        box.setHoverBorderSizes(CBorderSize(1, 0, 0, 0));
        box.setHoverBorderColor(colour("BorderHoverColor"));
    }
    {
        CStyleManager popup(m_popup);
        popup.setBorderSize(1);
        popup.setBorderColor(colour("BorderColor"));
    }
    CListWidget::setWidgetBkColor(m_list, colour("NorBkcolor"));
    CListWidget::setItemBkColor(m_list, colour("NorBkcolor"));
    CListWidget::setItemSelectBkColor(m_list, colour("ListItemHotBkColor"));
    CListWidget::setItemHotBkColor(m_list, colour("ListItemHotBkColor"));
}

void CBaseComboBox::addItem(const QString& text, const QVariant& userData)
{
    insertItem(m_list->count(), text, userData);
}

void CBaseComboBox::insertItem(int index, const QString& text, const QVariant& userData)
{
    auto* row = new CComboBoxItem;
    row->setIndent(m_itemIndent);
    row->setText(text);
    // The id repeats the text because makeCurrent and the text signals read the id, so both have
    // to be set together.
    row->setId(text);
    row->setProperty("userData", userData);
    m_list->insertItem(index, row);
    // Each inserted row becomes current at once and is signalled: adding "A" and then "B" to an
    // empty box leaves index 1 current. A caller that wants another row chosen sets it after
    // filling the box.
    setCurrentItem(row);
}

int CBaseComboBox::count() const
{
    return m_list->count();
}

int CBaseComboBox::currentIndex() const
{
    return m_current ? m_list->row(m_current) : -1;
}

QString CBaseComboBox::currentText() const
{
    return m_textLabel->text();
}

// Reports no row in all three forms, null, -1 and empty text, but leaves m_current and the shown
// text alone, so a refused request keeps the earlier choice.
void CBaseComboBox::emitNoCurrent()
{
    emit sigcurrenIndex(static_cast<CCommonListItem*>(nullptr));
    emit sigcurrenIndex(-1);
    emit sigcurrenIndex(QString());
}

void CBaseComboBox::makeCurrent(CComboBoxItem* item)
{
    m_current = item;
    m_textLabel->setText(item->id());
    item->setChecked(true, false);
    m_list->setCurrentRow(-1);
}

void CBaseComboBox::setCurrentItem(CCommonListItem* item)
{
    auto* row = qobject_cast<CComboBoxItem*>(item);
    // Refuses null, a row of another type and a row that is not in this list.
    if (!row || m_list->row(row) < 0) {
        emitNoCurrent();
        return;
    }
    makeCurrent(row);
    emit sigcurrenIndex(item);
    emit sigcurrenIndex(m_list->row(row));
    emit sigcurrenIndex(row->id());
}

void CBaseComboBox::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_list->count()) {
        emitNoCurrent();
        return;
    }
    setCurrentItem(m_list->item(index));
}

// The current row is forgotten with its row, so nothing refers to a row
// that is about to be deleted.
void CBaseComboBox::removeItem(int index)
{
    if (index < 0 || index >= m_list->count()) {
        return;
    }
    // Removing another row needs no change to m_current, as currentIndex() looks the row's place
    // up each time: with row 2 current, removing row 0 makes it 1.
    if (index != currentIndex()) {
        m_list->removeItem(m_list->item(index));
        return;
    }
    CComboBoxItem* gone = m_current;
    m_current = nullptr;
    m_list->removeItem(gone);
    m_textLabel->setText(QString());
    // The row that moved up into the gap becomes current, or the new last one: removing index 2 of
    // three gives min(2, 1) = 1. Removing the only row gives -1, which is reported as no current
    // row.
    setCurrentIndex(qMin(index, m_list->count() - 1));
}

bool CBaseComboBox::setItemText(int index, const QString& text)
{
    if (index < 0 || index >= m_list->count()) {
        return false;
    }
    CCommonListItem* row = m_list->item(index);
    row->setId(text);
    row->setText(text);
    // Renaming the current row refreshes the shown text but emits nothing, as the choice itself
    // stays the same.
    if (row == m_current) {
        m_textLabel->setText(text);
    }
    return true;
}

void CBaseComboBox::setLeftSpace(int width)
{
    m_leftSpace->setFixedWidth(width);
}

void CBaseComboBox::reset()
{
    CStyleManager::reset();
    if (!m_list) {
        return;
    }
    // Forgotten before the rows are cleared, so m_current is not left pointing at a removed row.
    m_current = nullptr;
    m_list->clear();
    m_textLabel->setText(QString());
}

void CBaseComboBox::oncurrenIndex(CCommonListItem* item)
{
    auto* row = qobject_cast<CComboBoxItem*>(item);
    if (!row) {
        return;
    }
    // Done before the signals, so a directly connected slot that asks for currentIndex() or
    // currentText() already gets the new row.
    makeCurrent(row);
    const int index = m_list->row(row);
    emit sigSelIndex(item);
    emit sigSelIndex(index);
    emit sigSelIndex(row->id());
    emit sigcurrenIndex(item);
    emit sigcurrenIndex(index);
    emit sigcurrenIndex(row->id());
    m_popup->hide();
}

int CBaseComboBox::popupHeight() const
{
    const int total = m_list->count() * m_itemHeight;
    // The extra pixel makes room for the popup layout's bottom margin: 13 rows give 390 + 1 = 391,
    // while 14 would need 420 and are held at 400.
    return total <= 400 ? total + 1 : 400;
}

void CBaseComboBox::showPopup()
{
    const QPoint under = mapToGlobal(QPoint(0, height()));
    // The list is a window of its own: it goes on the box's screen before it
    // is placed. Left on another screen (the first one it was made on), its
    // place would be turned into the display's pixels at that screen's scale,
    // and on a screen of another scale it opened hundreds of pixels away.
    QScreen* screen = window()->windowHandle() ? window()->windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(mapToGlobal(rect().center()));
    const QRect placed(under, QSize(width(), popupHeight()));
    const auto onTheBoxsScreen = [this, screen, &placed] {
        QWindow* list = m_popup->windowHandle();
        if (!list || !screen || list->screen() == screen)
            return true;
        list->setScreen(screen);
        list->setGeometry(placed);
        return false;
    };
    // Asking for the id creates the native window, and without that windowHandle() could still be
    // null before the first show, leaving the screen unset when the place is given.
    m_popup->winId();
    onTheBoxsScreen();
    m_popup->setGeometry(placed);
    m_popup->show();
    // Showing may give it the screen its place is first found on (screens
    // can overlap); it is put back on the box's screen, at the same place.
    onTheBoxsScreen();
}

void CBaseComboBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (m_popup->isVisible()) {
        m_popup->hide();
        return;
    }
    showPopup();
}

bool CBaseComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // Losing activation closes the list; the event still goes on to the base class.
    if (watched == m_popup && event->type() == QEvent::WindowDeactivate) {
        m_popup->hide();
    }
    return CFrame::eventFilter(watched, event);
}
