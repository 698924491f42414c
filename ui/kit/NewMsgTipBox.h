#pragma once

#include "ui/kit/Widget.h"

class QLabel;

// The red pill with an unread count on rows and buttons; above 99 it reads
// "99+". Hidden while the count is 0.
class CNewMsgTipBox : public CWidget
{
    Q_OBJECT

public:
    explicit CNewMsgTipBox(QWidget* parent = nullptr);

    void setCount(int count);
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label = nullptr;
};
