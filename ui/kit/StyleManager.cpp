/*
 * Turns typed style properties into one style sheet per widget and sets it. A setter changes one
 * part and calls commit(), which builds the whole sheet and hands it to apply(); that stores a
 * copy of the manager on the widget and then either sets the sheet or leaves it in the shared list
 * of held sheets while a batch is alive. Attach a widget before using the setters, because
 * attach() resets the per-state parts and then takes over what the widget has stored.
 */
#include "ui/kit/StyleManager.h"

#include "ui/kit/ImageFileSize.h"
#include "ui/kit/Widget.h"

#include <QImage>
#include <QPointer>
#include <QUuid>
#include <QVector>
#include <QWidget>

namespace {

const char* const kStyleManagerProperty = "StyleManager";

const int kRegistered = qRegisterMetaType<CStyleManager>("CStyleManager");

// QWidget::setStyleSheet is not virtual, so a version declared by CWidget is reached only through
// a CWidget pointer.
void setSheet(QWidget* widget, const QString& sheet)
{
    if (auto* kitWidget = qobject_cast<CWidget*>(widget)) {
        kitWidget->setStyleSheet(sheet);
    } else {
        widget->setStyleSheet(sheet);
    }
}

struct HeldSheets
{
    // Number of batches alive; sheets are held back while it is above zero.
    int depth = 0;
    // In the order first applied; a later sheet for the same widget replaces
    // the earlier one in its place.
    QVector<QPair<QPointer<QWidget>, QString>> sheets;
};

// Widgets live on the GUI thread alone. Not thread_local: the first use of
// a thread-local object with a destructor registers it under the dynamic
// loader's lock, which a library load on another thread (the GL stack at
// start-up) can hold for tens of milliseconds.
HeldSheets g_held;

// Returns false outside a batch, which tells apply() to set the sheet at once.
bool holdSheet(QWidget* widget, const QString& sheet)
{
    if (g_held.depth == 0) {
        return false;
    }
    for (auto& held : g_held.sheets) {
        if (held.first == widget) {
            held.second = sheet;
            return true;
        }
    }
    // The QPointer turns null if the widget dies before the batch ends, and the entry is then
    // skipped.
    g_held.sheets.append({QPointer<QWidget>(widget), sheet});
    return true;
}

} // namespace

CStyleBatch::CStyleBatch()
{
    ++g_held.depth;
}

CStyleBatch::~CStyleBatch()
{
    // An inner batch only lowers the count. With two nested batches the depth goes from 2 to 1 and
    // the sheets wait for the outer one.
    if (--g_held.depth > 0) {
        return;
    }
    // The list is taken out and emptied before any sheet is set. Setting a sheet can run widget
    // code that opens a new batch, and that batch must start empty and not change the list being
    // walked here.
    const auto sheets = std::move(g_held.sheets);
    g_held.sheets = {};
    for (const auto& held : sheets) {
        // A widget that has this sheet already is left alone: setting it
        // again would polish the widget and everything inside it once more.
        if (held.first && held.first->styleSheet() != held.second) {
            setSheet(held.first, held.second);
        }
    }
}

CStyleManager::CStyleManager(QWidget* owner)
{
    (void)kRegistered;
    // Needed although attach() resets too: with a null owner attach() returns early and the
    // indicators would keep their default state.
    resetIndicators();
    attach(owner);
}

void CStyleManager::resetIndicators()
{
    // Places in order: enabled checked, enabled unchecked, enabled
    // indeterminate, disabled unchecked, disabled checked, disabled indeterminate.
    static const int states[6] = {0, 1, 2, 4, 3, 5};
    // Place and state differ for the disabled pair: place 3 gets state 4 and place 4 gets state 3.
    for (size_t i = 0; i < m_indicators.size(); ++i) {
        m_indicators[i] = CIndicator(states[i]);
    }
}

// Changes only the members; the widget keeps its present sheet until the next apply().
void CStyleManager::reset()
{
    for (CFont* f : {&m_font, &m_hoverFont, &m_pressedFont, &m_checkedFont, &m_uncheckedFont}) {
        f->reset();
    }
    for (CBorder* b : {&m_border, &m_hoverBorder, &m_pressedBorder}) {
        b->reset();
    }
    m_padding.reset();
    for (CBackground* b : {&m_background, &m_hoverBackground, &m_pressedBackground, &m_disabledBackground}) {
        b->reset();
    }
    resetIndicators();
}

