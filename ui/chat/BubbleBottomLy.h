#pragma once

#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Skin.h"

class CBubblePiece;
class QLabel;

// The address strip over the bottom edge of a map picture in a bubble.
class CBubbleBottomLy : public CHBoxLayout, public CSkin
{
    Q_OBJECT

public:
    explicit CBubbleBottomLy(int direction, QWidget* parent = nullptr);
    void loadSkin() override;
    QLabel* label() const { return m_label; }
    int direction() const { return m_direction; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label = nullptr;
    int m_direction = 0;
    QImage m_background;
    QList<CBubblePiece*> m_pieces;
};
