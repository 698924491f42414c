#pragma once

#include "ui/kit/HBoxLayout.h"

#include <QButtonGroup>
#include <QColor>
#include <QPointer>

class CLabel;
class QRadioButton;

// A radio choice drawn as text: the radio button itself stays hidden, a
// click on the text checks it, and the text takes the checked or unchecked
// colour. Tab bars are built from these.
class CRadioLabel : public CHBoxLayout
{
    Q_OBJECT

public:
    static constexpr int kNoGroup = -9999;

    explicit CRadioLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    void setButtonGroup(QButtonGroup* group, int id);
    void setCheckedColor(const QColor& color);
    void setUncheckedColor(const QColor& color);
    QColor checkedColor() const { return QColor(m_checkedColor); }
    QColor uncheckedColor() const { return QColor(m_uncheckedColor); }
    bool isChecked() const;
    void click();
    int buttonId() const;
    void setCheckHoverEnabled(bool enabled);
    CLabel* textLabel() const { return m_label; }
    QRadioButton* radioButton() const { return m_radio; }
    // The checked or unchecked colour on the text; an unset colour leaves it.
    void updateTextColor(bool checked);

public slots:
    void onGroupClicked(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_checkedColor;
    QString m_uncheckedColor;
    CLabel* m_label = nullptr;
    QRadioButton* m_radio = nullptr;
    // Not owned; guarded, since the group may go before the label.
    QPointer<QButtonGroup> m_group;
};
