#include "ui/kit/Frame.h"

#include "foundation/gui/WindowHelpers.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/HBoxLayout.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

// Pop-ups and tool tips are placed by whoever opens them.
bool isSelfPlacedType(Qt::WindowType type)
{
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen;
}

// The scroll area's widget when the window's top band stays in place: the
// content sits in it moved up by the band's height, so the part of the
// content under the band is not shown twice.
class CTopCutContent : public QWidget
{
public:
    CTopCutContent(QWidget* content, int cut) : m_content(content), m_cut(cut)
    {
        setObjectName(QStringLiteral("FrameScrollContent"));
        content->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        m_content->setGeometry(0, -m_cut, width(), height() + m_cut);
        QWidget::resizeEvent(event);
    }

private:
    QWidget* m_content;
    int m_cut;
};

// The window's top band above its scroll area: it holds the title bar, with
// its close button, over the content's top. Where the window's top is a
// picture, the band shows the content at the current scroll position, so the
// picture scrolls under the title bar as one piece instead of being cut at
// the band's lower edge; elsewhere the band keeps the content's own top in
// place and the content scrolls below it, so that no control is drawn in the
// band, where a click would not reach it.
class CTitleBand : public QWidget
{
public:
    CTitleBand(QWidget* window, QWidget* content, QWidget* bar, QWidget* holder, int height, bool scrollsUnder)
        : QWidget(window), m_content(content), m_bar(bar), m_holder(holder), m_scrollsUnder(scrollsUnder)
    {
        setObjectName(QStringLiteral("FrameTitleBand"));
        setFixedHeight(height);
        bar->setParent(this);
        bar->show();
        // Anything drawn anew in the window may be what lies under the band.
        window->installEventFilter(this);
    }

    void setScroller(QAbstractScrollArea* scroller)
    {
        m_scroller = scroller;
        for (QScrollBar* bar : {scroller->horizontalScrollBar(), scroller->verticalScrollBar()}) {
            connect(bar, &QScrollBar::valueChanged, this, [this] { update(); });
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && !m_painting) {
            placeBar();
            update();
        }
        return QWidget::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        placeBar();
        QWidget::resizeEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!m_content) {
            return;
        }
        m_painting = true;
        const QPoint scrolled =
            m_scroller ? QPoint(m_scroller->horizontalScrollBar()->value(),
                                m_scrollsUnder ? m_scroller->verticalScrollBar()->value() : 0)
                       : QPoint();
        const qreal ratio = devicePixelRatioF();
        QImage strip(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        strip.setDevicePixelRatio(ratio);
        strip.fill(Qt::transparent);
        // The title bar's place in the content is an empty stand-in.
        m_content->render(&strip, QPoint(), QRegion(QRect(scrolled, size())), QWidget::DrawChildren);
        QPainter painter(this);
        painter.drawImage(0, 0, strip);
        painter.end();
        m_painting = false;
        fitGlyphs(strip);
    }

private:
    // Where the stand-in lies, within the band's width.
    void placeBar()
    {
        if (!m_bar || !m_holder || !m_content) {
            return;
        }
        QRect at(m_holder->mapTo(m_content, QPoint(0, 0)), m_bar->size());
        if (at.right() >= width()) {
            at.moveLeft(std::max(0, width() - at.width()));
        }
        if (m_bar->geometry() != at) {
            m_bar->setGeometry(at);
        }
    }

    // The title bar's buttons stay readable over whatever scrolls under
    // them: light glyphs on a dark picture, dark ones on a light page.
    void fitGlyphs(const QImage& strip)
    {
        auto* bar = qobject_cast<CCustomTitleBar*>(m_bar.data());
        QToolButton* close = bar ? bar->closeBtn() : nullptr;
        if (!close || !close->isVisibleTo(this)) {
            return;
        }
        const qreal ratio = strip.devicePixelRatio();
        const QRect under(QRectF(QRectF(close->mapTo(this, QPoint(0, 0)), close->size()).topLeft() * ratio,
                                 QSizeF(close->size()) * ratio)
                              .toRect());
        const bool light = isDarkBehind(strip, under.intersected(strip.rect()));
        if (light != bar->lightGlyphs()) {
            // Not while painting: the new glyphs ask for a paint of their own.
            QPointer<CCustomTitleBar> target(bar);
            QMetaObject::invokeMethod(
                this, [target, light] {
                    if (target) {
                        target->setLightGlyphs(light);
                    }
                },
                Qt::QueuedConnection);
        }
    }

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_bar;
    QPointer<QWidget> m_holder;
    QPointer<QAbstractScrollArea> m_scroller;
    const bool m_scrollsUnder;
    bool m_painting = false;
};

