#pragma once

#include "ui/kit/Widget.h"

class QLabel;
class QTimer;

// The round red badge counting the seconds before a burn-after-reading
// message disappears.
class CCountdownWidget : public CWidget
{
    Q_OBJECT

public:
    explicit CCountdownWidget(QWidget* parent = nullptr);
    // Shows n and ticks every second; n below 1 stops and hides the badge.
    void start(int seconds);
    int seconds() const;
    QTimer* timer() const { return m_timer; }

signals:
    void timeOut();

public slots:
    void onTimeOut();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
};
