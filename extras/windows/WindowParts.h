#pragma once

#include <QColor>
#include <QString>

class CFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

// Pieces the small extension windows share.
namespace extras_windows {

// The font every text of these windows names.
extern const char* const kFontFamily; // "Microsoft YaHei"

// A title row of the given height: 20 px, the title label, stretch, the
// frame's close button, 10 px and a gap as wide as the frame's border. The
// row becomes the frame's title bar; the label is returned through title.
QWidget* makeTitleRow(CFrame* frame, QWidget* parent, int height, QLabel*& title);

// Where the parts of a header sit and how its texts look.
struct HeaderLook
{
    int titleHeight = 37;
    int logoTop = 17;      // gap between the title row and the logo
    int logoBottom = 18;   // gap between the logo and the name label
    int titleFontSize = 13;
    // The key of the name label's colour in the window's skin section.
    const char* nameColorKey = "FontColor";
    // The name label's selection mode (CLabelEx).
    int nameMode = 0;
};

// The skinned top of the new-version and about windows: the frame's inner
// widget (with the drop shadow) and its column holding the title row, the
// 90 x 90 logo and the product name line, all centred. The window goes on
// adding its own rows to column().
class CWindowHeader
{
public:
    CWindowHeader(CFrame* frame, const HeaderLook& look, const QString& title);

    QWidget* inner() const { return m_inner; }
    QVBoxLayout* column() const { return m_column; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* logo() const { return m_logo; }
    QLabel* nameLabel() const { return m_name; }

    // The logo shows the picture (its largest size) scaled to 90 x 90.
    void setLogo(const QString& imagePath);

    // The frame's border (1 px, radius 2, [public] SubWindowBorderColor) and
    // background ([section] NorBkcolor), the title and name fonts. The
    // skin's group is left on section; returns the background colour. Does
    // nothing without a skin.
    QColor loadSkin(const QString& section);

private:
    CFrame* m_frame;
    HeaderLook m_look;
    QWidget* m_inner = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_logo = nullptr;
    QLabel* m_name = nullptr;
};

} // namespace extras_windows
