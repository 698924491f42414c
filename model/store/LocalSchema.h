#pragma once

#include <QString>

#include <string>

// The create statements of the account database's tables. Each is
// "create table IF NOT EXISTS" + name + columns: run on an existing table it
// does nothing and never changes its columns (later columns come from the
// schema upgrade).
namespace LocalSchema {

extern const char* const kCreateUsers;
extern const char* const kCreateUserRelation;
extern const char* const kCreateDepartments;
extern const char* const kCreateDepartmentUser;
extern const char* const kCreateDepartmentUserIndex;
extern const char* const kCreateDepartmentsParentIndex;
extern const char* const kCreateGroups;
extern const char* const kCreateApp;
extern const char* const kCreateFiles;
extern const char* const kCreateHello;
extern const char* const kCreateSessions;
extern const char* const kCreateHoleMarks;
extern const char* const kCreateCatchUpGaps;
extern const char* const kCreateRemovedMessages;

// Every fixed table of the account database with its indexes, in the order
// they are made when the file is opened: the statements above.
extern const char* const kAccountTables[];
extern const int kAccountTableCount;

// The key of the one row of Sessions.
extern const char* const kSessionsRowId;

// "Chat_" + 32 lower-case hex digits of the conversation id's MD5.
QString chatTableName(const std::wstring& conversationId);
// The create statement of a conversation's table.
QString createChatTableSql(const QString& table);
// The index that serves the time order of a conversation's pages.
QString createChatTimeIndexSql(const QString& table);
// The index of the few messages of a conversation that follow a hole
// (continuity mark 2), looked for at every open of the conversation.
QString createChatHoleIndexSql(const QString& table);
// An SQL identifier in double quotes (for names read from the database).
QString quoteIdentifier(const QString& name);

}  // namespace LocalSchema
