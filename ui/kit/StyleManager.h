#pragma once

#include "ui/kit/Background.h"
#include "ui/kit/Border.h"
#include "ui/kit/Font.h"
#include "ui/kit/Indicator.h"
#include "ui/kit/ItemStyle.h"
#include "ui/kit/Padding.h"
#include "ui/kit/StyleNames.h"

#include <QColor>
#include <QMetaType>
#include <QSize>
#include <QVariant>
#include <array>

class QWidget;

// While one is alive on the current thread, the sheets that managers apply
// are held back and each widget receives only its last sheet when the
// outermost batch ends. A row built from several styled parts, each styled
// by a few setters, then has each part's sheet parsed once instead of once
// per setter. The managers' state is stored on the widgets at once, so a
// manager attached inside the batch continues from it as usual. A widget
// whose sheet is already the one held keeps it untouched.
class CStyleBatch
{
public:
    CStyleBatch();
    ~CStyleBatch();
    CStyleBatch(const CStyleBatch&) = delete;
    CStyleBatch& operator=(const CStyleBatch&) = delete;
};

// Builds one widget's whole style sheet from typed per-state properties and
// applies it. A copy of the manager travels with the widget in its
// "StyleManager" property, so the next manager attached to the same widget
// continues from there and no property set earlier is lost.
class CStyleManager : public CStyleObj
{
public:
    explicit CStyleManager(QWidget* owner = nullptr);
    CStyleManager(const CStyleManager&) = default;
    CStyleManager& operator=(const CStyleManager&) = default;
    ~CStyleManager() override = default;

    // The whole sheet; empty without a widget.
    QString toStyleSheet() const override;
    QString styleSheet() const { return toStyleSheet(); }
    // Per-state parts back to their defaults; the changed flag, the widget,
    // the item style and the class name stay.
    void reset() override;
    // Binds to a widget (naming it when it has no object name) and adopts the
    // state stored on it.
    virtual void attach(QWidget* widget);
    virtual void clear() { reset(); }
    virtual QString buildStyleSheet() { return toStyleSheet(); }
    // Stores a copy of this manager on the widget and sets the sheet.
    virtual void apply(const QString& sheet);

    QWidget* attachedWidget() const { return m_widget; }
    // Class name and "#objectName" of the widget.
    QString selector() const;
    QString className() const;
    void setClassName(const QString& name) { m_className = name; }
    // The block of one state, selector included; empty when it has nothing.
    QString stateBlock(StyleState state) const;

    // Getters.
    CFont font() const { return m_font; }
    CFont hoverFont() const { return m_hoverFont; }
    CFont pressedFont() const { return m_pressedFont; }
    QString fontFamily() const { return m_font.family(); }
    int fontSize() const { return m_font.size(); }
    int fontWeight() const { return m_font.weight(); }
    QColor backgroundColor() const { return colorOf(m_background.color()); }
    QColor hoverBackgroundColor() const { return colorOf(m_hoverBackground.color()); }
    QString backgroundImage() const { return m_background.image(); }
    QColor borderColor() const { return colorOf(m_border.color().all()); }
    CBorderColor borderColors() const { return m_border.color(); }
    int borderWidth() const { return m_border.size().all(); }
    CBorderSize borderSize() const { return m_border.size(); }
    CRadius radius() const { return m_border.radius(); }
    int maxRadius() const { return m_border.radius().maxRadius(); }
    CPadding padding() const { return m_padding; }
    CItemStyle itemStyle() const { return m_itemStyle; }
    CIndicator indicator(int place) const { return m_indicators.at(static_cast<size_t>(place)); }

    // Setters: change one part, then rebuild and apply the whole sheet once
    // the manager has changed anything.
    void setBackgroundColor(const QColor& color);
    void setHoverBackgroundColor(const QColor& color);
    void setPressedBackgroundColor(const QColor& color);
    void setBackgroundImage(const QString& path, bool fixWidth = false, bool fixHeight = false,
                            const QSize& size = QSize(0, 0));
    void setHoverBackgroundImage(const QString& path);
    void setPressedBackgroundImage(const QString& path);
    void setDisabledBackgroundImage(const QString& path);
    void setBorderColor(const QColor& color);
    void setHoverBorderColor(const QColor& color);
    void setBorderColors(const CBorderColor& colors);
    void setBorderSize(int n);
    void setHoverBorderSize(int n);
    void setBorderSizes(const CBorderSize& size);
    void setHoverBorderSizes(const CBorderSize& size);
    void setBorderStyle(int style);
    void setRadius(int n);
    void setCornerRadius(const CRadius& radius);
    void setPadding(int n);
    void setPaddings(const CPadding& padding);
    void setFontSize(int px);
    void setFontFamily(const QString& family);
    void setFontWeight(int weight);
    void setTextColor(const QColor& color);
    void setHoverTextColor(const QColor& color);
    void setFont(const CFont& font);
    void setHoverFont(const CFont& font);
    void setPressedFont(const CFont& font);
    void setCheckedIndicator(const CIndicator& indicator);
    void setUncheckedIndicator(const CIndicator& indicator);
    void setDisabledUncheckedIndicator(const CIndicator& indicator);
    void setDisabledCheckedIndicator(const CIndicator& indicator);
    void setItemStyle(const CItemStyle& style);

    // The manager a variant holds, or a default one.
    static CStyleManager fromVariant(const QVariant& value);

private:
    static QColor colorOf(const QString& text) { return text.isEmpty() ? QColor() : QColor(text); }
    void commit(bool partChanged);
    bool applyBorderSize(CBorder& border, int n);
    bool applyBorderSizes(CBorder& border, const CBorderSize& size);
    void placeIndicator(size_t place, const CIndicator& indicator, int state);
    void resetIndicators();

    QWidget* m_widget = nullptr;
    CFont m_font;
    CFont m_hoverFont;
    CFont m_pressedFont;
    CFont m_checkedFont;
    CFont m_uncheckedFont;
    CPadding m_padding;
    CBorder m_border;
    CBorder m_hoverBorder;
    CBorder m_pressedBorder;
    CBackground m_background;
    CBackground m_hoverBackground;
    CBackground m_pressedBackground;
    CBackground m_disabledBackground;
    std::array<CIndicator, 6> m_indicators;
    CItemStyle m_itemStyle;
    QString m_className;
};

Q_DECLARE_METATYPE(CStyleManager)