// Puts an empty stand-in of the same size where `bar` lies, in its parent's
// layout or at its place.
QWidget* standIn(QWidget* bar)
{
    QWidget* owner = bar->parentWidget();
    auto* holder = new QWidget(owner);
    holder->setObjectName(QStringLiteral("FrameTitleBarPlace"));
    holder->setFixedSize(bar->size());
    QLayoutItem* replaced = owner->layout() ? owner->layout()->replaceWidget(bar, holder) : nullptr;
    if (replaced) {
        delete replaced;
    } else {
        holder->setGeometry(bar->geometry());
    }
    holder->setVisible(true);
    return holder;
}

} // namespace

CFrame::CFrame(QWidget* parent, Qt::WindowFlags flags) : QFrame(parent, flags)
{
    setObjectName(QStringLiteral("MainFrame"));
    CStyleManager::attach(this);
    setWindowFlags(Qt::WindowFlags(kFrameFlags));
    setMouseTracking(true);
    CCustomWidget::setWidget(this);
    setRoundMask(false);
    m_dragRect = QRect(0, 0, width(), 47);
}

CFrame::~CFrame()
{
    // Deleted while exec runs (its parent went away, say): end the loop, or
    // the caller would wait for a close that never comes.
    if (m_modalLoop) {
        m_modalLoop->quit();
    }
}

void CFrame::setTitleBar(QWidget* titleBar)
{
    m_titleBar = titleBar;
    if (titleBar) {
        titleBar->installEventFilter(this);
        titleBar->setMouseTracking(true);
    }
}

QWidget* CFrame::createTitleBar()
{
    auto* bar = new CCustomTitleBar(this);
    bar->setFixedHeight(47);
    bar->setFixedHeight(30);
    bar->setContentsMargins(0, 0, 10, 0);

    auto* row = new CHBoxLayout(bar);
    row->setSpacing(5);
    row->setFixedHeight(30);
    row->addStretch();
    QToolButton* setTop = bar->createSetTopBtn(row);
    setTop->hide();
    row->addWidget(setTop);
    row->addWidget(bar->createMinBtn(row));
    row->addWidget(bar->createMaxBtn(row));
    QToolButton* restore = bar->createRestoreBtn(row);
    restore->hide();
    row->addWidget(restore);
    row->addWidget(bar->createCloseBtn(row));

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(row, 0, Qt::AlignTop);
    column->addStretch();
    bar->setLayout(column);
    return bar;
}

void CFrame::initShadow(QWidget* inner)
{
    if (!inner) {
        return;
    }
    loadSkin();
    m_shadow.init(inner);
}

void CFrame::setShadowVisible(bool visible)
{
    m_shadow.setShown(visible);
}

bool CFrame::isInDragRect(const QPoint& p) const
{
    return p.y() <= m_dragRect.height() && p.y() > m_borderWidth && cursor().shape() == Qt::ArrowCursor;
}

void CFrame::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = event->pos();
    m_pressOrigin = event->pos();
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = true;
        if (m_hitRegion == BorderRegion::None) {
            m_dragOffset = event->globalPos() - frameGeometry().topLeft();
        }
    }
    QFrame::mousePressEvent(event);
}

void CFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (!isWindow()) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    if (m_leftPressed && isInDragRect(m_pressOrigin)) {
        const QRect global(mapToGlobal(rect().topLeft()), mapToGlobal(rect().bottomRight()));
        if (global.contains(event->globalPos(), true)) {
            if (isMaxOrFullScreen(this)) {
                // Dragging a maximised window takes it back to its normal size first.
                showMaxRestore();
                QFrame::mouseMoveEvent(event);
            } else {
                move(event->globalPos() - m_dragOffset);
            }
        } else {
            m_leftPressed = false;
        }
        return;
    }
    if (!m_resizeDisabled) {
        borderResize(event);
    }
    QFrame::mouseMoveEvent(event);
}

void CFrame::borderResize(QMouseEvent* event)
{
    const QPoint tl = mapToGlobal(rect().topLeft());
    const QPoint br = mapToGlobal(rect().bottomRight());
    const QPoint g = event->globalPos();
    const int w = m_borderWidth;

    if (!m_leftPressed) {
        const bool left = tl.x() <= g.x() && g.x() <= tl.x() + w;
        const bool right = br.x() - w <= g.x() && g.x() <= br.x();
        const bool top = tl.y() <= g.y() && g.y() <= tl.y() + w;
        const bool bottom = br.y() - w <= g.y() && g.y() <= br.y();
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (left && top) {
            m_hitRegion = BorderRegion::TopLeft;
            shape = Qt::SizeFDiagCursor;
        } else if (right && bottom) {
            m_hitRegion = BorderRegion::BottomRight;
            shape = Qt::SizeFDiagCursor;
        } else if (left && bottom) {
            m_hitRegion = BorderRegion::BottomLeft;
            shape = Qt::SizeBDiagCursor;
        } else if (right && top) {
            m_hitRegion = BorderRegion::TopRight;
            shape = Qt::SizeBDiagCursor;
        } else if (left) {
            m_hitRegion = BorderRegion::Left;
            shape = Qt::SizeHorCursor;
        } else if (right) {
            m_hitRegion = BorderRegion::Right;
            shape = Qt::SizeHorCursor;
        } else if (top) {
            m_hitRegion = BorderRegion::Top;
            shape = Qt::SizeVerCursor;
        } else if (bottom) {
            m_hitRegion = BorderRegion::Bottom;
            shape = Qt::SizeVerCursor;
        } else {
            m_hitRegion = BorderRegion::None;
        }
        setCursor(shape);
        return;
    }

    if (m_hitRegion == BorderRegion::None) {
        return;
    }
    QRect r(tl, br);
    const auto topRule = [&] {
        if (br.y() - g.y() > minimumHeight()) {
            r.setTop(g.y());
        }
    };
    const auto bottomRule = [&] { r.setHeight(g.y() - tl.y()); };
    const auto leftRule = [&] {
        if (br.x() - g.x() > minimumWidth()) {
            r.setLeft(g.x());
        }
    };
    const auto rightRule = [&] { r.setWidth(g.x() - tl.x()); };
    switch (m_hitRegion) {
    case BorderRegion::Top: topRule(); break;
    case BorderRegion::Bottom: bottomRule(); break;
    case BorderRegion::Left: leftRule(); break;
    case BorderRegion::Right: rightRule(); break;
    case BorderRegion::TopLeft:
        leftRule();
        topRule();
        break;
    case BorderRegion::BottomLeft:
        r.setLeft(g.x());
        bottomRule();
        break;
    case BorderRegion::BottomRight:
        rightRule();
        bottomRule();
        break;
    case BorderRegion::TopRight:
        rightRule();
        r.setTop(g.y());
        break;
    case BorderRegion::None: break;
    }
    setGeometry(r);
}

