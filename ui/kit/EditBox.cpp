/*
 * Builds an input field from an icon button, a caption, a line edit, a clear button and an
 * underline, and recolours them as focus and hover change. The setters store colours and image
 * paths; the event filter on the inner edit picks among them on each focus or hover event and
 * writes the choice into the style managers. Text signals of the edit pass through the box's own
 * slots, which also decide when the clear button shows. The resting values must stay stored apart
 * from what is painted, because leaving focus puts them back.
 */
#include "ui/kit/EditBox.h"

#include "ui/kit/ControlNames.h"
#include "ui/kit/ImageFileSize.h"
#include "ui/kit/Label.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// Keeps the alpha, which the default "#rrggbb" form would drop: opaque white becomes "#ffffffff".
// Colours are stored as such strings, so an empty string can mean that none was set.
QString argbName(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

} // namespace

CEditBox::CEditBox(QWidget* parent) : CWidget(parent)
{
    setFixedHeight(28);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    // Equal stretches above and below centre the row in the 28 pixels; the underline is added
    // after the second one and so sits at the bottom edge.
    column->addStretch();
    column->addLayout(m_row);
    column->addStretch();

    CStyleManager(this).setBackgroundColor(QColor(0xff, 0xff, 0xff));

    m_iconButton = new CPushButton(this);
    setIcon(skinImageRoot() + QStringLiteral("/public/DataeditBtn.png"));
    m_row->addWidget(m_iconButton);
    connect(m_iconButton, &QPushButton::clicked, this, &CEditBox::onIconClicked);

    m_captionLabel = new CLabel(this);
    m_captionLabel->hide();
    {
        CStyleManager look(m_captionLabel);
        look.setFontSize(14);
        look.setBackgroundColor(QColor(0, 0, 0, 0));
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
    }
    m_row->addWidget(m_captionLabel);

    m_edit = new CLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit"));
    // Focus and hover events go to the edit, not to the box, so the box has to watch them from
    // eventFilter.
    m_edit->installEventFilter(this);
    m_edit->setTextMargins(0, 0, 0, 0);
    m_edit->setContentsMargins(4, 0, 0, 0);
    connect(m_edit, &QLineEdit::textChanged, this, &CEditBox::onTextChanged);
    connect(m_edit, &QLineEdit::textEdited, this, &CEditBox::onTextEdited);
    connect(m_edit, &QLineEdit::editingFinished, this, &CEditBox::onEditingFinished);
    connect(m_edit, &QLineEdit::returnPressed, this, &CEditBox::returnPressed);
    {
        CStyleManager look(m_edit);
        look.setFontSize(14);
        look.setBackgroundColor(QColor(0, 0, 0, 0));
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setBorderStyle(0);
    }
    m_row->addWidget(m_edit);
    // The caption, when shown, is what the field is called.
    m_captionLabel->setBuddy(m_edit);

    m_clearButton = new CPushButton(this);
    m_clearButton->hide();
    m_clearButton->setAccessibleName(ControlNames::clear());
    connect(m_clearButton, &QPushButton::clicked, this, &CEditBox::onClear);
    m_clearHoverImage = skinImageRoot() + QStringLiteral("/public/clearSearch_h.png");
    m_clearPressedImage = skinImageRoot() + QStringLiteral("/public/clearSearch_p.png");
    setClearIcon(skinImageRoot() + QStringLiteral("/public/clearSearch_n.png"));
    {
        CStyleManager look(m_clearButton);
        look.setHoverBackgroundImage(m_clearHoverImage);
        look.setPressedBackgroundImage(m_clearPressedImage);
    }
    m_row->addWidget(m_clearButton);
    m_row->addSpacing(2);

    m_underline = new CPushButton(this);
    m_underline->setObjectName(QStringLiteral("editUnderline"));
    m_underline->setFixedHeight(1);
    // The underline is a button used as a coloured strip; without this the Tab key could stop on
    // it.
    m_underline->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_underline);
    m_lineFocusColor = QStringLiteral("#ff1eb1e9");
    // Writes straight into the underline's style, so the underline must exist by now.
    setLineColor(QColor(0xff, 0xff, 0xff));
    CStyleManager(m_underline).setBorderStyle(0);

    // Read by clear(): while true, clearing leaves the focus in the edit. Set it to false for a
    // field that should give up the focus once cleared.
    setProperty("FocusAfterClear", true);
}

QString CEditBox::text() const
{
    return m_edit->text();
}

