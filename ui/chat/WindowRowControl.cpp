/*
 * Answers the message rows' questions by passing them to the account, chat and file controls,
 * converting between QString and std::wstring on the way. Each call looks the controls up through
 * controls(), so the default instance keeps no pointer to the process-wide object.
 */
#include "ui/chat/WindowRowControl.h"

#include "model/User.h"
#include "network/controller/api/IWindowControls.h"

CWindowRowControl::CWindowRowControl(IWindowControls* controls)
    : m_controls(controls)
{
}

IWindowControls& CWindowRowControl::controls() const
{
    return m_controls ? *m_controls : windowControls();
}

CWindowRowControl* CWindowRowControl::shared()
{
    // Built on the first call and owned by the function, so callers must not delete it.
    static CWindowRowControl instance;
    return &instance;
}

QString CWindowRowControl::currentUserId() const
{
    CUser me;
    // With no current user the answer is a null QString.
    if (!controls().account().getCurrentUser(me))
        return QString();
    return QString::fromStdWString(me.id);
}

bool CWindowRowControl::getMessage(CMessage& out, const QString& sessionId, const QString& messageId, int sessionKind)
{
    return controls().chat().getMessage(out, sessionId.toStdWString(), messageId.toStdWString(),
                                        static_cast<SessionType>(sessionKind));
}

bool CWindowRowControl::deleteMessage(const QString& sessionId, const QString& messageId)
{
    return controls().chat().deleteMessage(sessionId.toStdWString(), messageId.toStdWString());
}

int CWindowRowControl::transferState(const QString& transferId)
{
    return static_cast<int>(controls().files().getTransferState(transferId.toStdWString()));
}
