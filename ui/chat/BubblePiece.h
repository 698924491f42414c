#pragma once

#include <QImage>
#include <QWidget>

// One of the eight border pieces of a bubble: draws its picture stretched
// over its rectangle.
class CBubblePiece : public QWidget
{
    Q_OBJECT

public:
    CBubblePiece(const QString& name, QWidget* parent);
    // The picture and which sides keep its size (the others stretch).
    void setPicture(const QImage& picture, bool fixWidth, bool fixHeight);
    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};
