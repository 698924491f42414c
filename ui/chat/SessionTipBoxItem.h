#pragma once

#include "ui/chat/SessionItem.h"

class CPushButton;
class QLabel;

// A grey tip in the middle of the view: nudges, recalls, remote-assistance
// notices. A recall of one's own text offers "重新编辑".
class CSessionTipBoxItem : public CSessionItem
{
    Q_OBJECT

public:
    explicit CSessionTipBoxItem(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const override;
    void setReeditVisible(bool visible);
    bool isReeditVisible() const;
    CPushButton* reeditButton() const { return m_reedit; }

signals:
    void reeditClick();

public slots:
    void onReeditClick();

private:
    QLabel* m_label = nullptr;
    CPushButton* m_reedit = nullptr;
};
