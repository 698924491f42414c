#pragma once

#include <QString>

class CFrame;
class QLabel;
class QWidget;

// Pieces the small extension windows share.
namespace extras_windows {

// The font every text of these windows names.
extern const char* const kFontFamily; // "Microsoft YaHei"

// A title row of the given height: 20 px, the title label, stretch, the
// frame's close button, 10 px and a gap as wide as the frame's border. The
// row becomes the frame's title bar; the label is returned through title.
QWidget* makeTitleRow(CFrame* frame, QWidget* parent, int height, QLabel*& title);

} // namespace extras_windows