// A null widget changes nothing, so an earlier binding and its state stay.
void CStyleManager::attach(QWidget* widget)
{
    if (!widget) {
        return;
    }
    m_widget = widget;
    if (widget->objectName().isEmpty()) {
        const QString cls = QString::fromLatin1(widget->metaObject()->className());
        QString name = QUuid::createUuid().toString();
        name.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        // The generated name makes the selector match this widget alone and not others of its
        // class.
        widget->setObjectName(name);
        QString sheet = widget->styleSheet();
        if (!sheet.isEmpty()) {
            // Plain text replacement, as older sheets were written against it.
            sheet.replace(cls, cls + QLatin1Char('#') + name, Qt::CaseSensitive);
            // The qualified call goes to QWidget's own setter, past any version CWidget declares.
            widget->QWidget::setStyleSheet(sheet);
        }
    }
    reset();
    // Parts are reset first, so a widget with nothing stored starts from the defaults and not from
    // the widget attached before.
    const QVariant stored = widget->property(kStyleManagerProperty);
    if (stored.isValid()) {
        *this = fromVariant(stored);
        // The copy above also brought the stored manager's widget pointer, so it is set to the
        // given widget again.
        m_widget = widget;
    }
}

CStyleManager CStyleManager::fromVariant(const QVariant& value)
{
    if (value.canConvert<CStyleManager>()) {
        return value.value<CStyleManager>();
    }
    return CStyleManager();
}

// For a CLabelEx named "title" this gives "CLabelEx#title". It uses the real class of the widget
// and ignores a name set with setClassName().
QString CStyleManager::selector() const
{
    if (!m_widget) {
        return {};
    }
    QString text = QString::fromLatin1(m_widget->metaObject()->className());
    if (!m_widget->objectName().isEmpty()) {
        text += QLatin1Char('#') + m_widget->objectName();
    }
    return text;
}

// A name set by hand wins; without one the widget's class is used, and without a widget the result
// is empty.
QString CStyleManager::className() const
{
    if (!m_className.isEmpty() || !m_widget) {
        return m_className;
    }
    return QString::fromLatin1(m_widget->metaObject()->className());
}

QString CStyleManager::stateBlock(StyleState state) const
{
    QString body;
    switch (state) {
    case StyleState::Normal:
        body = m_background.toStyleSheet() + m_border.toStyleSheet() + m_padding.toStyleSheet()
            + m_font.toStyleSheet();
        break;
    case StyleState::Hover:
        body = m_hoverBackground.toStyleSheet() + m_hoverBorder.toStyleSheet() + m_hoverFont.toStyleSheet();
        break;
    case StyleState::Pressed:
        body = m_pressedBackground.toStyleSheet() + m_pressedBorder.toStyleSheet() + m_pressedFont.toStyleSheet();
        break;
    case StyleState::Checked:
        body = m_checkedFont.toStyleSheet();
        break;
    case StyleState::Unchecked:
        body = m_uncheckedFont.toStyleSheet();
        break;
    case StyleState::Disabled:
        body = m_disabledBackground.toStyleSheet();
        break;
    // No part is kept for this state, so its block is empty.
    case StyleState::Selected:
        break;
    }
    if (body.isEmpty()) {
        return {};
    }
    QString head = selector();
    // The normal block has no state suffix and so applies in every state; the others add theirs
    // after a colon.
    if (state != StyleState::Normal) {
        head += QLatin1Char(':') + styleStateName(static_cast<int>(state));
    }
    return head + QStringLiteral(" {") + body + QLatin1Char('}');
}

QString CStyleManager::toStyleSheet() const
{
    if (!m_widget) {
        return {};
    }
    QString sheet;
    // The order matters: among rules of equal weight the later one wins. A pressed button is
    // usually hovered too, so Pressed has to follow Hover.
    for (StyleState state : {StyleState::Normal, StyleState::Hover, StyleState::Pressed, StyleState::Checked,
                             StyleState::Unchecked, StyleState::Disabled}) {
        sheet += stateBlock(state);
    }
    for (const CIndicator& indicator : m_indicators) {
        sheet += indicator.toStyleSheet();
    }
    sheet += m_itemStyle.toStyleSheet();
    // Indicators and the item style do not know the widget and write a placeholder for it, so this
    // runs after all pieces are joined.
    sheet.replace(selectorPlaceholder(), selector(), Qt::CaseSensitive);
    return sheet;
}

