#pragma once

// What a screen reader can say of a window. Every control a person can act
// on (buttons and tick boxes, also those only the pointer reaches; fields,
// lists and combo boxes that take the focus) that is shown and enabled needs
// a name: its accessible name (or the label it is the buddy of), its text, a
// field's shown hint, or its tip. A window needs a title or a name.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <string>

namespace accessible_names_detail {

// Controls that rightly have no name, by class and object name.
struct Unnamed
{
    const char* className;
    const char* objectName;
    const char* why;
};

inline constexpr Unnamed kUnnamedOnPurpose[] = {
    {"CPushButton", "editUnderline", "a field's one-pixel line, drawn by a button that does nothing"},
};

inline bool unnamedOnPurpose(const QWidget* widget)
{
    for (const Unnamed& entry : kUnnamedOnPurpose) {
        if (widget->inherits(entry.className) && widget->objectName() == QLatin1String(entry.objectName))
            return true;
    }
    return false;
}

inline bool isControl(const QWidget* widget)
{
    if (qobject_cast<const QAbstractButton*>(widget))
        return true;
    const bool takesFocus = widget->focusPolicy() != Qt::NoFocus;
    if (qobject_cast<const QLineEdit*>(widget))
        return takesFocus;
    if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractItemView*>(widget))
        return takesFocus;
    return false;
}

inline QString nameOf(QWidget* widget)
{
    QString name;
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget))
        name = face->text(QAccessible::Name);
    if (name.trimmed().isEmpty())
        name = widget->toolTip();
    if (name.trimmed().isEmpty()) {
        if (auto* field = qobject_cast<QLineEdit*>(widget))
            name = field->placeholderText();
    }
    return name.trimmed();
}

// The class, and the object name unless it is one of the kit's made-up ids.
inline QString labelOf(const QWidget* widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    const QString name = widget->objectName();
    if (!name.isEmpty() && QUuid::fromString(name).isNull())
        text += QLatin1Char('#') + name;
    return text;
}

// A window of its own a person meets: the frames and dialogs, and the
// pop-ups. A menu is read as a menu, by its entries. (A pane drawn on its
// own for its picture is a window only there.)
inline bool isProgramWindow(const QWidget* widget)
{
    if (!widget->isWindow() || widget->inherits("QMenu"))
        return false;
    if (widget->inherits("CFrame") || widget->inherits("QDialog"))
        return true;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Popup || type == Qt::Tool || type == Qt::ToolTip || type == Qt::Dialog;
}

// The control and its parents up to the first one with a name of its own,
// and its window: enough to find it in the code.
inline QString describe(const QWidget* widget)
{
    QString text = labelOf(widget);
    const QWidget* parent = widget->isWindow() ? nullptr : widget->parentWidget();
    for (; parent && !parent->isWindow(); parent = parent->parentWidget()) {
        text += QStringLiteral(" in ") + labelOf(parent);
        if (QUuid::fromString(parent->objectName()).isNull() && !parent->objectName().isEmpty())
            break;
    }
    if (!widget->isWindow())
        text += QStringLiteral(" of ") + labelOf(widget->window());
    return text;
}

} // namespace accessible_names_detail

// The shown windows and controls under `root` (itself included) that a
// screen reader could not name, one line each; empty when there are none.
inline std::string unnamedControls(QWidget* root)
{
    using namespace accessible_names_detail;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    QString found;
    for (QWidget* widget : widgets) {
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        if (widget->isWindow()) {
            if (isProgramWindow(widget) && widget->windowTitle().trimmed().isEmpty()
                && widget->accessibleName().trimmed().isEmpty())
                found += QStringLiteral("window %1: no title or name\n").arg(describe(widget));
            continue;
        }
        if (!widget->isEnabled() || !isControl(widget) || unnamedOnPurpose(widget))
            continue;
        if (nameOf(widget).isEmpty())
            found += QStringLiteral("%1: no name, text or tip\n").arg(describe(widget));
    }
    return found.toStdString();
}
