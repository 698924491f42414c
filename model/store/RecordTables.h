#pragma once

#include <QString>

#include <cstdint>
#include <list>
#include <string>

class CApp;
class CCloudFile;
class CHello;
class CLocalDatabase;
class CSqlQuery;

// The tables of company applications ("App"), group cloud files ("Files"),
// friend requests ("Hello") and the recent list's one row ("Sessions") of
// the account database. Each is made when the file is opened (and again by a
// write that finds it gone). Runs on the
// connection it is given; see CLocalDatabase for the threads.
class CRecordTables {
public:
    explicit CRecordTables(CLocalDatabase& db);

    bool createAppTable();
    bool createFilesTable();
    bool createHelloTable();
    bool createSessionsTable();

    bool insertApp(const CApp& app);
    void readApp(const CSqlQuery& query, CApp& app);
    bool selectApp(const std::wstring& id, CApp& app);

    bool insertFile(const CCloudFile& file);
    void readFile(const CSqlQuery& query, CCloudFile& file);
    bool selectFile(const std::wstring& fileId, CCloudFile& file);

    bool insertHello(const CHello& hello);
    void readHello(const CSqlQuery& query, CHello& hello);
    bool selectHello(const std::wstring& mesSvrId, CHello& hello);
    bool setHelloStatus(const std::wstring& targetId, std::int32_t status);
    // The friend-request list, newest first; the caller owns the entries.
    bool selectHellos(std::list<CHello*>& list);

    bool writeSessions(const QString& json);
    bool writeSessionsUtf8(const std::string& json);
    QString selectSessions();

private:
    CLocalDatabase& m_db;
    // The connection generation on which the Sessions table is known to
    // exist (guarded by the connection lock).
    std::uint64_t m_sessionsTableGeneration = 0;
};
