#pragma once

#include "ui/kit/HBoxLayout.h"

class CLabel;

// A short yellow notice along the top or bottom edge of the view.
class CSessionOperTip : public CHBoxLayout
{
    Q_OBJECT

public:
    explicit CSessionOperTip(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CLabel* m_label = nullptr;
};
