#pragma once

#include "ui/chat/Face.h"
#include "ui/kit/Widget.h"

#include <QList>
#include <QPixmap>

class CFaceGrid;

// The emoticon picker: a borderless pop-up with the pickable faces as a grid
// of 15 columns. A click reports the face and closes the pop-up.
class CFaceWin : public CWidget
{
    Q_OBJECT

public:
    // An empty path takes the skin's "/ExpressionBox/expressionboxbk.png".
    explicit CFaceWin(const QString& background = QString(), QWidget* parent = nullptr);

    CFace selectedFace() const { return m_selected; }
    // Builds the grid of the faces the picker offers; the caller places it.
    QWidget* buildFaceGrid(QWidget* owner, const QList<CFace*>* faces);
    QList<CFaceGrid*> cells() const;

signals:
    void selectFace();

public slots:
    void onSelFace(CFace* face);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CFace m_selected;
    QPixmap m_background;
    QWidget* m_grid = nullptr;
};
