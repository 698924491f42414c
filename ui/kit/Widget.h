#pragma once

#include "ui/kit/CustomWidget.h"

#include <QWidget>

// The plain kit widget: paints its style sheet's background and can carry a
// rounded mask.
class CWidget : public QWidget, public CCustomWidget
{
    Q_OBJECT

public:
    explicit CWidget(QWidget* parent = nullptr);

    // Style managers set sheets through here, so a subclass can react.
    virtual void setStyleSheet(const QString& sheet);
    // The last ancestor of the parent chain, or the widget itself.
    QWidget* topWindow() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
