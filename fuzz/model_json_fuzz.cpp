// libFuzzer entry point for the data model's JSON readers: chat message
// objects, attachment objects of every kind, every entity reader and the
// stored recent-conversation row. Peer JSON must never crash, hang or leak.

#include "foundation/StringUtil.h"
#include "fuzz/FuzzUser.h"
#include "model/AttachmentJson.h"
#include "model/Entities.h"
#include "model/EntityJson.h"
#include "model/ModelContext.h"
#include "model/RecentSessionList.h"

#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The stored row the recent list loads: whatever the fuzzer made.
class FuzzRowStore : public IRecentRowStore {
public:
    QString selectSessions() override { return text; }
    bool writeSessions(const QString&) override { return true; }
    QString text;
};

template <class T>
void readInto(void (*read)(const QJsonObject&, T*), const QJsonObject& json)
{
    T entity;
    read(json, &entity);
    CDataBase* copy = cloneData(&entity);
    deleteData(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzUser user;
    ModelContext::setCurrentUserSource(&user);

    const std::string bytes(reinterpret_cast<const char*>(data), size);

    FuzzRowStore store;
    store.text = QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
    CRecentSessionList recent(&store);
    recent.load();
    recent.storedText();

    // Peer objects reach the readers through the foundation's parser, which
    // refuses what is not one object (and texts naming a member twice).
    const QJsonObject json = parseJsonObjectUtf8(bytes);

    CMessage message;
    messageFromJson(json, &message);
    if (message.attachment) {
        attachToJson(*message.attachment);
        attachToStoredJson(*message.attachment);
    }
    CSession digest;
    messageDigest(message, digest);
    message.attachLocalPath(false);

    for (int kind = -1; kind <= 17; ++kind) {
        CMsgAttachBase* attach = attachFromJson(json, kind);
        attachToJson(*attach);
        CMsgAttachBase* copy = cloneAttach(attach);
        deleteAttach(copy);
        deleteAttach(attach);
    }

    readInto(&appListFromJson, json);
    readInto(&helloFromJson, json);
    readInto(&friendRequestFromJson, json);
    readInto(&friendEventFromJson, json);
    readInto(&userFromJson, json);
    readInto(&corpFromJson, json);
    readInto(&positionFromJson, json);
    readInto(&departmentFromJson, json);
    readInto(&groupMemberFromJson, json);
    readInto(&groupFromJson, json);
    readInto(&lastContactsFromJson, json);
    readInto(&stateFromJson, json);
    readInto(&fileInfoFromJson, json);
    readInto(&cloudFileFromJson, json);
    readInto(&shareFolderFromJson, json);
    readInto(&shareMembersFromJson, json);
    return 0;
}
