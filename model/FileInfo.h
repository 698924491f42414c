#pragma once

#include "model/DataBase.h"
#include "model/SessionType.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

// What a file-transfer record reports.
enum TransferAction : int {
    TransferRequest = 0,  // "request"
    TransferReceive = 1,  // "receive"
    TransferCancel = 2,   // "cancel"
    TransferChange = 3,   // "change"
    TransferNotP2P = 4,   // "notP2P"
    TransferUnknown = 5,  // any other word
};

// The word of an action; empty outside 0 to 4.
std::wstring transferActionName(std::int32_t action);
// The action of a word, letter case ignored; 5 for any other text.
std::int32_t transferActionFromName(const QString& name);

// One file transfer between users (id: transfer id; name: file name).
class CFileInfo : public CDataBase {
public:
    CFileInfo();
    CFileInfo(const CFileInfo& other);
    CFileInfo& operator=(const CFileInfo& other);
    ~CFileInfo() override;

    void copy(const CBasicData& other) override;

    // The conversation of the transfer: the sender of an incoming
    // one-to-one transfer, else the target.
    std::wstring sessionId() const;

    // The online transfer object, as its own class (null when none is
    // attached or it is gone).
    template <class T>
    T* onlineFileAs() const { return qobject_cast<T*>(onlineFile.data()); }

    std::wstring attachId;  // file-server id of the uploaded file
    std::wstring sourceId;
    std::wstring sourceName;
    std::wstring targetId;  // a user or a group
    std::int64_t size = 0;
    std::int64_t time = 0;
    std::int32_t action = TransferRequest;
    std::int32_t belong = SessionUser;
    std::wstring localPath;
    std::uint8_t des = 0;  // the transfer comes from another user
    std::int32_t tag = 0;
    std::uint8_t waiting = 1;  // cleared once the online-file service handled it
    // The online transfer object of the file service, not owned. A guarded
    // pointer: copies of the record travel to other threads and may outlive
    // the transfer, and then read null instead of a freed object.
    QPointer<QObject> onlineFile;
};
