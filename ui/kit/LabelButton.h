#pragma once

#include "ui/kit/HBoxLayout.h"

#include <QColor>

class QLabel;

// A text that behaves like a button: a centred label with a pointing-hand
// cursor, clicked(bool) on a left click and doubleClicked() on a double
// click. The fonts of its own style are copied to the label.
class CLabelButton : public CHBoxLayout
{
    Q_OBJECT

public:
    explicit CLabelButton(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    QLabel* label() const { return m_label; }
    bool isPressed() const { return m_pressed; }

    void setStyleSheet(const QString& sheet) override;
    // Underlines the text while the mouse is over the button (a text link).
    void setHoverUnderline(bool on) { m_hoverUnderline = on; }
    // The label's text colour while the mouse is over the button; its own
    // colour otherwise.
    void setHoverTextColor(const QColor& color) { m_hoverColor = color; }

signals:
    void doubleClicked();
    void clicked(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_label = nullptr;
    bool m_pressed = false;
    bool m_hoverUnderline = false;
    QColor m_hoverColor;
    QColor m_normalColor;
};
