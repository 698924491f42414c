#pragma once

#include "ui/kit/Frame.h"

class CPushButton;
class QLabel;

// The small dialog that captures a new system-wide shortcut: the person
// presses the keys and the label shows the combination. Run it with exec();
// isConfirmed(), capturedKey() and capturedModifiers() give the result.
class CBaseHotKeys : public CFrame
{
    Q_OBJECT

public:
    explicit CBaseHotKeys(QWidget* parent = nullptr);

    bool isConfirmed() const { return m_confirmed; }
    int capturedKey() const { return m_key; }
    int capturedModifiers() const { return m_modifiers; }
    QString shortcutText() const;
    void setShortcutText(const QString& text);

    QLabel* shortcutLabel() const { return m_shortcut; }
    CPushButton* okButton() const { return m_okBtn; }
    CPushButton* cancelButton() const { return m_cancelBtn; }

    void loadSkin() override;

public slots:
    void onbtnOK();
    void onbtnCancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void capture(int key, int modifiers);

    QLabel* m_hint = nullptr;
    QLabel* m_shortcut = nullptr;
    CPushButton* m_okBtn = nullptr;
    CPushButton* m_cancelBtn = nullptr;
    int m_key = 0;
    int m_modifiers = 0;
    bool m_confirmed = false;
};
