/*
 * Turns mouse events on the widget around a centred QLabel into button signals. A left press sets
 * m_pressed, a release reports a click while it is still set, and the pointer leaving clears it.
 * The widget is its own event filter, and the same enter and leave events switch the label's
 * underline and text colour.
 */
#include "ui/kit/LabelButton.h"

#include "ui/kit/StyleManager.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>

CLabelButton::CLabelButton(QWidget* parent) : CHBoxLayout(parent)
{
    m_label = new QLabel(this);
    addStretch();
    addWidget(m_label);
    addStretch();
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setRoundMask(false);
    m_pressed = false;
    installEventFilter(this);
}

void CLabelButton::setText(const QString& text)
{
    m_label->setText(text);
}

QString CLabelButton::text() const
{
    return m_label->text();
}

void CLabelButton::setStyleSheet(const QString& sheet)
{
    // The sheet goes on first because the three fonts are then read back from this widget's style.
    QWidget::setStyleSheet(sheet);
    CStyleManager own(this);
    CStyleManager label(m_label);
    label.setFont(own.font());
    label.setHoverFont(own.hoverFont());
    label.setPressedFont(own.pressedFont());
}

void CLabelButton::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
    }
}

void CLabelButton::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (m_pressed) {
        // Sent before the flag is cleared, so a directly connected slot still reads isPressed() as
        // true.
        emit clicked(false);
        if (event->button() == Qt::LeftButton) {
            m_pressed = false;
        }
    }
}

void CLabelButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The QWidget handler calls mousePressEvent, which sets m_pressed again: a left double click
    // gives clicked, doubleClicked, clicked.
    QWidget::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

bool CLabelButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)) {
        m_pressed = false;
    }
    if (watched == this && m_hoverUnderline && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        QFont font = m_label->font();
        font.setUnderline(event->type() == QEvent::Enter);
        m_label->setFont(font);
    }
    if (watched == this && m_hoverColor.isValid()
        && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        QPalette palette = m_label->palette();
        if (event->type() == QEvent::Enter) {
            // Taken anew at each enter, so a label colour set between two visits is the one put
            // back on leave.
            m_normalColor = palette.color(QPalette::WindowText);
            palette.setColor(QPalette::WindowText, m_hoverColor);
        } else if (m_normalColor.isValid()) {
            palette.setColor(QPalette::WindowText, m_normalColor);
        }
        m_label->setPalette(palette);
    }
    return CHBoxLayout::eventFilter(watched, event);
}
