#pragma once

#include "ui/kit/HBoxLayout.h"

#include <QColor>

// A row with a filled, rounded background: the grey tip boxes and strips of
// the message view.
class CChatPanel : public CHBoxLayout
{
    Q_OBJECT

public:
    explicit CChatPanel(QWidget* parent = nullptr);
    void setFill(const QColor& color, int radius, const QColor& border = QColor());
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_border;
    int m_radius = 0;
};
