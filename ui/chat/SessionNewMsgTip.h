#pragma once

#include "ui/kit/HBoxLayout.h"

class QLabel;

// "有n条新消息" in the bottom-right corner of the view while the person reads
// further up; a click scrolls to the end.
class CSessionNewMsgTip : public CHBoxLayout
{
    Q_OBJECT

public:
    explicit CSessionNewMsgTip(QWidget* view);
    void addCount(int n);
    int count() const { return m_count; }
    QString text() const;
    void reset();
    void placeAtCorner();

signals:
    void clicked();

public slots:
    void onClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count = 0;
    QLabel* m_label = nullptr;
    QColor m_border;
};
