#pragma once

#include <QString>

// Base of the typed style properties. Each kind writes its own declarations
// and remembers whether a caller has set anything on it.
class CStyleObj
{
public:
    virtual ~CStyleObj() = default;

    // The declarations of this object, or the empty text.
    virtual QString toStyleSheet() const = 0;
    // Back to the defaults; the base only clears the changed flag.
    virtual void reset() { m_changed = false; }
    virtual bool isChanged() const { return m_changed; }

    void setChanged(bool changed) { m_changed = changed; }
    bool changedFlag() const { return m_changed; }

protected:
    CStyleObj() = default;
    CStyleObj(const CStyleObj&) = default;
    CStyleObj& operator=(const CStyleObj&) = default;

    bool m_changed = false;
};

// "N px;" as every length declaration ends.
inline QString pxValue(int n)
{
    return QString::number(n) + QStringLiteral("px;");
}
