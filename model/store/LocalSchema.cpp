#include "model/store/LocalSchema.h"

#include "foundation/IdUtil.h"

#include <mutex>
#include <unordered_map>

namespace LocalSchema {

const char* const kCreateUsers =
    "create table IF NOT EXISTS Users (id TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,"
    "name TEXT,headImg TEXT,headImg2 TEXT,mobile TEXT,telephone TEXT,email TEXT,signature TEXT,"
    "md5 TEXT,sex INTEGER DEFAULT 0,isTop INTEGER DEFAULT 0,topTime INTEGER DEFAULT 0,qq TEXT,"
    "weiXin TEXT,idNumber TEXT,entrances TEXT,positions TEXT,talk1 INTEGER DEFAULT 1,"
    "right1 INTEGER DEFAULT 1,open1 INTEGER DEFAULT 1,group1 INTEGER DEFAULT 1,room TEXT)";

const char* const kCreateUserRelation =
    "create table IF NOT EXISTS UserRelation (userId TEXT NOT NULL PRIMARY KEY,"
    "relation INTEGER DEFAULT 0)";

const char* const kCreateDepartments =
    "create table IF NOT EXISTS Departments (id TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,"
    "name TEXT,corpId TEXT NOT NULL,parentId TEXT NOT NULL,md5 TEXT,userCount INTEGER DEFAULT 0,"
    "sort INTEGER DEFAULT 0)";

const char* const kCreateDepartmentUser =
    "create table IF NOT EXISTS DepartmentUser (departmentId TEXT NOT NULL,userId TEXT NOT NULL,"
    "sort INTEGER DEFAULT 0)";

// A department's members and sub-departments are replaced by department id on
// every refresh of the tree: without these each refresh scans whole tables.
const char* const kCreateDepartmentUserIndex =
    "create index IF NOT EXISTS DepartmentUser_department on DepartmentUser (departmentId)";
const char* const kCreateDepartmentsParentIndex =
    "create index IF NOT EXISTS Departments_parent on Departments (parentId)";

const char* const kCreateGroups =
    "create table IF NOT EXISTS Groups (id TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,"
    "name TEXT NOT NULL,intro TEXT,ownerId TEXT,createTime INTEGER DEFAULT 0,"
    "disturb INTEGER DEFAULT 1,system INTEGER DEFAULT 0,fixed INTEGER DEFAULT 0,"
    "top INTEGER DEFAULT 0,members TEXT,count INTEGER DEFAULT 0,md5 TEXT,memberMd5 TEXT,"
    "headMd5 TEXT,heads TEXT,sort INTEGER DEFAULT 0)";

const char* const kCreateApp =
    "create table IF NOT EXISTS App (id TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,"
    "name TEXT,appType TEXT,desc TEXT,url TEXT,configUrl TEXT,iconUrl TEXT,iconMd5 TEXT,"
    "iconSize INTEGER DEFAULT 0,iconId TEXT,status INTEGER DEFAULT 1,isVisible INTEGER DEFAULT 1,"
    "iconExt TEXT,md5 TEXT,unreadUrl TEXT)";

const char* const kCreateFiles =
    "create table IF NOT EXISTS Files (fileId TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,"
    "fileName TEXT,fileType TEXT,desc TEXT,size INTEGER DEFAULT 0,time INTEGER DEFAULT 0,"
    "md5 TEXT,path TEXT)";

const char* const kCreateHello =
    "create table IF NOT EXISTS Hello (targetId TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,"
    "targetName TEXT,mesSvrId TEXT,fromType INTEGER,sourceType INTEGER,status INTEGER,"
    "time INTEGER DEFAULT 0,message TEXT,des INTEGER DEFAULT 0)";

const char* const kCreateSessions =
    "create table IF NOT EXISTS Sessions (_id TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,"
    "_content TEXT)";

// A hole (messages a failed write lost) whose marked message was deleted
// with no newer message of its conversation left to carry the mark: the
// time the mark had, until a pull has filled the hole.
const char* const kCreateHoleMarks =
    "create table IF NOT EXISTS HoleMarks (conversation TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,"
    "time INTEGER NOT NULL)";

// The gaps the catch-up has recorded and not yet filled, one a
// conversation (see CatchUpGap): where its next pull starts. A row is
// written in the same batch as the message that revealed the gap, and
// deleted only once the messages that fill it are committed. Older clients
// never read it.
const char* const kCreateCatchUpGaps =
    "create table IF NOT EXISTS CatchUpGaps (conversation TEXT NOT NULL PRIMARY KEY,kind INTEGER NOT NULL,"
    "fromId TEXT NOT NULL,fromTime INTEGER NOT NULL,openedTime INTEGER NOT NULL)";

// The messages the user deleted or read as burnt here, by conversation: a
// pull that brings them again (the server keeps its copy) does not store
// them. Older clients never read it.
const char* const kCreateRemovedMessages =
    "create table IF NOT EXISTS RemovedMessages (conversation TEXT NOT NULL,mesSvrId TEXT NOT NULL,"
    "PRIMARY KEY (conversation, mesSvrId))";

const char* const kAccountTables[] = {
    kCreateUsers,
    kCreateUserRelation,
    kCreateDepartments,
    kCreateDepartmentsParentIndex,
    kCreateDepartmentUser,
    kCreateDepartmentUserIndex,
    kCreateGroups,
    kCreateApp,
    kCreateFiles,
    kCreateHello,
    kCreateSessions,
    kCreateHoleMarks,
    kCreateCatchUpGaps,
    kCreateRemovedMessages,
};
const int kAccountTableCount = static_cast<int>(sizeof(kAccountTables) / sizeof(kAccountTables[0]));

const char* const kSessionsRowId = "785182";

QString chatTableName(const std::wstring& conversationId)
{
    // Every read and write of a conversation asks for its table: the names
    // of the conversations in use are kept instead of hashing each time.
    // The set is bounded; past the bound it starts again. Never destroyed,
    // so an object going away at exit may still ask.
    static auto* const mutex = new std::mutex;
    static auto* const known = new std::unordered_map<std::wstring, QString>;
    constexpr std::size_t kKnownLimit = 1024;
    {
        std::lock_guard<std::mutex> lock(*mutex);
        const auto it = known->find(conversationId);
        if (it != known->end())
            return it->second;
    }
    const QString name = QStringLiteral("Chat_") + QString::fromStdWString(textMd5(conversationId));
    std::lock_guard<std::mutex> lock(*mutex);
    if (known->size() >= kKnownLimit)
        known->clear();
    known->emplace(conversationId, name);
    return name;
}

QString createChatTableSql(const QString& table)
{
    return QStringLiteral("create table IF NOT EXISTS ") + table
        + QStringLiteral(" (mesSvrId TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,"
                         "time INTEGER DEFAULT 0,message TEXT,status INTEGER DEFAULT 0,"
                         "type INTEGER DEFAULT 0,des INTEGER DEFAULT 0,attachPath TEXT,"
                         "isContinuity INTEGER DEFAULT 0,isLocal INTEGER DEFAULT 1,"
                         "callback INTEGER DEFAULT 0,isDel INTEGER DEFAULT 0)");
}

QString createChatTimeIndexSql(const QString& table)
{
    return QStringLiteral("create index IF NOT EXISTS ") + quoteIdentifier(table + QStringLiteral("_time"))
        + QStringLiteral(" on ") + quoteIdentifier(table) + QStringLiteral(" (time)");
}

QString createChatHoleIndexSql(const QString& table)
{
    return QStringLiteral("create index IF NOT EXISTS ") + quoteIdentifier(table + QStringLiteral("_hole"))
        + QStringLiteral(" on ") + quoteIdentifier(table) + QStringLiteral(" (time) where isContinuity=2");
}

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace LocalSchema
