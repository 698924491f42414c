#pragma once

#include "ui/kit/Frame.h"

class QCheckBox;

// The small pop-up under the chat window's screenshot button with one check
// box, "截图时隐藏会话窗口". It deletes itself when it closes.
class CCatchScreenOption : public CFrame
{
    Q_OBJECT

public:
    CCatchScreenOption(QWidget* parent, bool on);

    QCheckBox* checkBox() const { return m_checkBox; }
    void loadSkin() override;

signals:
    void stateChanged(int state);

public slots:
    void onStateChanged(int state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* m_checkBox = nullptr;
};
