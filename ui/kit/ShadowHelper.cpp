/*
 * Gives a window's content a drop shadow by making the window frameless and translucent, growing
 * it and moving its look onto the content. The full set-up runs once, from the first init that
 * passes the checks; later calls to init and setShown only shift the margins, and m_shown keeps
 * those shifts balanced.
 */
#include "ui/kit/ShadowHelper.h"

#include "platform/DesktopSession.h"
#include "ui/kit/CustomWidget.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QWidget>
#include <algorithm>

namespace {

int clampSize(int value)
{
    return std::clamp(value, 0, QWIDGETSIZE_MAX);
}

} // namespace

void CShadowHelper::init(QWidget* inner)
{
    if (qApp && qApp->devicePixelRatio() > 1.0) {
        return;
    }
    // Without a compositor the transparent band around the content would be
    // drawn black: the window goes without its shadow there.
    if (!m_inner && !isCompositorRunning()) {
        return;
    }
    if (m_inner) {
        if (!m_shown && m_outer) {
            m_shown = true;
            moveMargins(kMargin);
        }
        return;
    }
    if (!inner) {
        return;
    }
    m_inner = inner;
    m_innerStyle.attach(inner);
    m_outer = inner->parentWidget();
    m_outerStyle.attach(m_outer);
    apply();
}

void CShadowHelper::setShown(bool shown)
{
    if (shown == m_shown || !m_outer) {
        return;
    }
    m_shown = shown;
    // Only the margins move: the effect stays on the content and the window's size is not set
    // again.
    moveMargins(shown ? kMargin : -kMargin);
}

void CShadowHelper::moveMargins(int delta)
{
    const QMargins m = m_outer->contentsMargins();
    m_outer->setContentsMargins(m.left() + delta, m.top() + delta, m.right() + delta, m.bottom() + delta);
}

void CShadowHelper::apply()
{
    if (!m_inner || !m_outer) {
        return;
    }
    m_outer->setWindowFlags(m_outer->windowFlags() | Qt::FramelessWindowHint);
    m_outer->setAttribute(Qt::WA_TranslucentBackground, true);
    moveMargins(kMargin);
    const int grow = 2 * kMargin;
    // The limits go up before the resize, which is held within them: a window fixed at 300 px wide
    // gets 316 for both and ends at 316. An unlimited maximum stays at QWIDGETSIZE_MAX through the
    // clamp.
    m_outer->setMinimumSize(clampSize(m_outer->minimumWidth() + grow), clampSize(m_outer->minimumHeight() + grow));
    m_outer->setMaximumSize(clampSize(m_outer->maximumWidth() + grow), clampSize(m_outer->maximumHeight() + grow));
    m_outer->resize(m_outer->width() + grow, m_outer->height() + grow);

    // The content takes over the window's look, since the window itself is
    // now transparent around it.
    CStyleManager look(m_inner);
    const QColor background = m_outerStyle.backgroundColor();
    look.setBackgroundColor(background.isValid() ? background : QColor(0xff, 0xff, 0xff));
    if (m_outerStyle.borderWidth() >= 0) {
        look.setBorderSize(m_outerStyle.borderWidth());
    }
    look.setBorderSizes(m_outerStyle.borderSize());
    if (m_outerStyle.borderColor().isValid()) {
        look.setBorderColor(m_outerStyle.borderColor());
    }
    if (m_outerStyle.borderColors().hasColor()) {
        look.setBorderColors(m_outerStyle.borderColors());
    }
    if (m_outerStyle.radius().radius() >= 0) {
        look.setRadius(m_outerStyle.radius().radius());
    }
    look.setCornerRadius(m_outerStyle.radius());

    // With no offset the shadow spreads evenly, and its blur of 8 fits the kMargin band; a larger
    // blur needs a larger margin.
    auto* effect = new QGraphicsDropShadowEffect(m_inner);
    effect->setBlurRadius(8);
    effect->setColor(QColor(0, 0, 0, 160));
    effect->setOffset(0, 0);
    m_inner->setGraphicsEffect(effect);

    auto* innerMix = dynamic_cast<CCustomWidget*>(m_inner);
    auto* outerMix = dynamic_cast<CCustomWidget*>(m_outer);
    if (innerMix && outerMix) {
        // The mask setting moves rather than being copied, so the window does not keep it.
        innerMix->setRoundMask(outerMix->isRoundMask());
        outerMix->setRoundMask(false);
    }
    m_shown = true;
}
