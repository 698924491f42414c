#pragma once

#include "ui/kit/Frame.h"

class CPushButton;
class QTextEdit;

// The widget half of the quick-reply settings: a 450 x 265 dialog with the
// phrases in a text edit, one per line, and "保存" / "取消".
class CBaseQuickReplySetWin : public CFrame
{
    Q_OBJECT

public:
    explicit CBaseQuickReplySetWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void loadSkin() override;
    QTextEdit* edit() const { return m_edit; }
    CPushButton* saveButton() const { return m_saveButton; }
    CPushButton* cancelButton() const { return m_cancelButton; }

public slots:
    void onTedText() {}
    virtual void onBtnSave() {}
    virtual void onBtnCancel() {}

private:
    QWidget* m_inner = nullptr;
    QWidget* m_separator = nullptr;
    QWidget* m_editBox = nullptr;
    QTextEdit* m_edit = nullptr;
    CPushButton* m_saveButton = nullptr;
    CPushButton* m_cancelButton = nullptr;
};
