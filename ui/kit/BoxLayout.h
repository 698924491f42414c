#pragma once

#include "ui/kit/Widget.h"

class QBoxLayout;
class QLayout;

// A widget that carries its own box layout (margin and spacing 0), so a row
// or column of children can be placed, styled and addressed as one widget.
// Children are addressed by their "id" property.
class CBoxLayout : public CWidget
{
    Q_OBJECT

public:
    // 1 horizontal, anything else vertical.
    explicit CBoxLayout(int direction, QWidget* parent = nullptr);

    void addWidget(QWidget* widget, int stretch = 0, Qt::Alignment alignment = Qt::Alignment());
    void addLayout(QLayout* layout, int stretch = 0);
    void addSpacing(int size);
    void addStretch(int stretch = 0);
    void setMargin(int margin);
    void setSpacing(int spacing);
    QBoxLayout* boxLayout() const { return m_layout; }

    // The first direct child widget whose id matches; null when none does.
    QWidget* widgetById(const QString& id) const;
    // Shows the children with the id and hides the others; null (and nothing
    // changed) when no child has it.
    QWidget* showWidgetById(const QString& id);
    // Shows the one child and hides the others; false for a foreign widget.
    bool showWidget(QWidget* widget);
    // Deletes every child widget, nested layout, spacing and stretch at once;
    // never call it from a child's own signal.
    void clear();

private:
    QList<QWidget*> itemWidgets() const;

    QBoxLayout* m_layout = nullptr;
};
