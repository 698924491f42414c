#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// A thin transfer bar with its percentage ("50%"). Values above 0 and at
// most 100 are shown.
class CChatProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit CChatProgressBar(QWidget* parent = nullptr);
    void setValue(int percent);
    int value() const;
    QString percentText() const;

private:
    QProgressBar* m_bar = nullptr;
    QLabel* m_label = nullptr;
};
