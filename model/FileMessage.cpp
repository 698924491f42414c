/*
 * Turns a file-transfer record into a chat message in layers. fileSenderFromInfo sets the parties
 * and state, fileMessageFromInfo calls it and attaches the file, and replaceFileAttachWithPrompt
 * calls that in turn and swaps the file for a line of text. The message owns its attachment
 * throughout, so each setAttachment call frees the one before.
 */
#include "model/FileMessage.h"

#include "foundation/FileUtil.h"
#include "foundation/IdUtil.h"
#include "foundation/TimeUtil.h"
#include "model/FileInfo.h"
#include "model/Message.h"
#include "model/ModelContext.h"
#include "model/MsgAttach.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/User.h"

void fileSenderFromInfo(const std::wstring& peerId, std::int32_t belong, bool incoming,
                        CMessage& out)
{
    std::wstring peerName;
    // Without a recent list, or with a peer not in it, the name stays empty and the message still
    // goes ahead.
    if (CRecentSessionList* recent = ModelContext::recentSessions()) {
        CSession session;
        if (recent->getSession(peerId, session))
            peerName = session.name;
    }
    CUser user;
    ModelContext::currentUser(user);

    out.id = newLocalId();
    if (incoming) {
        out.sourceId = peerId;
        out.sourceName = peerName;
        out.targetId = user.id;
        out.targetName = user.name;
    } else {
        out.sourceId = user.id;
        out.sourceName = user.name;
        out.targetId = peerId;
        out.targetName = peerName;
    }
    out.belong = belong;
    // Frees what a reused message still held, so no old attachment survives under the new id.
    out.setAttachment(nullptr);
    out.status = MessageSending;
    out.time = currentMSecs();
    out.des = incoming ? 1 : 0;
    out.isContinuity = 1;
}

void fileMessageFromInfo(const CFileInfo& info, CMessage& out)
{
    fileSenderFromInfo(info.sessionId(), info.belong, info.des != 0, out);
    auto* file = new CMsgFile();
    file->attachId = info.attachId;
    // The extension comes from the local path, while the displayed text below is the transfer's
    // name.
    file->attachExt = fileSuffix(info.localPath);
    file->length = static_cast<double>(info.size);
    file->attachPath = info.localPath;
    file->text = info.name;
    file->isOnline = 1;
    out.des = info.des;
    out.setAttachment(file);
    out.isLocal = 1;
}

void replaceFileAttachWithPrompt(const CFileInfo& info, const QString& text, CMessage& out)
{
    fileMessageFromInfo(info, out);
    auto* prompt = new CMsgPrompt();
    prompt->text = text.toStdWString();
    // Frees the CMsgFile attached just before; the parties, isLocal and des set with it stay.
    out.setAttachment(prompt);
}
