/*
 * Builds the widgets a card is made of and returns them to the caller, which places them. No state
 * is kept between calls: the colour search works only on the image it gets, and the field table is
 * read afresh from the signed-in account's environment each time.
 */
#include "ui/contacts/CardParts.h"

#include "foundation/LocalEnvironment.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/Frame.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/KitFonts.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/StyleManager.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace CardParts {

// The layout is installed on the card itself, so rows the caller adds to the returned column land
// below the hidden bar.
QVBoxLayout* startColumn(CFrame* card)
{
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* bar = card->createTitleBar();
    card->setTitleBar(bar);
    bar->hide();
    layout->addWidget(bar);
    return layout;
}

void labelLook(QWidget* label, int pixels, bool bold, const QColor& colour)
{
    CStyleManager look(label);
    look.setFontFamily(kitFontFamily());
    look.setFontSize(pixels);
    // A false flag leaves the weight as it was; it does not reset an already bold label.
    if (bold)
        look.setFontWeight(75);
    if (colour.isValid())
        look.setTextColor(colour);
}

CHeadWidget* makeAvatar(QWidget* parent, int size)
{
    auto* avatar = new CHeadWidget(parent);
    avatar->setIconSize(QSize(size, size));
    avatar->setStyleSheet(QStringLiteral("QPushButton:focus{padding: -3;}"));
    avatar->setCursor(Qt::ArrowCursor);
    return avatar;
}

// Sorts the opaque pixels into buckets by the top four bits of each channel and returns the
// average of the fullest bucket, so nearly equal shades count together. A pixel of red 43, green
// 169, blue 247 has the parts 2, 10 and 15 and goes to key 2 * 256 + 10 * 16 + 15 = 687.
QColor openPartsColour(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return QColor();
    // The cast to QRgb below needs 32-bit pixels with colours not premultiplied by alpha.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    struct Bucket
    {
        double weight = 0, red = 0, green = 0, blue = 0;
    };
    QHash<int, Bucket> buckets;
    int main = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) < 255)
                continue;
            const int key = (qRed(pixel) >> 4) << 8 | (qGreen(pixel) >> 4) << 4 | qBlue(pixel) >> 4;
            Bucket& bucket = buckets[key];
            bucket.weight += 1;
            bucket.red += qRed(pixel);
            bucket.green += qGreen(pixel);
            bucket.blue += qBlue(pixel);
            // The leader is kept up to date while counting; on a tie the earlier leader stays.
            if (main < 0 || bucket.weight > buckets.value(main).weight)
                main = key;
        }
    }
    // Still -1 when no pixel was opaque, which would otherwise mean a division by a weight of
    // zero.
    if (main < 0)
        return QColor();
    const Bucket bucket = buckets.value(main);
    return QColor(int(bucket.red / bucket.weight), int(bucket.green / bucket.weight), int(bucket.blue / bucket.weight));
}

CPushButton* makeSendButton(QWidget* parent)
{
    auto* button = new CPushButton(QStringLiteral("发消息"), parent);
    button->setFixedSize(220, 35);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

ModuleConfigInfo personalCardTable()
{
    CLocalEnvironment* env = windowControls().account().localEnvironment();
    return env ? env->moduleConfig().get() : ModuleConfigInfo();
}

// Both button pointers are overwritten with new buttons owned by parent. The row itself has no
// owner until the caller adds it to a layout.
QHBoxLayout* makeButtonPair(QWidget* parent, CPushButton*& first, const QString& firstText, CPushButton*& second,
                            const QString& secondText, QSize size, int gap)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    first = new CPushButton(firstText, parent);
    first->setFixedSize(size);
    row->addWidget(first);
    row->addSpacing(gap);
    second = new CPushButton(secondText, parent);
    second->setFixedSize(size);
    row->addWidget(second);
    row->addStretch();
    return row;
}

} // namespace CardParts
