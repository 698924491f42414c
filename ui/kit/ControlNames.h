#pragma once

#include <QString>
#include <QWidget>

// What the picture-only controls that recur across the windows are called,
// for screen readers: the same picture has the same name everywhere.
namespace ControlNames {

inline QString clear() { return QStringLiteral("清除"); }
inline QString close() { return QStringLiteral("关闭"); }
inline QString remove() { return QStringLiteral("删除"); }
inline QString back() { return QStringLiteral("返回"); }
inline QString avatar() { return QStringLiteral("头像"); }

// A picture-only control: the tip it shows is also what it is called.
inline void setTipAndName(QWidget* control, const QString& tip)
{
    control->setToolTip(tip);
    control->setAccessibleName(tip);
}

} // namespace ControlNames
