#pragma once

#include "ui/kit/HBoxLayout.h"

class QLabel;

// A thin horizontal bar with its percentage written at the bar's end.
class CProgressBar : public CHBoxLayout
{
    Q_OBJECT

public:
    explicit CProgressBar(QWidget* parent = nullptr);

    void setValue(int value);
    int value() const { return m_value; }
    void setBarHeight(int height);
    // The percentage's size in pixels (8 unless set), for rows whose other
    // texts are larger; the widget grows to hold the text.
    void setTextPixelSize(int pixels);

    QLabel* label() const { return m_label; }
    QWidget* bar() const { return m_bar; }
    QWidget* track() const { return m_track; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeBar();

    QLabel* m_label = nullptr;
    CHBoxLayout* m_bar = nullptr;
    CHBoxLayout* m_track = nullptr;
    int m_value = 0;
};
