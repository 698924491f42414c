/*
 * Moves an account database from its stored version to the current schema by running the steps
 * that are newer than that version, oldest first. upgradeLocalSchema first refuses a database that
 * is not open or is newer than the client, then calls the steps, which send their changes through
 * execUpgradeStatement. That method sorts failures into harmless and real ones and gathers the
 * real ones in m_failed. The final status rests on that list, not on what the steps return. Since
 * a failed pass is repeated from the same stored version, each step has to bear being run again.
 */
#include "model/store/SchemaUpgrade.h"

#include "model/store/LocalDatabase.h"
#include "model/store/LocalSchema.h"

#include "foundation/TimeUtil.h"

#include <QCoreApplication>

#include <vector>

namespace {

// A failing statement that only means "this was done already" or "there is
// nothing to change yet": a column added before, or a table that this
// account has never written.
bool isHarmlessFailure(const QString& error)
{
    // SQLite puts the name after these words, as in "duplicate column name: qq", so only the start
    // is compared.
    return error.startsWith(QLatin1String("duplicate column name"))
        || error.startsWith(QLatin1String("no such table"));
}

} // namespace

CSchemaUpgrade::CSchemaUpgrade(CLocalDatabase& db)
    : m_db(db)
{
}

// False covers harmless failures too, so a caller that must tell them apart has to look at
// lastError before another statement runs. Only a real failure enters m_failed and so affects the
// result of the pass.
bool CSchemaUpgrade::execUpgradeStatement(const QString& sql)
{
    // Noted before it runs, so the list includes statements that fail.
    m_executed << sql;
    if (m_db.execSql(CSqlStatement(sql)))
        return true;
    const QString error = m_db.lastError();
    if (!isHarmlessFailure(error)) {
        // m_firstError feeds the user message, so it is taken only while m_failed is still empty,
        // which means before the append below.
        if (m_failed.isEmpty())
            m_firstError = error;
        m_failed << sql;
    }
    return false;
}

bool CSchemaUpgrade::hasTable(const char* name)
{
    // Views count too: a column that cannot be added to one is a real failure.
    CSqlStatement statement("select count(*) from sqlite_master where name=:name");
    // The std::string is spelled out because a bare const char* could convert to QString as well,
    // leaving the bindText call ambiguous.
    statement.bindText("name", std::string(name));
    CSqlQuery query(m_db);
    return m_db.execSql(statement, &query) && query.next() && query.int32(0) > 0;
}

QStringList CSchemaUpgrade::messageTables()
{
    QStringList tables;
    for (const QString& name : m_db.tableNames()) {
        // The text may stand anywhere in the name: both "Chat_12" and "groupchat_5" match.
        if (name.toLower().contains(QLatin1String("chat_")))
            tables << name;
    }
    return tables;
}

bool CSchemaUpgrade::upgradeTo2012()
{
    // Each column is added only once the one before it is there. A column
    // that an earlier pass added before it was cut short counts as there:
    // stopping at it would leave the rest missing for good once the version
    // advances. A table the account has not written yet is made with every
    // column when it is first used: nothing to do.
    if (!hasTable("Users"))
        return true;
    for (const char* column : { "qq", "weiXin", "idNumber" }) {
        if (!execUpgradeStatement(QStringLiteral("alter table Users add %1 TEXT").arg(QLatin1String(column)))
            && !m_db.lastError().startsWith(QLatin1String("duplicate column name")))
            return false;
    }
    return true;
}

bool CSchemaUpgrade::upgradeTo2013()
{
    if (!hasTable("Departments"))
        return true;
    // Without a where clause this covers all departments, and a repeated run leaves the same
    // values.
    return execUpgradeStatement(QStringLiteral("update Departments set md5=''"));
}

bool CSchemaUpgrade::upgradeTo2016()
{
    if (!hasTable("Users"))
        return true;
    bool ok = execUpgradeStatement(QStringLiteral("alter table Users add talk1 INTEGER DEFAULT 1"));
    // The call stands left of && so that it runs even when ok is already false. With talk1 present
    // from an earlier pass, ok turns false but the remaining columns are still added.
    ok = execUpgradeStatement(QStringLiteral("alter table Users add right1 INTEGER DEFAULT 1")) && ok;
    ok = execUpgradeStatement(QStringLiteral("alter table Users add open1 INTEGER DEFAULT 1")) && ok;
    ok = execUpgradeStatement(QStringLiteral("alter table Users add group1 INTEGER DEFAULT 1")) && ok;
    return ok;
}

bool CSchemaUpgrade::upgradeTo2017()
{
    if (!hasTable("Users"))
        return true;
    return execUpgradeStatement(QStringLiteral("alter table Users add room INTEGER DEFAULT 1"));
}

