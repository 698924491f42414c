// The tables of applications, group cloud files, friend requests and the
// recent-list row.
#include "model/store/RecordTables.h"

#include "model/store/LocalSchema.h"

#include "model/App.h"
#include "model/CloudFile.h"
#include "model/Hello.h"
#include "model/Session.h"
#include "model/store/StoreRows.h"

#include <algorithm>
#include <limits>

// ---- App -------------------------------------------------------------------------

bool CRecordTables::insertApp(const CApp& app)
{
    // The result of the create is dropped on purpose of the flow: the answer comes from the
    // replace alone, which fails by itself when there is still no table.
    createAppTable();
    // A replace removes the row it collides with and inserts a new one, so a column left out of
    // this list, such as the unreadUrl that CSchemaUpgrade adds to App, goes back to its default.
    CSqlStatement st("replace into App (id,name,appType,desc,url,configUrl,iconUrl,iconMd5,iconSize,iconId,status,"
                     "isVisible,iconExt,md5) values (:id,:name,:appType,:desc,:url,:configUrl,:iconUrl,:iconMd5,"
                     ":iconSize,:iconId,:status,:isVisible,:iconExt,:md5)");
    st.bindText("id", app.id);
    st.bindText("name", app.name);
    st.bindText("appType", app.appType);
    st.bindText("desc", app.desc);
    st.bindText("url", app.url);
    st.bindText("configUrl", app.configUrl);
    st.bindText("iconUrl", app.iconUrl);
    st.bindText("iconMd5", app.iconMd5);
    st.bindInt64("iconSize", app.iconSize);
    st.bindText("iconId", app.iconId);
    st.bindInt("status", app.status);
    // Exactly 1 counts as visible and anything else is stored as 0, so a value of 2 is written as
    // 0. readApp applies the same test on the way back.
    st.bindInt("isVisible", app.isVisible == 1 ? 1 : 0);
    st.bindText("iconExt", app.iconExt);
    st.bindText("md5", app.md5);
    return m_db.execSql(st);
}

void CRecordTables::readApp(const CSqlQuery& query, CApp& app)
{
    app.id = query.wtext("id");
    app.name = query.wtext("name");
    app.appType = query.wtext("appType");
    app.desc = query.wtext("desc");
    app.url = query.wtext("url");
    app.configUrl = query.wtext("configUrl");
    app.iconUrl = query.wtext("iconUrl");
    app.iconMd5 = query.wtext("iconMd5");
    app.iconSize = query.int64("iconSize");
    app.iconId = query.wtext("iconId");
    app.status = query.int32("status");
    app.isVisible = query.int64("isVisible") == 1 ? 1 : 0;
    app.iconExt = query.wtext("iconExt");
    app.md5 = query.wtext("md5");
}

// When the statement fails or finds no row, readApp is not called and app keeps whatever the
// caller had in it.
bool CRecordTables::selectApp(const std::wstring& id, CApp& app)
{
    return readFirstRow(m_db, keyedStatement("select * from App where id=:id", "id", id),
        [&](const CSqlQuery& query) { readApp(query, app); });
}

// ---- Files -----------------------------------------------------------------------

bool CRecordTables::insertFile(const CCloudFile& file)
{
    createFilesTable();
    CSqlStatement st("replace into Files (fileId,fileName,fileType,desc,size,time,md5,path) values "
                     "(:fileId,:fileName,:fileType,:desc,:size,:time,:md5,:path)");
    // Several members go by another name in the table: id is fileId, length is size, createTime is
    // time and description is desc. readFile has to undo the same mapping, so change both
    // together.
    st.bindText("fileId", file.id);
    st.bindText("fileName", file.name);
    st.bindText("fileType", file.fileType);
    st.bindText("desc", file.description);
    st.bindInt64("size", file.length);
    st.bindInt64("time", file.createTime);
    st.bindText("md5", file.md5);
    st.bindText("path", file.path);
    return m_db.execSql(st);
}

void CRecordTables::readFile(const CSqlQuery& query, CCloudFile& file)
{
    file.id = query.wtext("fileId");
    file.name = query.wtext("fileName");
    file.fileType = query.wtext("fileType");
    file.description = query.wtext("desc");
    file.length = query.int64("size");
    file.createTime = query.int64("time");
    file.md5 = query.wtext("md5");
    file.path = query.wtext("path");
}

bool CRecordTables::selectFile(const std::wstring& fileId, CCloudFile& file)
{
    return readFirstRow(m_db, keyedStatement("select * from Files where fileId=:fileId", "fileId", fileId),
        [&](const CSqlQuery& query) { readFile(query, file); });
}

// ---- Hello -----------------------------------------------------------------------

bool CRecordTables::insertHello(const CHello& hello)
{
    createHelloTable();
    CSqlStatement st("replace into Hello (targetId,targetName,mesSvrId,fromType,sourceType,status,time,message,des) "
                     "values (:targetId,:targetName,:mesSvrId,:fromType,:sourceType,:status,:time,:message,:des)");
    // The targetId column is filled from hello.id; hello.targetId is not looked at here. A caller
    // that sets only targetId would store the wrong key.
    st.bindText("targetId", hello.id);
    st.bindText("targetName", hello.name);
    st.bindText("mesSvrId", hello.mesSvrId);
    st.bindInt("fromType", hello.fromType);
    st.bindInt("sourceType", hello.sourceType);
    st.bindInt("status", hello.status);
    st.bindInt64("time", hello.time);
    st.bindText("message", hello.message);
    // Here any non-zero value becomes 1, so 2 is stored as 1, unlike isVisible in insertApp.
    st.bindInt("des", hello.des ? 1 : 0);
    return m_db.execSql(st);
}

