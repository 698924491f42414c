#pragma once

#include "ui/chat/SessionItem.h"

class QLabel;

// The centred time line between groups of messages.
class CSessionTimeItem : public CSessionItem
{
    Q_OBJECT

public:
    explicit CSessionTimeItem(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const override;
    // The time (milliseconds) whose text the row shows; 0 when not given.
    qint64 time() const { return m_time; }
    void setTime(qint64 time);

private:
    QLabel* m_label = nullptr;
    qint64 m_time = 0;
};
