#pragma once

#include "ui/chat/SessionItem.h"

class QLabel;

// A prompt line from the server or the file service; long prompts wrap and
// the row grows with them.
class CSessionOnlineFileErr : public CSessionItem
{
    Q_OBJECT

public:
    explicit CSessionOnlineFileErr(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const override;
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label = nullptr;
};
