#pragma once

#include "ui/kit/CheckStyle.h"

// A check indicator in one IndicatorState with its normal, hover and pressed looks.
class CIndicator : public CStyleObj
{
public:
    explicit CIndicator(int state = 0);

    QString toStyleSheet() const override;
    // Fresh check styles; the indicator's state and changed flag stay.
    void reset() override;

    // Copy the look into the normal (hover) place with its state forced to
    // normal (hover). Always counts as a change.
    bool setNormal(const CCheckStyle& style);
    bool setHover(const CCheckStyle& style);
    void forceState(int state) { m_state = state; }

    int state() const { return m_state; }
    const CCheckStyle& normal() const { return m_normal; }
    const CCheckStyle& hover() const { return m_hover; }
    const CCheckStyle& pressed() const { return m_pressed; }

private:
    int m_state = 0;
    CCheckStyle m_normal{0};
    CCheckStyle m_hover{1};
    CCheckStyle m_pressed{2};
};