bool CSchemaUpgrade::upgradeTo2024()
{
    bool ok = true;
    for (const QString& table : messageTables()) {
        // A table name cannot be a bound parameter, so it goes into the text as a quoted
        // identifier.
        const QString name = LocalSchema::quoteIdentifier(table);
        ok = execUpgradeStatement(QStringLiteral("alter table ") + name + QStringLiteral(" add isLocal INTEGER DEFAULT 0"))
            && ok;
        // Needs the column from the statement above, but also runs when that one failed because
        // the column was already there. A row with des 0 and status 1 gets isLocal 1; with status
        // 2 or 3, or with des 1, it keeps its value. A NULL in des or status also leaves the row
        // out.
        ok = execUpgradeStatement(QStringLiteral("update ") + name
                 + QStringLiteral(" set isLocal=1 where des=0 and status!=2 and status!=3"))
            && ok;
    }
    return ok;
}

bool CSchemaUpgrade::upgradeTo3010()
{
    if (!hasTable("App"))
        return true;
    return execUpgradeStatement(QStringLiteral("alter table App add unreadUrl TEXT"));
}

bool CSchemaUpgrade::upgradeTo3035()
{
    bool ok = true;
    for (const QString& table : messageTables()) {
        const QString name = LocalSchema::quoteIdentifier(table);
        ok = execUpgradeStatement(QStringLiteral("alter table ") + name + QStringLiteral(" add callback INTEGER DEFAULT 0"))
            && ok;
        ok = execUpgradeStatement(QStringLiteral("alter table ") + name + QStringLiteral(" add isDel INTEGER DEFAULT 0"))
            && ok;
    }
    return ok;
}

bool CSchemaUpgrade::upgradeTo3071()
{
    bool ok = true;
    for (const QString& table : messageTables()) {
        // An "already exists" error is not among the harmless ones, so the index statements must
        // accept an existing index themselves, or a repeated pass would end as Failed.
        ok = execUpgradeStatement(LocalSchema::createChatTimeIndexSql(table)) && ok;
        ok = execUpgradeStatement(LocalSchema::createChatHoleIndexSql(table)) && ok;
    }
    return ok;
}

SchemaUpgradeResult CSchemaUpgrade::upgradeLocalSchema(const std::wstring& storedVersion,
    const std::wstring& clientVersion)
{
    SchemaUpgradeResult result;
    // Cleared ahead of the early returns, so a refused pass does not show the statements of an
    // earlier one.
    m_executed.clear();
    m_failed.clear();
    m_firstError.clear();

    if (!m_db.isOpen()) {
        result.status = SchemaUpgradeResult::Status::NotOpen;
        result.message = QCoreApplication::translate("CDataCenter",
            "本地数据库无法打开（%1），本次登录的聊天记录将不会保存。")
                             .arg(m_db.openError());
        return result;
    }
    if (!clientVersion.empty() && isNewerVersion(storedVersion, clientVersion)) {
        result.status = SchemaUpgradeResult::Status::TooNew;
        result.message = QCoreApplication::translate("CDataCenter",
            "本地数据库来自更新版本的客户端（%1），当前客户端（%2）无法使用它，"
            "本次登录的聊天记录将不会保存。请升级客户端。")
                             .arg(QString::fromStdWString(storedVersion), QString::fromStdWString(clientVersion));
        return result;
    }

    struct Step {
        const wchar_t* version;
        bool (CSchemaUpgrade::*run)();
    };
    // Kept in ascending version order, so a step can count on those before it having been tried;
    // add new ones at the end.
    static const std::vector<Step> steps = {
        { L"2.0.1.2", &CSchemaUpgrade::upgradeTo2012 },
        { L"2.0.1.3", &CSchemaUpgrade::upgradeTo2013 },
        { L"2.0.1.6", &CSchemaUpgrade::upgradeTo2016 },
        { L"2.0.1.7", &CSchemaUpgrade::upgradeTo2017 },
        { L"2.0.2.4", &CSchemaUpgrade::upgradeTo2024 },
        { L"3.0.1.0", &CSchemaUpgrade::upgradeTo3010 },
        { L"3.0.3.5", &CSchemaUpgrade::upgradeTo3035 },
        { L"3.0.7.1", &CSchemaUpgrade::upgradeTo3071 },
    };
    for (const Step& step : steps) {
        if (isNewerVersion(step.version, storedVersion))
            (this->*step.run)();
    }

    if (!m_failed.isEmpty()) {
        result.status = SchemaUpgradeResult::Status::Failed;
        result.failedStatements = m_failed;
        result.message = QCoreApplication::translate("CDataCenter",
            "本地数据库升级未完成（%1），下次登录时将重试。")
                             .arg(m_firstError);
    }
    return result;
}
