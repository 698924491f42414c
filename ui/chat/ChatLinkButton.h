#pragma once

#include <QLabel>

// A text link acting as a button (the file card's "打开", "接收" ...).
class CChatLinkButton : public QLabel
{
    Q_OBJECT

public:
    explicit CChatLinkButton(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked(bool checked = false);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
