#pragma once

#include <QSize>

class QObject;
class QWidget;

// The mix-in every kit widget and window carries: the widget it works on, the
// click-keeping switch and the rounded-corner mask.
class CCustomWidget
{
public:
    CCustomWidget() = default;
    virtual ~CCustomWidget() = default;

    // The outermost window of the bound widget; null without one.
    virtual QWidget* topWindow() const;

    QWidget* setWidget(QWidget* widget);
    QWidget* widget() const { return m_widget; }

    // When on, kit buttons keep their presses and releases instead of passing
    // them on to the parent (a list row, say).
    void setKeepClicks(bool keep) { m_keepClicks = keep; }
    bool isKeepClicks() const { return m_keepClicks; }

    // Turning the mask off clears it at once; turning it on builds it at the
    // next paint.
    void setRoundMask(bool on);
    bool isRoundMask() const { return m_roundMask; }
    // Masks the widget to a rounded rectangle of its style's largest radius.
    // Called from every paint, it builds the mask only when the widget's size
    // or that radius changed since it was last built.
    void updateRoundMask(QWidget* widget);

    // Whether the bound widget inherits the class of the sample object.
    bool inheritsClassOf(const QObject* sample) const;

private:
    bool m_keepClicks = false;
    QWidget* m_widget = nullptr;
    bool m_roundMask = false;
    // What the mask in place was built for; an invalid size: none built.
    QSize m_maskSize;
    int m_maskRadius = 0;
};
