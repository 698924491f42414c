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

private:
    QLabel* m_label = nullptr;
};