void CRecordTables::readHello(const CSqlQuery& query, CHello& hello)
{
    hello.id = query.wtext("targetId");
    // One column feeds both members, so after a read id and targetId are equal.
    hello.targetId = hello.id;
    hello.name = query.wtext("targetName");
    hello.mesSvrId = query.wtext("mesSvrId");
    hello.fromType = query.int32("fromType");
    hello.sourceType = query.int32("sourceType");
    hello.status = query.int32("status");
    hello.time = query.int64("time");
    hello.message = query.wtext("message");
    hello.des = query.int64("des") == 1 ? 1 : 0;
}

// This looks up by mesSvrId, while setHelloStatus goes by targetId. The query has no order, so
// should several rows share a mesSvrId, which one comes first is up to SQLite.
bool CRecordTables::selectHello(const std::wstring& mesSvrId, CHello& hello)
{
    return readFirstRow(m_db, keyedStatement("select * from Hello where mesSvrId=:mesSvrId", "mesSvrId", mesSvrId),
        [&](const CSqlQuery& query) { readHello(query, hello); });
}

// The update reaches all rows of this targetId. Unlike insertHello it does not create the table
// first, and SQL does not treat an update that matches no row as an error.
bool CRecordTables::setHelloStatus(const std::wstring& targetId, std::int32_t status)
{
    CSqlStatement st("update Hello set status=:status where targetId=:targetId");
    st.bindInt("status", status);
    st.bindText("targetId", targetId);
    return m_db.execSql(st);
}

bool CRecordTables::selectHellos(std::list<CHello*>& list)
{
    // SQLite ignores case in column names, so Time is the time column. The answer is whether list
    // ends up non-empty: entries already in it make it true even if the query fails.
    return appendRows(m_db, CSqlStatement("select * from Hello ORDER BY Time DESC"), list,
        [this](const CSqlQuery& query, CHello& hello) {
            readHello(query, hello);
            return true;
        });
}

// ---- Sessions (the recent list's one row) ---------------------------------------------

bool CRecordTables::writeSessions(const QString& json)
{
    const QByteArray utf8 = json.toUtf8();
    // The length is passed explicitly, so a zero byte inside the text does not cut it short.
    return writeSessionsUtf8(std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// The lock is held to the end because the generation mark is shared, and because lastError must
// still belong to this statement when it is read below.
bool CRecordTables::writeSessionsUtf8(const std::string& json)
{
    // One statement (one transaction) per save: the table is made once per
    // connection, and made again when a write finds it gone.
    std::lock_guard<std::recursive_mutex> lock(m_db.mutex());
    // With the mark at 0 and the connection at generation 1, the first save creates the table and
    // notes 1, and later saves skip the create. A new generation no longer matches, so the create
    // runs again. If the create fails the mark stays as it was and the next save tries once more.
    if (m_sessionsTableGeneration != m_db.generation() && createSessionsTable())
        m_sessionsTableGeneration = m_db.generation();
    // The fixed _id makes each save replace the previous one; selectSessions must use the same
    // literal.
    CSqlStatement st("replace into Sessions (_id,_content) values ('785182',:content)");
    st.bindText("content", json);
    if (m_db.execSql(st))
        return true;
    // Only a missing table is worth a second try; any other error goes straight back to the
    // caller.
    if (!m_db.lastError().startsWith(QLatin1String("no such table")))
        return false;
    // The mark is cleared before the create, so a failure here leaves no claim that the table
    // exists. It is not set again on success either: the next save finds the mismatch, runs the
    // create and records the generation.
    m_sessionsTableGeneration = 0;
    // st still holds its text and bound content, so it can be run again as it is.
    return createSessionsTable() && m_db.execSql(st);
}

QString CRecordTables::selectSessions()
{
    // The result of readFirstRow is not passed on: a failed query and a missing row both give this
    // null string.
    QString content;
    readFirstRow(m_db, CSqlStatement("select * from Sessions where _id='785182'"),
        [&content](const CSqlQuery& query) { content = query.text("_content"); });
    return content;
}

// ---- tables ------------------------------------------------------------------

CRecordTables::CRecordTables(CLocalDatabase& db)
    : m_db(db)
{
}

// insertApp runs this before every write, so the schema text has to be harmless when the table
// already exists. The same holds for the Files and Hello tables.
bool CRecordTables::createAppTable()
{
    return m_db.execSql(CSqlStatement(LocalSchema::kCreateApp));
}

bool CRecordTables::createFilesTable()
{
    return m_db.execSql(CSqlStatement(LocalSchema::kCreateFiles));
}

bool CRecordTables::createHelloTable()
{
    return m_db.execSql(CSqlStatement(LocalSchema::kCreateHello));
}

bool CRecordTables::createSessionsTable()
{
    return m_db.execSql(CSqlStatement(LocalSchema::kCreateSessions));
}
