#include "ui/chat/FaceManager.h"
#include "ui/chat/FaceWin.h"

// The picker is a window, so the face manager makes it here, on the
// windows' side of the chat folder.
CFaceWin* CFaceManager::faceWin()
{
    if (!m_picker)
        m_picker = new CFaceWin(QString(), nullptr);
    return m_picker;
}
