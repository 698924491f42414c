#pragma once

#include <QFrame>

// The logo on a white frame that fills an empty card column.
class CContactsLogo : public QFrame
{
    Q_OBJECT

public:
    explicit CContactsLogo(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