// An empty sheet does not clear the widget: its present sheet and its stored copy both stay.
void CStyleManager::apply(const QString& sheet)
{
    if (sheet.isEmpty() || !m_widget) {
        return;
    }
    // Stored before the sheet is set or held, so a manager attached during the batch or while the
    // sheet is being set already finds this state.
    m_widget->setProperty(kStyleManagerProperty, QVariant::fromValue<CStyleManager>(*this));
    if (!holdSheet(m_widget, sheet)) {
        setSheet(m_widget, sheet);
    }
}

// The flag stays set once anything has changed. On a new manager a setter that changes nothing
// applies nothing; after the first real change each setter call rebuilds and applies, even with an
// equal value. Building and applying are virtual, so a derived manager can replace either.
void CStyleManager::commit(bool partChanged)
{
    m_changed = m_changed || partChanged;
    if (m_changed) {
        apply(buildStyleSheet());
    }
}

void CStyleManager::setBackgroundColor(const QColor& color) { commit(m_background.setColor(color)); }
void CStyleManager::setHoverBackgroundColor(const QColor& color) { commit(m_hoverBackground.setColor(color)); }
void CStyleManager::setPressedBackgroundColor(const QColor& color) { commit(m_pressedBackground.setColor(color)); }

void CStyleManager::setBackgroundImage(const QString& path, bool fixWidth, bool fixHeight, const QSize& size)
{
    if (m_widget && (fixWidth || fixHeight)) {
        QSize fixed = size;
        // A null size (callers pass QSize() as well as 0 x 0) takes the image's
        // own; a size with one real side (30 x 0 for a fixed width) is kept.
        if (fixed.isNull() || !fixed.isValid()) {
            fixed = imageFileSize(path);
        }
        // Only the sides asked for are fixed: 30 x 0 with fixWidth alone sets the width to 30 and
        // leaves the height free.
        if (fixWidth) {
            m_widget->setFixedWidth(fixed.width());
        }
        if (fixHeight) {
            m_widget->setFixedHeight(fixed.height());
        }
    }
    m_background.setImage(path);
    m_background.setChanged(true);
    // An empty path counts as no change, so it alone does not make a new manager apply a sheet.
    commit(!path.isEmpty());
}

namespace {

void setStateImage(CBackground& background, const QString& image)
{
    background.setImage(image);
    background.setChanged(true);
}

} // namespace

void CStyleManager::setHoverBackgroundImage(const QString& path)
{
    // An empty path takes the normal image as it is now. A later change of the normal image is not
    // followed, so set that one first.
    const QString image = path.isEmpty() ? m_background.image() : path;
    setStateImage(m_hoverBackground, image);
    commit(!image.isEmpty());
}

void CStyleManager::setPressedBackgroundImage(const QString& path)
{
    const QString image = path.isEmpty() ? m_background.image() : path;
    setStateImage(m_pressedBackground, image);
    commit(!image.isEmpty());
}

void CStyleManager::setDisabledBackgroundImage(const QString& path)
{
    const QString image = path.isEmpty() ? m_background.image() : path;
    setStateImage(m_disabledBackground, image);
    commit(!image.isEmpty());
}

void CStyleManager::setBorderColor(const QColor& color)
{
    // The colour is changed through a reference into the border, so the border does not notice and
    // has to be marked by hand.
    const bool changed = m_border.colorRef().setColor(color);
    if (changed) {
        m_border.setChanged(true);
    }
    commit(changed);
}

void CStyleManager::setHoverBorderColor(const QColor& color)
{
    const bool changed = m_hoverBorder.colorRef().setColor(color);
    if (changed) {
        m_hoverBorder.setChanged(true);
    }
    commit(changed);
}

void CStyleManager::setBorderColors(const CBorderColor& colors) { commit(m_border.setColors(colors)); }

bool CStyleManager::applyBorderSize(CBorder& border, int n)
{
    CBorderSize& size = border.sizeRef();
    // All five values are compared because the sides may differ from the common value. With all at
    // 2 but left at 0, asking for 2 still has to write the left side.
    if (size.all() == n && size.left() == n && size.top() == n && size.rightValue() == n && size.bottom() == n) {
        return false;
    }
    size.setAll(n);
    size.setLeft(n);
    size.setTop(n);
    size.setRight(n);
    size.setBottom(n);
    size.setChanged(true);
    border.setChanged(true);
    return true;
}

