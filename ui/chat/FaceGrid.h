#pragma once

#include "ui/kit/HBoxLayout.h"

class CFace;
class CGifControl;
class CLabel;

// One cell of the emoticon picker: the face's still picture; a GIF face
// plays while the mouse is over it.
class CFaceGrid : public CHBoxLayout
{
    Q_OBJECT

public:
    CFaceGrid(const QString& file, int stillStep, QWidget* parent = nullptr);
    ~CFaceGrid() override;

    CFace* face() const { return m_face; }
    bool isGif() const { return m_isGif; }

signals:
    void selFace(CFace* face);

public slots:
    void onSel(int index);

protected:
    bool event(QEvent* event) override;

private:
    bool m_isGif = false;
    CFace* m_face = nullptr;
    CLabel* m_label = nullptr;
    CGifControl* m_animation = nullptr;
};