void CFrame::dragResize(QMouseEvent* event)
{
    if (m_leftPressed) {
        const QPoint delta = event->pos() - m_pressPos;
        QRect r = geometry();
        if (m_edgeLeft) {
            r.setLeft(r.left() + delta.x());
        }
        if (m_edgeRight) {
            r.setRight(r.right() + delta.x());
        }
        if (m_edgeTop) {
            r.setTop(r.top() + delta.y());
        }
        if (m_edgeBottom) {
            r.setBottom(r.bottom() + delta.y());
        }
        if (r.width() < minimumWidth() && r.height() < minimumHeight()) {
            return;
        }
        setGeometry(r);
        m_pressPos = event->pos();
        return;
    }
    if (m_borderWidth <= 0) {
        return;
    }
    const QPoint p = event->pos();
    const int w = m_borderWidth;
    m_edgeLeft = p.x() <= w && p.x() < width() - w;
    m_edgeRight = p.x() >= width() - w && p.x() > w;
    m_edgeTop = p.y() <= w && p.y() < height() - w;
    m_edgeBottom = p.y() >= height() - w && p.y() > w;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if ((m_edgeLeft && m_edgeTop) || (m_edgeRight && m_edgeBottom)) {
        shape = Qt::SizeFDiagCursor;
    } else if ((m_edgeLeft && m_edgeBottom) || (m_edgeRight && m_edgeTop)) {
        shape = Qt::SizeBDiagCursor;
    } else if (m_edgeLeft || m_edgeRight) {
        shape = Qt::SizeHorCursor;
    } else if (m_edgeTop || m_edgeBottom) {
        shape = Qt::SizeVerCursor;
    }
    setCursor(shape);
}

void CFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (isWindow() && m_leftPressed && isInDragRect(m_pressOrigin)) {
        const QPoint topLeft = event->globalPos() - m_pressOrigin;
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int desktopTop = screen ? screen->virtualGeometry().top() : 0;
        if (topLeft.y() < desktopTop && topWindow() == this && !m_resizeDisabled) {
            move(topLeft.x(), 0);
            showMaximizedToDesktop(this);
        }
    }
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = false;
        if (m_hitRegion != BorderRegion::None) {
            releaseMouse();
            setCursor(Qt::ArrowCursor);
        }
    }
    QFrame::mouseReleaseEvent(event);
}

void CFrame::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (isInDragRect(event->pos()) && isWindow() && event->button() != Qt::RightButton
        && titleDoubleClicked(event)) {
        event->accept();
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

bool CFrame::titleDoubleClicked(QMouseEvent*)
{
    return showMaxRestore();
}

bool CFrame::showMaxRestore()
{
    if (isWindow() && m_resizeDisabled) {
        return false;
    }
    QWidget* top = topWindow();
    if (!top) {
        return false;
    }
    if (auto* bar = qobject_cast<CCustomTitleBar*>(m_titleBar)) {
        // The buttons of the state the toggle is about to enter.
        const bool maximised = top->isMaximized();
        if (bar->maxBtn()) {
            bar->maxBtn()->setVisible(maximised);
        }
        if (bar->restoreBtn()) {
            bar->restoreBtn()->setVisible(!maximised);
        }
    }
    if (isWindow()) {
        if (isMaxOrFullScreen(this)) {
            showNormal();
        } else {
            showMaximizedToDesktop(this);
        }
        return false;
    }
    if (auto* frame = qobject_cast<CFrame*>(top)) {
        frame->showMaxRestore();
        return true;
    }
    return false;
}

void CFrame::updateMask()
{
    if (isRoundMask()) {
        updateRoundMask(this);
    }
}

void CFrame::updateShadowForState()
{
    if (isWindow() && topWindow() == this) {
        m_shadow.setShown(!isMaxOrFullScreen(this));
    }
}

void CFrame::paintEvent(QPaintEvent* event)
{
    updateMask();
    updateShadowForState();
    QFrame::paintEvent(event);
}

void CFrame::updateTitleButtons()
{
    QWidget* top = topWindow();
    auto* bar = qobject_cast<CCustomTitleBar*>(m_titleBar);
    if (!top || !bar) {
        return;
    }
    if (bar->maxBtn() && bar->maxBtn()->isEnabled()) {
        const bool big = isMaxOrFullScreen(top);
        bar->maxBtn()->setVisible(!big);
        if (bar->restoreBtn()) {
            bar->restoreBtn()->setVisible(big);
        }
    }
}

void CFrame::resizeEvent(QResizeEvent* event)
{
    updateTitleButtons();
    QFrame::resizeEvent(event);
}

void CFrame::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
}

