#pragma once

#include "ui/kit/StyleObj.h"

// One state of a check indicator: size, image and colour.
class CCheckStyle : public CStyleObj
{
public:
    explicit CCheckStyle(int state = 0) : m_state(state) {}

    // "replacestr{...}" for the normal state, "replacestr:hover {...}" etc.
    QString toStyleSheet() const override;
    // Everything but the state back to the defaults.
    void reset() override;

    bool setImage(const QString& image);
    bool setWidth(int px);
    bool setHeight(int px);
    bool setColorText(const QString& color);
    // Forces the state; a different state counts as a change.
    void forceState(int state);

    int state() const { return m_state; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    QString image() const { return m_image; }
    QString color() const { return m_color; }

private:
    int m_width = -1;
    int m_height = -1;
    int m_state = 0;
    QString m_image;
    QString m_color;
};
