#pragma once

#include "ui/chat/BaseQuickReplyWin.h"

// The quick-reply pop-up the chat window opens when there is nothing to
// send: a click on a phrase chooses it, the settings button asks for the
// settings window, a click elsewhere closes it with neither.
class CQuickReplyWin : public CBaseQuickReplyWin
{
    Q_OBJECT

public:
    explicit CQuickReplyWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QString chosenText() const { return m_chosenText; }
    bool isSetRequested() const { return m_setRequested; }

public slots:
    void onBtnSetQuick() override;
    void onClickItem(const QString& text) override;

private:
    QString m_chosenText;
    bool m_setRequested = false;
};
