#pragma once

#include "ui/chat/SessionRichItem.h"

#include <QPair>

class CBubbleBottomLy;

// A picture message: still pictures fill the bubble; GIF pictures play
// beside it; a position shows its map picture with the address strip. The
// parts are made when the row is first shown (at once for GIF pictures);
// until then the row keeps its picture and address and has the height they
// will give it.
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
    QSize sizeHint() const override;

protected:
    QList<QWidget*> watchedParts() const override;
    void fillParts() override;

private:
    QString sampleKey(const QString& what) const;
    QPair<QSize, QSize> sampleSizes() const;

    QString m_imagePath;
    // A still picture given before the parts were made, at its shown size.
    QSize m_pictureSize;
    QString m_pendingMapText;
    CBubbleBottomLy* m_mapText = nullptr;
};

// The row height a picture row takes after its picture changed the height by
// delta; never below 40.
int grownRowHeight(int rowHeight, int delta);
// Keeps the view at its bottom when it was there before the row grew.
void applyRowGrowth(CSessionItem* row, int delta);
