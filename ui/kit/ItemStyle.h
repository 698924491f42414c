/*
 * Holds what a row looks like in its three states, one set of parts for each, plus a size and a
 * margin shared by them. Callers edit the parts in place through the non-const getters, while the
 * size goes through setters that report whether it changed. The changed state is then gathered
 * from the parts when the sheet is built.
 */
#pragma once

#include "ui/kit/Background.h"
#include "ui/kit/Border.h"
#include "ui/kit/Font.h"
#include "ui/kit/Margin.h"
#include "ui/kit/Padding.h"

// The rows of a list view or menu: normal, hover and selected looks.
class CItemStyle : public CStyleObj
{
public:
    CItemStyle() = default;

    // " replacestr::item{...}", then ":hover" and ":selected" blocks.
    QString toStyleSheet() const override;
    // Width, height and the per-state parts back to their defaults; the
    // changed flag and the margin stay.
    void reset() override;
    bool isChanged() const override;

    // False when the value is the one already held; the changed flag is then left as it was.
    bool setWidth(int px);
    bool setHeight(int px);
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The reference points into this object, so an edit through a copied style does not reach the
    // one it was copied from.
    CFont& font() { return m_font; }
    CFont& hoverFont() { return m_hoverFont; }
    CFont& selectedFont() { return m_selectedFont; }
    CMargin& margin() { return m_margin; }
    CBorder& border() { return m_border; }
    CBorder& hoverBorder() { return m_hoverBorder; }
    CBorder& selectedBorder() { return m_selectedBorder; }
    CPadding& padding() { return m_padding; }
    CPadding& hoverPadding() { return m_hoverPadding; }
    CPadding& selectedPadding() { return m_selectedPadding; }
    CBackground& background() { return m_background; }
    CBackground& hoverBackground() { return m_hoverBackground; }
    CBackground& selectedBackground() { return m_selectedBackground; }

    const CFont& font() const { return m_font; }
    const CMargin& margin() const { return m_margin; }
    const CPadding& padding() const { return m_padding; }
    const CBackground& background() const { return m_background; }
    const CBackground& hoverBackground() const { return m_hoverBackground; }
    const CBackground& selectedBackground() const { return m_selectedBackground; }

private:
    // -1 stands for no width given and keeps the property out of the sheet.
    int m_width = -1;
    int m_height = -1;
    CFont m_font;
    CMargin m_margin;
    CFont m_hoverFont;
    CFont m_selectedFont;
    CBorder m_border;
    CBorder m_hoverBorder;
    CBorder m_selectedBorder;
    CPadding m_padding;
    CPadding m_hoverPadding;
    CPadding m_selectedPadding;
    CBackground m_background;
    CBackground m_hoverBackground;
    CBackground m_selectedBackground;
};
