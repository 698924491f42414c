#pragma once

#include "ui/kit/CustomWidget.h"
#include "ui/kit/ShadowHelper.h"
#include "ui/kit/Skin.h"
#include "ui/kit/StyleManager.h"

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QEventLoop;

// Where a frame places itself when shown.
enum ShowPositionMode
{
    ShowAtCursor = 0,
    ShowKeepOrAtCursor = 1,
    ShowLeaveAlone = 2,
};

// The part of the border under the mouse.
enum class BorderRegion : int
{
    Top = 0,
    Bottom = 1,
    Left = 2,
    Right = 3,
    TopLeft = 4,
    BottomLeft = 5,
    BottomRight = 6,
    TopRight = 7,
    None = 8,
};

// The base of every window: frameless, moved by its top band, resized from a
// 5-pixel border, maximised by a double click or by dropping it above the
// desktop, shadowed, and run modally in its own event loop. The window is its
// own style manager and skin loader.
class CFrame : public QFrame, public CStyleManager, public CCustomWidget, public CSkin
{
    Q_OBJECT

public:
    // Qt::Window | FramelessWindowHint | WindowSystemMenuHint | minimise and maximise hints.
    static constexpr int kFrameFlags = 0xE801;

    explicit CFrame(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CFrame() override;

    // The widget's own font and sheet; the style manager's are reached
    // through CStyleManager:: or styleManager().
    using QFrame::font;
    using QFrame::setFont;
    using QFrame::styleSheet;
    CStyleManager& styleManager() { return *this; }

    virtual void show();
    virtual void showCenter();
    virtual void onFirstShow() {}
    virtual void setResizeDisabled(bool disabled) { m_resizeDisabled = disabled; }
    virtual void setDeleteOnClose(bool on) { setAttribute(Qt::WA_DeleteOnClose, on); }
    virtual bool isResizeDisabled() const { return m_resizeDisabled; }
    virtual bool titleDoubleClicked(QMouseEvent* event);
    virtual void updateMask();
    virtual void dragResize(QMouseEvent* event);
    virtual void borderResize(QMouseEvent* event);

    void setTitleBar(QWidget* titleBar);
    QWidget* titleBar() const { return m_titleBar; }
    QWidget* createTitleBar();
    void setDragRect(const QRect& rect) { m_dragRect = rect; }
    QRect dragRect() const { return m_dragRect; }
    void setBorderWidth(int width) { m_borderWidth = width; }
    int borderWidth() const { return m_borderWidth; }
    void setShowPosition(ShowPositionMode mode) { m_showPosition = mode; }
    BorderRegion hitRegion() const { return m_hitRegion; }
    bool isFirstShown() const { return m_firstShown; }
    // Gives the window the size the user left it at: kept as long as the
    // desktop can hold it, also when it is larger than one screen.
    void restoreSize(const QSize& saved);
    // For a window whose top is a picture: when its content scrolls (a
    // screen too small for it), the picture passes under the title bar.
    // Any other window keeps its top band in place above the scrolling
    // content. Set before the window is first shown.
    void setScrollsUnderTitleBar(bool on) { m_scrollsUnderTitleBar = on; }
    // A secondary window that reads as a dialog (settings, a card, a box
    // with a question) closes on Escape as a dialog does. The main window,
    // the login window and the chat windows keep Escape for themselves.
    void setClosesOnEscape(bool on) { m_closesOnEscape = on; }
    bool closesOnEscape() const { return m_closesOnEscape; }

    // Runs the window's skin loader, then gives `inner` (the widget holding
    // all content, a child of the frame) the drop shadow.
    void initShadow(QWidget* inner);
    void setShadowVisible(bool visible);
    const CShadowHelper& shadow() const { return m_shadow; }
    // Toggles between maximised and normal; see the window-state rules.
    bool showMaxRestore();

public slots:
    virtual int exec();
    virtual void showAndActive();
    virtual void showAndTop();

signals:
    void winClose(QWidget* window);
    void winClose();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isInDragRect(const QPoint& p) const;
    void placeWindow();
    void placeUnplacedWindow();
    void fitToScreen();
    QList<QRect> workAreas() const;
    void updateTitleButtons();
    void updateShadowForState();

    // Guarded: a window may replace or delete its title bar.
    QPointer<QWidget> m_titleBar;
    QPoint m_pressPos;
    QPoint m_pressOrigin;
    bool m_leftPressed = false;
    bool m_edgeLeft = false;
    bool m_edgeRight = false;
    bool m_edgeBottom = false;
    bool m_edgeTop = false;
    bool m_resizeDisabled = false;
    bool m_firstShown = false;
    bool m_sizeRestored = false;
    bool m_scrollsUnderTitleBar = false;
    bool m_closesOnEscape = false;
    QRect m_dragRect;
    int m_borderWidth = 5;
    ShowPositionMode m_showPosition = ShowLeaveAlone;
    QEventLoop* m_modalLoop = nullptr;
    CShadowHelper m_shadow;
    BorderRegion m_hitRegion = BorderRegion::None;
    QPoint m_dragOffset;
};