void CFrame::keyPressEvent(QKeyEvent* event)
{
    // Reached when the control holding the keyboard left Escape unused: an
    // open list or a menu takes it first.
    if (m_closesOnEscape && isWindow() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void CFrame::closeEvent(QCloseEvent* event)
{
    QFrame::closeEvent(event);
    emit winClose(this);
    if (m_modalLoop) {
        m_modalLoop->quit();
    }
}

void CFrame::showEvent(QShowEvent* event)
{
    if (!m_firstShown) {
        onFirstShow();
        loadSkin();
        m_firstShown = true;
        fitToScreen();
        placeUnplacedWindow();
        if (m_sizeRestored && isWindow()) {
            // Wider than its screen, it reaches onto the next one, not off
            // the desktop.
            const QRect kept = keptOnDesktop(geometry(), workAreas());
            if (kept.topLeft() != pos()) {
                move(kept.topLeft());
            }
        }
    }
    QFrame::showEvent(event);
}

void CFrame::fitToScreen()
{
    // A window never opens larger than the screen's work area: at a large
    // scale factor its logical size can exceed the screen. A window the user
    // can resize gets a minimum that fits; content that cannot shrink (a
    // fixed-size window, or a layout whose least size is too large) is shown
    // in a scroll area, so that every part of it can still be reached.
    //
    // The offscreen platform's screen is a fixed stand-in that nobody looks
    // at: windows keep the size they were made with there.
    if (!isWindow() || isSelfPlacedType(windowType())
        || QGuiApplication::platformName() == QLatin1String("offscreen")) {
        return;
    }
    const QScreen* onScreen = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!onScreen) {
        return;
    }
    const QSize area = onScreen->availableGeometry().size();
    // A size the user left the window at is cut only where the whole desktop
    // cannot hold it; any other is kept within one screen.
    const QSize room = m_sizeRestored ? keptOnDesktop(QRect(QPoint(), size()), workAreas()).size() : area;
    const bool fixed = minimumSize() == maximumSize();
    if (!fixed) {
        const QSize least = layout() ? layout()->totalMinimumSize() : QSize(0, 0);
        if (least.width() <= area.width() && least.height() <= area.height()) {
            // The content can shrink to the screen: only the window's own
            // minimum and size are bounded.
            setMinimumSize(minimumSize().boundedTo(area));
            resize(size().boundedTo(room));
            return;
        }
    } else if (width() <= area.width() && height() <= area.height()) {
        return;
    }
    const QSize needed = fixed ? size() : minimumSize().expandedTo(layout()->totalMinimumSize());

    const QMargins margins = contentsMargins();
    const QSize inner = needed - QSize(margins.left() + margins.right(), margins.top() + margins.bottom());

    // The title bar, with the close button, stays above the scroll area: the
    // band from the window's top to the title bar's bottom does not scroll.
    if (layout()) {
        layout()->activate();
    }
    QWidget* title = m_titleBar;
    int band = 0;
    if (title && isAncestorOf(title) && title->isVisibleTo(this)) {
        band = title->mapTo(this, QPoint(0, title->height())).y() - margins.top();
        if (band <= 0 || band > area.height() / 3) {
            band = 0;
        }
    }

    auto* content = new QWidget;
    const QList<QWidget*> loose = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (QLayout* own = layout()) {
        content->setLayout(own); // takes the layout and the widgets it holds
    }
    for (QWidget* child : loose) {
        // Widgets placed by hand keep their place in the content.
        if (child->parentWidget() == this && !child->isWindow()) {
            const QRect at = child->geometry().translated(-margins.left(), -margins.top());
            const bool hidden = child->isHidden();
            child->setParent(content);
            child->setGeometry(at);
            child->setVisible(!hidden);
        }
    }
    QWidget* scrolled = content;
    CTitleBand* titleBand = nullptr;
    if (band > 0) {
        QWidget* holder = standIn(title);
        scrolled = new CTopCutContent(content, band);
        titleBand = new CTitleBand(this, content, title, holder, band, m_scrollsUnderTitleBar);
    } else {
        content->setObjectName(QStringLiteral("FrameScrollContent"));
    }
    const QSize shownInner = inner - QSize(0, band);
    if (fixed) {
        scrolled->setFixedSize(shownInner);
    } else {
        scrolled->setMinimumSize(shownInner);
    }

    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("FrameScrollArea"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(scrolled);
    if (titleBand) {
        titleBand->setScroller(scroller);
    }
    // The window's own look shows through.
    scroller->viewport()->setAutoFillBackground(false);
    scrolled->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (titleBand) {
        column->addWidget(titleBand);
    }
    column->addWidget(scroller);

    // Room for the scroll bar across the side that still fits.
    const int bar = scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller);
    QSize fitted = needed;
    if (needed.height() > area.height() && needed.width() <= area.width()) {
        fitted.rwidth() += bar;
    }
    if (needed.width() > area.width() && needed.height() <= area.height()) {
        fitted.rheight() += bar;
    }
    fitted = fitted.boundedTo(area);
    if (fixed) {
        setFixedSize(fitted);
    } else {
        setMinimumSize(fitted);
        resize(size().expandedTo(fitted).boundedTo(room.expandedTo(fitted)));
    }
    scroller->show();
    if (titleBand) {
        titleBand->show();
    }
}

void CFrame::restoreSize(const QSize& saved)
{
    resize(saved);
    m_sizeRestored = true;
}

QList<QRect> CFrame::workAreas() const
{
    QList<QRect> areas;
    for (const QScreen* each : QGuiApplication::screens()) {
        areas.append(each->availableGeometry());
    }
    return areas;
}

void CFrame::placeUnplacedWindow()
{
    // A window nobody placed would land wherever the desktop puts it: at the
    // screen's corner without a window manager. It opens centred on the
    // window it belongs to (its parent's, else the active one), or on the
    // screen.
    if (!isWindow() || testAttribute(Qt::WA_Moved) || isSelfPlacedType(windowType())) {
        return;
    }
    QWidget* opener = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (opener == this || (opener && !opener->isVisible())) {
        opener = nullptr;
    }
    centerWindow(this, opener);
}

bool CFrame::eventFilter(QObject* watched, QEvent* event)
{
    return QFrame::eventFilter(watched, event);
}

void CFrame::placeWindow()
{
    if (!isWindow() || (m_showPosition != ShowAtCursor && m_showPosition != ShowKeepOrAtCursor)) {
        return;
    }
    if (m_showPosition == ShowKeepOrAtCursor && popupRectAt(pos(), size()).topLeft() == pos()) {
        return;
    }
    move(popupRectAt(QCursor::pos(), size()).topLeft());
}

void CFrame::show()
{
    placeWindow();
    QFrame::show();
}

void CFrame::showCenter()
{
    placeWindow();
    QFrame::show();
    centerWindow(this, nullptr);
}

int CFrame::exec()
{
    placeWindow();
    const bool wasShowModal = testAttribute(Qt::WA_ShowModal);
    const Qt::WindowModality modality = windowModality();
    setAttribute(Qt::WA_ShowModal, true);
    setWindowModality(Qt::ApplicationModal);
    show();

    QPointer<CFrame> alive(this);
    QEventLoop loop;
    m_modalLoop = &loop;
    const int result = loop.exec(QEventLoop::DialogExec);
    if (alive) {
        m_modalLoop = nullptr;
        setAttribute(Qt::WA_ShowModal, wasShowModal);
        setWindowModality(modality);
    }
    return result;
}

void CFrame::showAndActive()
{
    if (isHidden()) {
        show();
        return;
    }
    if (isMinimized()) {
        if (windowState() & Qt::WindowMaximized) {
            showMaximizedToDesktop(this);
        } else {
            showNormal();
        }
    }
    activateWindow();
    raise();
}

void CFrame::showAndTop()
{
    showNormal();
    // No "topmost and back" on X11: raising and activating brings it forward.
    raise();
    activateWindow();
    setFocus();
    show();
    activateWindow();
}
