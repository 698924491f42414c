#pragma once

#include "ui/kit/Widget.h"

class QLabel;

// The red pill with an unread count on rows and buttons; above 99 it reads
// "99+". Hidden while the count is 0. Setting the count it shows changes
// nothing.
class CNewMsgTipBox : public CWidget
{
    Q_OBJECT

public:
    explicit CNewMsgTipBox(QWidget* parent = nullptr);

    void setCount(int count);
    QLabel* label() const { return m_label; }

private:
    void apply(int count);

    QLabel* m_label = nullptr;
    int m_count = 0;
};
