#pragma once

#include "ui/kit/Frame.h"

class CLabel;
class QPushButton;

// The client's message and question dialog: a small frameless window with a
// title, a wrapped, selectable text and up to two buttons.
class CMessageBox : public CFrame
{
    Q_OBJECT

public:
    explicit CMessageBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Runs the box modally; true only when OK was pressed. Without a parent
    // the box is placed over the active window. With normalWindow false the
    // box is a popup that closes on a click outside it.
    static bool showMessage(const QString& title, const QString& text, QWidget* parent = nullptr,
                            bool normalWindow = true, bool showCancel = false, bool showOk = true,
                            const QString& okText = QString(), const QString& cancelText = QString());

    // Shows an OK-only box and returns at once, without a modal loop: for
    // telling the user why an action did not happen. The box deletes itself
    // when closed. The caller goes on; nothing waits on the box.
    static CMessageBox* showNotice(const QString& title, const QString& text, QWidget* parent = nullptr);

    void loadSkin() override;
    // Fills in the texts and buttons as showMessage does, without running it.
    void prepare(const QString& title, const QString& text, bool normalWindow, bool showCancel, bool showOk,
                 const QString& okText, const QString& cancelText);

    bool result() const { return m_result; }
    CLabel* textLabel() const { return m_textLabel; }
    CLabel* titleLabel() const { return m_titleLabel; }
    QPushButton* okButton() const { return m_okBtn; }
    QPushButton* cancelButton() const { return m_cancelBtn; }

signals:
    void okClick();
    void cancelClick();

public slots:
    void onOkClick(bool checked = false);
    void onCancelClick(bool checked = false);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_result = false;
    CLabel* m_textLabel = nullptr;
    CLabel* m_titleLabel = nullptr;
    QPushButton* m_okBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
};
