#pragma once

#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Skin.h"

class CLabelEx;

// A row of the group and system settings pages: 1 indented blank row,
// 2 spacer, 3 separator line, 4 blank row, 5 titled separator.
class CGroupSetItem : public CHBoxLayout, public CSkin
{
    Q_OBJECT

public:
    explicit CGroupSetItem(int kind, QWidget* parent = nullptr);

    void setText(const QString& text);
    int kind() const { return m_kind; }
    QWidget* line() const { return m_line; }
    CLabelEx* titleLabel() const { return m_title; }

    void loadSkin() override;

private:
    QWidget* m_line = nullptr;
    CLabelEx* m_title = nullptr;
    int m_kind = 0;
};
