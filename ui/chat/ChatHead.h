#pragma once

#include <QWidget>

// The 30 x 30 round avatar of a message row. Reports clicks with the user
// id it shows. Kept here until the widget kit's avatar button is in.
class CChatHead : public QWidget
{
    Q_OBJECT

public:
    explicit CChatHead(QWidget* parent = nullptr);
    void setUserId(const QString& id) { m_userId = id; }
    const QString& userId() const { return m_userId; }
    // Shows the picture (the default avatar when it does not load).
    void setHead(const QString& path);

signals:
    void headClicked(const QString& id);
    void headDbClicked(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString m_userId;
    QPixmap m_picture;
};
