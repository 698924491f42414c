// The picture button draws, in every state, what a tool button with the
// equivalent style sheet draws, and reads a state's picture only when it
// first shows it.
#include "KitTestEnvironment.h"

#include "ui/kit/PictureButton.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// A picture with a diagonal and a border of its own colour, so that a
// shifted, clipped or wrongly scaled copy differs.
QString writePicture(const QTemporaryDir& dir, const QString& name, QSize size, QColor colour)
{
    // A transparent ground lets what lies behind the button show through, so the blending is
    // compared as well as the lines.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2));
    // The 2 px pen reaches 1 px to each side of the line, so the rectangle is drawn 1 px in: for
    // 16 x 16 it runs from 1 to 15 and the stroke covers 0 to 16, with nothing cut off.
    painter.drawRect(image.rect().adjusted(1, 1, -1, -1));
    painter.drawLine(0, 0, size.width(), size.height());
    painter.end();
    const QString path = dir.filePath(name);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(image.save(path));
    return path;
}

enum class State
{
    Normal,
    Hover,
    Pressed,
};

void putInState(QToolButton& button, State state)
{
    // Sets the state without a real mouse. Pressed keeps the under-mouse mark as well, as a real
    // press does, so both the hover and the pressed rules of a style sheet match it.
    button.setAttribute(Qt::WA_UnderMouse, state != State::Normal);
    button.setDown(state == State::Pressed);
}

// The default rectangle, with its size of -1, grabs the whole widget. Pending events are handled
// first, and one fixed format lets the images be compared directly.
QImage drawn(QWidget& widget, const QRect& part = QRect(QPoint(0, 0), QSize(-1, -1)))
{
    QApplication::processEvents();
    return widget.grab(part).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(PictureButton, DrawsWhatTheStyleSheetDrew)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char* what;
        QSize button;
        QSize picture;
        CPictureButton::Fit fit;
        bool withPressed;
    };
    const QList<Case> cases{
        {"border image, its own size", {22, 26}, {22, 26}, CPictureButton::Fit::Stretch, true},
        {"border image, stretched", {30, 20}, {12, 12}, CPictureButton::Fit::Stretch, true},
        {"image, its own size", {20, 20}, {20, 20}, CPictureButton::Fit::Contain, false},
        {"image, scaled down", {14, 14}, {16, 16}, CPictureButton::Fit::Contain, false},
        {"image, smaller than the button", {24, 18}, {10, 14}, CPictureButton::Fit::Contain, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The number keeps the files of the cases apart: the first case writes 0n.png, 0h.png and
        // 0p.png, the next starts at 1n.png.
        const QString tag = QString::number(index++);
        const QString normal = writePicture(dir, tag + QStringLiteral("n.png"), c.picture, Qt::blue);
        const QString hover = writePicture(dir, tag + QStringLiteral("h.png"), c.picture, Qt::green);
        const QString pressed =
            c.withPressed ? writePicture(dir, tag + QStringLiteral("p.png"), c.picture, Qt::red) : QString();
        // Border-image stretches the picture over the button, 12 x 12 to 30 x 20 in the second
        // case, while image keeps its proportions; these are the equivalents of the two fits.
        const QString property = c.fit == CPictureButton::Fit::Stretch ? QStringLiteral("border-image")
                                                                        : QStringLiteral("image");
        QString sheet = QStringLiteral("QToolButton{border:none;background:transparent;%1:url(%2);}"
                                       "QToolButton:hover{%1:url(%3);}")
                            .arg(property, normal, hover);
        // The pressed rule comes last so that it wins over hover, which matches too. Without it a
        // pressed button goes on showing the hover picture, and the picture button, given an empty
        // path, must do the same.
        if (c.withPressed)
            sheet += QStringLiteral("QToolButton:pressed{%1:url(%2);}").arg(property, pressed);

        QWidget host;
        host.resize(80, 40);
        auto* styled = new QToolButton(&host);
        styled->setStyleSheet(sheet);
        styled->setGeometry(QRect(QPoint(2, 2), c.button));
        // Both buttons share one host and must not overlap: the widest, 30 px, ends at 32 on the
        // left and at 70 on the right, inside the 80 px.
        auto* picture = new CPictureButton(&host);
        picture->setPictures(normal, hover, pressed, c.fit);
        picture->setGeometry(QRect(QPoint(40, 2), c.button));
        host.show();
        for (const State state : {State::Normal, State::Hover, State::Pressed}) {
            SCOPED_TRACE(static_cast<int>(state));
            putInState(*styled, state);
            putInState(*picture, state);
            // As the window shows them: over what lies behind them.
            const QImage expected = drawn(host, styled->geometry());
            EXPECT_EQ(drawn(host, picture->geometry()), expected);
            // Guards against two empty drawings passing as equal. If the sheet's picture failed to
            // load, the grab would be one flat colour, the same as this image filled from its
            // corner pixel.
            QImage blank(expected.size(), expected.format());
            blank.fill(expected.pixel(0, 0));
            EXPECT_NE(expected, blank) << "the style sheet drew nothing";
        }
    }
}

// The pictures of the other states are read when first shown: a file
// changed after the button was made and drawn shows as it is then.
TEST(PictureButton, ReadsAStatesPictureWhenItFirstShows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString normal = writePicture(dir, QStringLiteral("n.png"), {16, 16}, Qt::blue);
    const QString hover = dir.filePath(QStringLiteral("h.png"));
    const QString pressed = dir.filePath(QStringLiteral("p.png"));
    CPictureButton button;
    // Only the normal picture exists at this point; the other two are just paths, which must not
    // be read yet.
    button.setPictures(normal, hover, pressed);
    button.resize(16, 16);
    button.show();
    EXPECT_EQ(button.shownPicture(), normal);
    const QImage first = drawn(button);
    // The diagonal passes through the middle of pixel (8, 8), and its 2 px pen covers the pixel
    // whole, so antialiasing leaves the pure colour there. The button has the picture's size, so
    // nothing is scaled.
    EXPECT_EQ(first.pixelColor(8, 8), QColor(Qt::blue)) << "the normal picture is drawn";

    // Neither file existed when the normal state was drawn.
    writePicture(dir, QStringLiteral("h.png"), {16, 16}, Qt::green);
    // The names repeat those of the paths handed to setPictures, so the files appear exactly where
    // the button will look.
    writePicture(dir, QStringLiteral("p.png"), {16, 16}, Qt::red);
    putInState(button, State::Hover);
    EXPECT_EQ(button.shownPicture(), hover);
    EXPECT_EQ(drawn(button).pixelColor(8, 8), QColor(Qt::green));
    putInState(button, State::Pressed);
    EXPECT_EQ(button.shownPicture(), pressed);
    EXPECT_EQ(drawn(button).pixelColor(8, 8), QColor(Qt::red));
    putInState(button, State::Normal);
    // Compared whole, not by one pixel: having shown the other states must leave no trace in the
    // normal one.
    EXPECT_EQ(drawn(button), first);
}
