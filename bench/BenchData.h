#pragma once

// The generated messages the benchmarks share: conversations written straight
// into a chat table, and the received text messages stored one by one or in
// batches (as entities, and as the same rows through the raw sqlite3 C API).

#include "model/Entities.h"
#include "model/store/AccountStore.h"
#include "model/store/DataCenter.h"
#include "model/store/DbTransaction.h"

#include <QString>

#include <sqlite3.h>

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace bench {

// Fills the chat table (created here) with count rows in one transaction. row(i, text, size)
// writes the i-th row's message JSON into text and returns its type; the ids are "m%07d", the
// times firstTime + i * step, and des alternates.
template <class Row>
void fillConversation(CDataCenter& center, const QString& table, int count, long long firstTime, long long step,
                      Row row)
{
    center.store().messages.createChatTable(table);
    sqlite3* db = center.store().db.handle();
    CDbTransaction batch(center.store().db);
    std::lock_guard<std::recursive_mutex> lock(center.store().db.mutex());
    const std::string sql = "insert into " + table.toStdString()
        + " (mesSvrId,time,message,status,type,des,attachPath,isContinuity,isLocal,callback) "
          "values (?,?,?,2,?,?,'',1,0,0)";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    char id[32];
    char text[256];
    for (int i = 0; i < count; ++i) {
        std::snprintf(id, sizeof id, "m%07d", i);
        const int type = row(i, text, sizeof text);
        sqlite3_bind_text(st, 1, id, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, firstTime + i * step);
        sqlite3_bind_text(st, 3, text, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 4, type);
        sqlite3_bind_int(st, 5, i % 2);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    batch.commit();
}

// A row of the long test conversation: texts, a picture every 13th, a
// hidden row every 97th, and " needle" in every thousandth text.
inline int longConversationRow(int i, char* text, std::size_t size)
{
    const int type = i % 97 == 0 ? 10 : (i % 13 == 0 ? 3 : 2);
    if (type == 3)
        std::snprintf(text, size,
            "{\"attachExt\":\"png\",\"attachId\":\"img%07d\",\"length\":20480,\"thumbh\":120,\"thumbw\":160}", i);
    else
        std::snprintf(text, size, "{\"txt\":\"message %d of the long conversation%s\"}", i,
            i % 1000 == 7 ? " needle" : "");
    return type;
}

// The i-th received text message of a conversation, its id idPrefix + i.
inline CMessage receivedMessage(const std::wstring& conv, int i, const std::wstring& idPrefix)
{
    CMessage m;
    m.id = idPrefix + std::to_wstring(i);
    m.sourceId = conv;
    m.targetId = L"me";
    m.des = 1;
    m.belong = SessionUser;
    m.status = MessageAcked;
    m.time = 1700000000000LL + i;
    auto* text = new CMsgText;
    text->text = L"received message " + std::to_wstring(i);
    m.setAttachment(text);
    return m;
}

// The statement storing a received message in the chat table, all ten columns bound.
inline std::string receivedRowSql(const QString& table)
{
    return "replace into " + table.toStdString()
        + " (mesSvrId,time,message,status,type,des,attachPath,isContinuity,isLocal,callback) values "
          "(?,?,?,?,?,?,?,?,?,?)";
}

// Stores the row of receivedMessage(conv, i, idPrefix) through st (prepared from receivedRowSql).
inline void stepReceivedRow(sqlite3_stmt* st, const char* idPrefix, int i)
{
    char id[32];
    char text[96];
    std::snprintf(id, sizeof id, "%s%d", idPrefix, i);
    std::snprintf(text, sizeof text, "{\"txt\":\"received message %d\"}", i);
    sqlite3_bind_text(st, 1, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, 1700000000000LL + i);
    sqlite3_bind_text(st, 3, text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 4, 2);
    sqlite3_bind_int(st, 5, 2);
    sqlite3_bind_int(st, 6, 1);
    sqlite3_bind_text(st, 7, "", 0, SQLITE_STATIC);
    sqlite3_bind_int(st, 8, 0);
    sqlite3_bind_int(st, 9, 0);
    sqlite3_bind_int(st, 10, 0);
    sqlite3_step(st);
    sqlite3_reset(st);
}

} // namespace bench
