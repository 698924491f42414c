/*
 * Declares a tab whose setters pass values to the radio label, the underline or dynamic
 * properties, with refreshCheckedStyle putting the state-dependent look on screen.
 */
#pragma once

#include "ui/kit/Widget.h"

#include <QColor>

class CHBoxLayout;
class CRadioLabel;
class CVBoxLayout;

// One text tab of the tab bar: a radio label and an underline drawn in the
// highlight colour while the tab is checked.
class CTabItem : public CWidget
{
    Q_OBJECT

public:
    explicit CTabItem(QWidget* parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const;
    void setCheckedTextColor(const QColor& color);
    void setTextColor(const QColor& color);
    void setUnderLineColor(const QColor& color);
    void setUnderLineNormalColor(const QColor& color);
    QColor underLineColor() const;
    QColor underLineNormalColor() const;
    void setShowUnderLineOnlyChecked(bool on);
    void setCheckHoverEnabled(bool on);
    void setUnderLineHeight(int height);
    void setBottomLineHeight(int height);
    void setFontSize(int px);
    void setTextContextMenuPolicy(Qt::ContextMenuPolicy policy);
    void setTextInteractionFlags(Qt::TextInteractionFlags flags);
    // Hides the non-virtual QWidget function of this name: a call through a QWidget pointer sets
    // the tab's own margins, not those of the text row.
    void setContentsMargins(int left, int top, int right, int bottom);
    void setItemId(const QString& id);
    QString itemId() const;
    CRadioLabel* radioLabel() const { return m_radioLabel; }
    QWidget* line() const;
    // Changes the look only, never the check state; pass isChecked() to show the real one.
    void refreshCheckedStyle(bool checked);

public slots:
    void onGroupClicked(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CRadioLabel* m_radioLabel = nullptr;
    CHBoxLayout* m_line = nullptr;
    // Both colours are kept as #AARRGGBB text, where empty means unset.
    QString m_underLineColor;
    QString m_normalLineColor;
    CHBoxLayout* m_textRow = nullptr;
    // Gap between text and underline, 0 px high until setUnderLineHeight is called.
    CHBoxLayout* m_spacer = nullptr;
    CVBoxLayout* m_lineArea = nullptr;
};
