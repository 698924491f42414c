#include "extras/windows/WindowParts.h"

#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/Frame.h"
#include "ui/kit/LabelEx.h"

#include <QHBoxLayout>
#include <QLabel>

namespace extras_windows {

const char* const kFontFamily = "Microsoft YaHei";

QWidget* makeTitleRow(CFrame* frame, QWidget* parent, int height, QLabel*& title)
{
    auto* row = new QWidget(parent);
    row->setFixedHeight(height);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(20);
    title = new CLabelEx(0);
    title->setParent(row);
    layout->addWidget(title, 0, Qt::AlignVCenter);
    layout->addStretch();
    auto* buttons = static_cast<CCustomTitleBar*>(frame->createTitleBar());
    buttons->setParent(row);
    buttons->setMaxBtnVisible(false);
    buttons->setMinBtnVisible(false);
    buttons->setFixedWidth(40);
    layout->addWidget(buttons, 0, Qt::AlignVCenter);
    layout->addSpacing(10);
    layout->addSpacing(frame->borderWidth());
    frame->setTitleBar(row);
    return row;
}

} // namespace extras_windows
