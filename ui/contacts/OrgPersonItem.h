#pragma once

#include "ui/kit/ComplexHeadItem.h"

// A person row of the organisation tree: name, "在线" or "离线", and an
// avatar that is grey while the person is offline. The grey state is kept
// until the row's widgets exist, so rows out of view stay cheap.
class COrgPersonItem : public CComplexHeadItem
{
    Q_OBJECT

public:
    explicit COrgPersonItem(QWidget* parent = nullptr);

    void setOnline(bool online);
    bool isOnline() const { return m_online; }
    bool isHeadGray() const { return !m_online; }

protected:
    void buildContent() override;

private:
    void applyGray();

    bool m_online = false;
};
