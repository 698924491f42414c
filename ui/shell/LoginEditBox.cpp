/*
 * Keeps the clear button, the underline and the accessible names in step with an inner line edit.
 * Changes to the text, typed or set by code, reach updateClearButton through textChanged, while
 * the box's own textEdited signal reports what the user does. Focus lands on the inner edit and
 * not on the box, so an event filter turns its focus changes into a repaint of the underline.
 */
#include "ui/shell/LoginEditBox.h"

#include "ui/kit/ControlNames.h"
#include "ui/kit/KitFonts.h"
#include "ui/kit/PictureButton.h"
#include "ui/kit/SkinManager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

QString imagePath(const QString& relative)
{
    // Without a skin manager the path points into the Qt resources, so the result is usable either
    // way.
    CSkinManager* skins = CSkinManager::instance();
    return (skins ? skins->imageDir() : QStringLiteral(":/Image")) + relative;
}

} // namespace

CLoginEditBox::CLoginEditBox(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 0, 3, 0);
    layout->setSpacing(6);

    m_icon = new CPictureButton(this);
    m_icon->setObjectName(QStringLiteral("editBoxIcon"));
    m_icon->setFixedSize(20, 20);
    // A click on the icon leaves the keyboard focus where it was, so typing can go on.
    m_icon->setFocusPolicy(Qt::NoFocus);
    m_icon->setCursor(Qt::PointingHandCursor);
    connect(m_icon, &QToolButton::clicked, this, &CLoginEditBox::iconClicked);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("editBoxCaption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->hide();

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("editBoxEdit"));
    m_edit->setFrame(false);
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textEdited, this, &CLoginEditBox::textEdited);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { updateClearButton(); });

    m_clear = new CPictureButton(this);
    m_clear->setObjectName(QStringLiteral("editBoxClear"));
    m_clear->setFixedSize(14, 14);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setPictures(imagePath(QStringLiteral("/public/clearSearch_n.png")),
        imagePath(QStringLiteral("/public/clearSearch_h.png")), QString(), CPictureButton::Fit::Contain);
    // The edit starts empty and sends no textChanged for that, so the first state is set by hand.
    m_clear->hide();
    m_clear->setAccessibleName(ControlNames::clear());
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_edit->clear();
        // clear() counts as a change made by code: it sends textChanged but no textEdited, so the
        // latter is sent here. It comes after clear(), so a listener that calls text() already
        // reads the empty text.
        emit textEdited(QString());
        m_edit->setFocus();
    });

    layout->addWidget(m_icon);
    layout->addWidget(m_caption);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_clear);
    setTextColor(QColor(0xff, 0xff, 0xff));
}

void CLoginEditBox::setText(const QString& text)
{
    m_edit->setText(text);
}

void CLoginEditBox::setIcon(const QString& normal, const QString& hover)
{
    m_icon->setPictures(normal, hover, QString(), CPictureButton::Fit::Contain);
}

void CLoginEditBox::setIconVisible(bool visible)
{
    m_icon->setVisible(visible);
}

void CLoginEditBox::setCaption(const QString& caption)
{
    m_caption->setText(caption);
    nameField();
}

void CLoginEditBox::setPlaceholderText(const QString& text)
{
    m_edit->setPlaceholderText(text);
    nameField();
}

// The field and its icon are called what the field's hint or caption says.
void CLoginEditBox::nameField()
{
    // The placeholder wins over the caption. Both setters end here, so they may be called in
    // either order.
    const QString name = m_edit->placeholderText().isEmpty() ? m_caption->text() : m_edit->placeholderText();
    m_edit->setAccessibleName(name);
    m_icon->setAccessibleName(name);
}

void CLoginEditBox::setCaptionVisible(bool visible)
{
    m_caption->setVisible(visible);
}

void CLoginEditBox::setUnderline(const QColor& focused, const QColor& unfocused)
{
    // An invalid colour keeps the present one, so a caller can change one of the two by passing
    // QColor() for the other.
    if (focused.isValid())
        m_focusLine = focused;
    if (unfocused.isValid())
        m_blurLine = unfocused;
    update();
}

void CLoginEditBox::setTextColor(const QColor& color)
{
    // setStyleSheet replaces the whole sheet, so the font has to be given again with each new
    // colour.
    const QString font = kitFontFamilyDeclaration() + QStringLiteral("font-size:14px;");
    m_edit->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;color:%1;").arg(color.name())
        + font + QLatin1Char('}'));
    m_caption->setStyleSheet(QStringLiteral("QLabel{color:%1;").arg(color.name()) + font + QLatin1Char('}'));
}

bool CLoginEditBox::hasInputFocus() const
{
    return m_edit->hasFocus();
}

void CLoginEditBox::updateClearButton()
{
    m_clear->setVisible(!m_edit->text().isEmpty());
}

bool CLoginEditBox::eventFilter(QObject* watched, QEvent* event)
{
    // The event is watched, not consumed: the edit still handles it. update() just schedules the
    // repaint, and paintEvent asks for the focus anew.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void CLoginEditBox::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    // A pen would draw an outline beyond the one-pixel strip. At height 30 the strip is row 29.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_edit->hasFocus() ? m_focusLine : m_blurLine);
    painter.drawRect(0, height() - 1, width(), 1);
}
