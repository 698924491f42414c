#pragma once

#include "ui/chat/SessionRichItem.h"

class CBubbleBottomLy;

// A picture message: still pictures fill the bubble; GIF pictures play
// beside it; a position shows its map picture with the address strip.
class CSessionImageItem : public CSessionRichItem
{
    Q_OBJECT

public:
    explicit CSessionImageItem(int direction, QWidget* parent = nullptr);

    void setImage(const QString& path);
    const QString& imagePath() const { return m_imagePath; }
    void setMapText(const QString& text);
    QString mapText() const;
    void placeMapText();
    // The size a picture is shown at: fitted into 256 x 128.
    static QSize shownSize(const QSize& picture);

protected:
    QList<QWidget*> watchedParts() const override;

private:
    QString m_imagePath;
    CBubbleBottomLy* m_mapText = nullptr;
};

// The row height a picture row takes after its picture changed the height by
// delta; never below 40.
int grownRowHeight(int rowHeight, int delta);
// Keeps the view at its bottom when it was there before the row grew.
void applyRowGrowth(CSessionItem* row, int delta);