// The edit answers with textChanged but not textEdited, so listeners can tell a value set by code
// from typing.
void CEditBox::setText(const QString& text)
{
    m_edit->setText(text);
}

// The old hint is read before it is replaced, to tell a name that came from it. With the hint
// going from "Search" to "Find", a name "Search" becomes "Find", while a name "Members" stays.
void CEditBox::setPlaceholderText(const QString& text)
{
    // The shown hint names the field and its icon, until the field is given
    // a name of its own; an empty hint leaves the names as they are.
    if (!text.isEmpty()) {
        const QString hint = m_edit->placeholderText();
        if (m_edit->accessibleName().isEmpty() || m_edit->accessibleName() == hint)
            m_edit->setAccessibleName(text);
        if (m_iconButton->accessibleName().isEmpty() || m_iconButton->accessibleName() == hint)
            m_iconButton->setAccessibleName(text);
    }
    m_edit->setPlaceholderText(text);
}

void CEditBox::setEchoMode(int mode)
{
    m_edit->setEchoMode(static_cast<QLineEdit::EchoMode>(mode));
}

// Moves only the icon, caption, edit and clear button; the underline lies outside the row and
// keeps the full width.
void CEditBox::setContentsMargins(int left, int top, int right, int bottom)
{
    m_row->setContentsMargins(left, top, right, bottom);
}

// Fills the caption but does not show it: the constructor hid it, and the caller shows it through
// captionLabel(). The icon takes the text as its name only while it has none.
void CEditBox::setLabelText(const QString& text)
{
    m_captionLabel->setText(text);
    if (m_iconButton->accessibleName().isEmpty())
        m_iconButton->setAccessibleName(text);
}

void CEditBox::setButtonImage(CPushButton* button, const QString& path)
{
    CStyleManager(button).setBackgroundImage(path, false, false, QSize());
}

// The button takes the size of this picture. setIconHover does not resize it, so a hover picture
// should have the same size.
void CEditBox::setIcon(const QString& path)
{
    setButtonImage(m_iconButton, path);
    m_iconImage = path;
    m_iconButton->setFixedSize(imageFileSize(path));
}

void CEditBox::setClearIcon(const QString& path)
{
    setButtonImage(m_clearButton, path);
    m_clearImage = path;
    m_clearButton->setFixedSize(imageFileSize(path));
}

void CEditBox::setIconHover(const QString& path)
{
    CStyleManager(m_iconButton).setHoverBackgroundImage(path);
    m_iconHoverImage = path;
}

void CEditBox::setIconVisible(bool visible)
{
    m_iconButton->setVisible(visible);
}

void CEditBox::setLineVisible(bool visible)
{
    m_underline->setVisible(visible);
}

// Painted at once, even while the field has the focus; the stored name is what FocusOut paints
// again.
void CEditBox::setLineColor(const QColor& color)
{
    m_lineColor = argbName(color);
    CStyleManager(m_underline).setBackgroundColor(color);
}

// Only stored: a field that already has the focus keeps its present line until the next FocusIn.
void CEditBox::setLineFocusColor(const QColor& color)
{
    m_lineFocusColor = argbName(color);
}

void CEditBox::setBackgroundColor(const QColor& color)
{
    // An invalid colour is ignored, so a background once set cannot be unset through this method.
    if (!color.isValid()) {
        return;
    }
    m_backgroundColor = argbName(color);
    paintBackground(color);
}

void CEditBox::setFocusBackgroundColor(const QColor& color)
{
    if (color.isValid()) {
        m_focusBackgroundColor = argbName(color);
    }
}

void CEditBox::setFocusIconHide(bool hide)
{
    setProperty("FocusIconHide", hide);
}

void CEditBox::clear()
{
    m_edit->clear();
    // Clearing the edit reaches onTextChanged, but that leaves the button alone when the edit does
    // not have the focus, so it is hidden here as well.
    m_clearButton->hide();
    if (property("FocusAfterClear").toBool()) {
        return;
    }
    // Hiding the edit takes the focus away from it, to the box itself: the
    // next widget in the chain may not take it, and the box then holds the
    // keys until another widget is given the focus.
    const bool focused = m_edit->hasFocus();
    m_edit->hide();
    m_edit->show();
    if (focused) {
        setFocus();
    }
}

void CEditBox::onClear(bool)
{
    clear();
}

// Asks which child of the box last took the focus. Unlike m_edit->hasFocus(), this can hold while
// the window is inactive.
bool CEditBox::editHasFocus() const
{
    return focusWidget() == m_edit;
}

