#pragma once

#include "ui/chat/MsgShowWin.h"

class CHBoxLayout;
class CLabel;
class CSessionView;
class CVBoxLayout;

// The widget half of the work assistant: the title "通知公告" over the
// notices of company applications, newest first. It has no input area.
class CBaseWorkAssistantWin : public CMsgShowWin
{
    Q_OBJECT

public:
    explicit CBaseWorkAssistantWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void loadSkin() override;
    void setTitleText(const QString& text);
    CLabel* titleLabel() const { return m_titleLabel; }
    CSessionView* messageView() const { return m_view; }

public slots:
    virtual void onSeeMore();
    virtual void onItemClicked(const QString& id);
    virtual void onItemContextMenu();

private:
    CLabel* m_titleLabel = nullptr;
    CHBoxLayout* m_topBar = nullptr;
    CVBoxLayout* m_content = nullptr;
    CSessionView* m_view = nullptr;
};
