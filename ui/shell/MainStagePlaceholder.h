#pragma once

#include "ui/kit/Frame.h"
#include "ui/shell/StartCommandTarget.h"

class QLabel;

// Stands in for the main window after a successful login until the main
// window exists: a small window that says the login succeeded and that the
// main window is not available yet. Closing it ends the program.
class CMainStagePlaceholder : public CFrame, public IStartCommandTarget
{
    Q_OBJECT

public:
    explicit CMainStagePlaceholder(QWidget* parent = nullptr);

    bool isQuitting() const { return m_quitting; }
    void dealStartCommand(const StartParam& param) override;
    QLabel* noteLabel() const { return m_note; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_quitting = false;
    QLabel* m_note = nullptr;
};
