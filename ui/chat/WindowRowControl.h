#pragma once

#include "ui/chat/ChatRowControl.h"

class IWindowControls;

// The rows' questions answered by the controller's window-facing controls
// (the process-wide ones unless others are given).
class CWindowRowControl : public IChatRowControl
{
public:
    explicit CWindowRowControl(IWindowControls* controls = nullptr);

    QString currentUserId() const override;
    bool getMessage(CMessage& out, const QString& sessionId, const QString& messageId, int sessionKind) override;
    bool deleteMessage(const QString& sessionId, const QString& messageId) override;
    int transferState(const QString& transferId) override;

    // The one the message views use when they are given none.
    static CWindowRowControl* shared();

private:
    IWindowControls& controls() const;

    IWindowControls* m_controls = nullptr;
};