void CEditBox::onTextChanged(const QString& text)
{
    // Text set by code in a field the focus has not entered brings up no clear button; FocusIn
    // checks the text again and shows it then.
    if (m_clearButtonEnabled && editHasFocus()) {
        m_clearButton->setVisible(!text.isEmpty());
    }
    emit textChanged(text);
}

void CEditBox::onTextEdited(const QString& text)
{
    emit textEdited(text);
}

// QLineEdit's signal carries no text, so the current one is added here. It comes on Return as well
// as on loss of focus.
void CEditBox::onEditingFinished()
{
    emit editingFinished(m_edit->text());
}

void CEditBox::onIconClicked()
{
    emit iconClicked();
}

QColor CEditBox::baseColor()
{
    if (!m_backgroundColor.isEmpty()) {
        return QColor(m_backgroundColor);
    }
    return CStyleManager(this).backgroundColor();
}

QColor CEditBox::hoverColor()
{
    const QColor hover = CStyleManager(this).hoverBackgroundColor();
    return hover.isValid() ? hover : baseColor();
}

// Falls back from the focus colour to the hover colour and from there to the base colour. With
// only setBackgroundColor called and no hover colour in the style, all three states give that one
// colour.
QColor CEditBox::focusColor()
{
    if (!m_focusBackgroundColor.isEmpty()) {
        return QColor(m_focusBackgroundColor);
    }
    return hoverColor();
}

// Leaves m_backgroundColor untouched, so painting a hover or focus colour does not replace the
// resting colour given by the caller.
void CEditBox::paintBackground(const QColor& color)
{
    CStyleManager(this).setBackgroundColor(color);
}

// Only reacts to the events and passes them on: the base filter returns false, so the edit still
// handles its own focus and hover.
bool CEditBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::FocusIn:
            paintBackground(focusColor());
            // isVisibleTo(this) asks whether the part is hidden within the box, so it also works
            // while the window itself is not on screen.
            if (m_underline->isVisibleTo(this)) {
                CStyleManager(m_underline).setBackgroundColor(QColor(m_lineFocusColor));
            }
            if (m_iconButton->isVisibleTo(this)) {
                if (!m_iconHoverImage.isEmpty()) {
                    setButtonImage(m_iconButton, m_iconHoverImage);
                }
                if (property("FocusIconHide").toBool()) {
                    m_iconButton->hide();
                    // Notes that focus hid the icon, which FocusOut checks before showing it. An
                    // icon already hidden by setIconVisible(false) does not reach this line.
                    setProperty("iconBtnTempHide", true);
                }
            }
            if (m_clearButtonEnabled) {
                m_clearButton->setVisible(!m_edit->text().isEmpty());
            }
            break;
        case QEvent::FocusOut:
            paintBackground(baseColor());
            if (m_underline->isVisibleTo(this)) {
                CStyleManager(m_underline).setBackgroundColor(QColor(m_lineColor));
            }
            // Has to come before the image is restored: that step skips a hidden icon, which would
            // then come back with its hover picture.
            if (property("FocusIconHide").toBool() && property("iconBtnTempHide").toBool()) {
                m_iconButton->show();
            }
            if (m_iconButton->isVisibleTo(this) && !m_iconImage.isEmpty()) {
                setButtonImage(m_iconButton, m_iconImage);
            }
            if (m_clearButtonEnabled && editHasFocus()) {
                m_clearButton->hide();
            }
            // The bar keeps the keys its edit gave up only when no other
            // widget is taking them: one being given the focus (a chat
            // editor shown, a field clicked) keeps it.
            if (m_edit->focusPolicy() == Qt::ClickFocus) {
                QWidget* taking = QApplication::focusWidget();
                if (!taking || taking == m_edit || taking == this) {
                    setFocus();
                }
            }
            break;
        case QEvent::Enter:
        case QEvent::HoverEnter:
            // A focused field keeps its focus colours while the mouse passes over it.
            if (!editHasFocus()) {
                paintBackground(hoverColor());
                if (m_iconButton->isVisibleTo(this) && !m_iconHoverImage.isEmpty()) {
                    setButtonImage(m_iconButton, m_iconHoverImage);
                }
            }
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            if (!editHasFocus() && m_iconButton->isVisibleTo(this) && !m_iconImage.isEmpty()) {
                setButtonImage(m_iconButton, m_iconImage);
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
