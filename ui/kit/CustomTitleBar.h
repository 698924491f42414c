#pragma once

#include "ui/kit/StyleManager.h"
#include "ui/kit/Widget.h"

class QLabel;
class QToolButton;

// The window buttons at the top right of a frameless window: pin on top,
// minimise, maximise, restore and close, plus an optional title label. The
// buttons act on the title bar's top-level window.
class CCustomTitleBar : public CWidget, public CStyleManager
{
    Q_OBJECT

public:
    explicit CCustomTitleBar(QWidget* parent = nullptr);

    using CWidget::font;
    using CWidget::setFont;
    using CWidget::styleSheet;
    using CWidget::setStyleSheet;

    virtual void onFirstShow() {}

    QToolButton* createCloseBtn(QWidget* parent);
    QToolButton* createMaxBtn(QWidget* parent);
    QToolButton* createMinBtn(QWidget* parent);
    QToolButton* createRestoreBtn(QWidget* parent);
    QToolButton* createSetTopBtn(QWidget* parent);
    QLabel* createTitleLabel();

    QToolButton* closeBtn() const { return m_closeBtn; }
    QToolButton* maxBtn() const { return m_maxBtn; }
    QToolButton* minBtn() const { return m_minBtn; }
    QToolButton* restoreBtn() const { return m_restoreBtn; }
    QToolButton* setTopBtn() const { return m_setTopBtn; }
    QLabel* titleLabel() const { return m_titleLabel; }
    bool isPinned() const { return m_pinned; }

    // White glyphs for a title bar on a dark or coloured band: the normal
    // images of close, maximise, minimise and restore (hover and pressed
    // stay, they bring their own background).
    void setLightGlyphs(bool on);
    bool lightGlyphs() const { return m_lightGlyphs; }
    // Sets the visibility and disables the button: callers remove it for good
    // and the frame then leaves it alone.
    void setMaxBtnVisible(bool visible);
    void setMinBtnVisible(bool visible);
    void setTopBtnVisible(bool visible);

public slots:
    void showSmall();
    void showMaxRestore();
    void onClosed();
    void onSetTop();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* makeButton(QWidget* parent, const QString& name, const QString& normal, const QString& hover,
                            const QString& pressed, const QString& toolTip);
    static QString imagePath(const QString& suffix);

    QToolButton* m_minBtn = nullptr;
    QToolButton* m_maxBtn = nullptr;
    QToolButton* m_restoreBtn = nullptr;
    QToolButton* m_closeBtn = nullptr;
    QToolButton* m_setTopBtn = nullptr;
    QLabel* m_titleLabel = nullptr;
    bool m_firstShown = false;
    bool m_pinned = false;
    bool m_lightGlyphs = false;
    Qt::WindowFlags m_savedFlags;
};