bool CStyleManager::applyBorderSizes(CBorder& border, const CBorderSize& given)
{
    CBorderSize& size = border.sizeRef();
    // A negative side in the given sizes stands for the common value: with all at 1 and bottom at
    // -1, bottom is compared as 1.
    const auto side = [&](int value) { return value < 0 ? given.all() : value; };
    const bool same = given.all() == size.all() && side(given.left()) == size.left()
        && side(given.top()) == size.top() && side(given.rightValue()) == size.rightValue()
        && side(given.bottom()) == size.bottom();
    if (same) {
        return false;
    }
    size = given;
    border.setChanged(true);
    return true;
}

void CStyleManager::setBorderSize(int n) { commit(applyBorderSize(m_border, n)); }
void CStyleManager::setHoverBorderSize(int n) { commit(applyBorderSize(m_hoverBorder, n)); }
void CStyleManager::setBorderSizes(const CBorderSize& size) { commit(applyBorderSizes(m_border, size)); }
void CStyleManager::setHoverBorderSizes(const CBorderSize& size) { commit(applyBorderSizes(m_hoverBorder, size)); }
void CStyleManager::setBorderStyle(int style) { commit(m_border.setStyle(style)); }

void CStyleManager::setRadius(int n)
{
    CRadius& radius = m_border.radiusRef();
    bool changed = false;
    // Equal corners count as unchanged only if the common value and all four corners match.
    if (!(radius.radius() == n && radius.topLeft() == n && radius.topRight() == n && radius.bottomRight() == n
          && radius.bottomLeft() == n)) {
        radius.setAll(n);
        radius.setTopLeft(n);
        radius.setTopRight(n);
        radius.setBottomRight(n);
        radius.setBottomLeft(n);
        radius.setChanged(true);
        m_border.setChanged(true);
        changed = true;
    }
    commit(changed);
}

void CStyleManager::setCornerRadius(const CRadius& given)
{
    CRadius& radius = m_border.radiusRef();
    bool changed = false;
    if (!radius.sameValues(given)) {
        radius = given;
        // Marked after the assignment, so a flag copied from the given radius cannot undo it.
        radius.setChanged(true);
        m_border.setChanged(true);
        changed = true;
    }
    commit(changed);
}

void CStyleManager::setPadding(int n)
{
    bool changed = false;
    if (n != m_padding.all()) {
        m_padding.setAll(n);
        m_padding.setLeft(n);
        m_padding.setTop(n);
        m_padding.setRight(n);
        m_padding.setBottom(n);
        changed = true;
    }
    commit(changed);
}

void CStyleManager::setPaddings(const CPadding& padding) { commit(m_padding.assign(padding)); }
void CStyleManager::setFontSize(int px) { commit(m_font.setSize(px)); }
void CStyleManager::setFontFamily(const QString& family) { commit(m_font.setFamily(family)); }
void CStyleManager::setFontWeight(int weight) { commit(m_font.setWeight(weight)); }
void CStyleManager::setTextColor(const QColor& color) { commit(m_font.setColor(color)); }
void CStyleManager::setHoverTextColor(const QColor& color) { commit(m_hoverFont.setColor(color)); }

// Does not compare with the old font, so each call rebuilds and applies the sheet.
void CStyleManager::setFont(const CFont& font)
{
    m_font = font;
    commit(true);
}

void CStyleManager::setHoverFont(const CFont& font)
{
    m_hoverFont = font;
    commit(true);
}

void CStyleManager::setPressedFont(const CFont& font)
{
    m_pressedFont = font;
    commit(true);
}

void CStyleManager::placeIndicator(size_t place, const CIndicator& indicator, int state)
{
    m_indicators[place] = indicator;
    // Overrides the state the given indicator came with, since the place decides when it is shown.
    m_indicators[place].forceState(state);
    m_indicators[place].setChanged(true);
    commit(true);
}

void CStyleManager::setCheckedIndicator(const CIndicator& indicator) { placeIndicator(0, indicator, 0); }
void CStyleManager::setUncheckedIndicator(const CIndicator& indicator) { placeIndicator(1, indicator, 1); }
// This pair crosses over, place 3 with state 4 and place 4 with state 3, and must stay in step
// with resetIndicators().
void CStyleManager::setDisabledUncheckedIndicator(const CIndicator& indicator) { placeIndicator(3, indicator, 4); }
void CStyleManager::setDisabledCheckedIndicator(const CIndicator& indicator) { placeIndicator(4, indicator, 3); }

void CStyleManager::setItemStyle(const CItemStyle& style)
{
    // The item style outlives reset(); only another call here or adopting a stored manager
    // replaces it.
    m_itemStyle = style;
    commit(true);
}
