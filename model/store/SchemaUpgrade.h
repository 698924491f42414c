#pragma once

#include "model/store/SchemaUpgradeResult.h"

#include <QString>
#include <QStringList>

#include <string>

class CLocalDatabase;

// Brings a database made by an older client to the current columns: a fixed
// list of steps, each tied to the client version that introduced it, of
// which every step newer than the stored version runs. A step whose column
// already exists or whose table was never made has nothing to do; any other
// failure leaves the result Failed so that the stored version is not
// advanced and the next login tries again. A database whose stored version
// is newer than this client is refused, never "repaired".
class CSchemaUpgrade {
public:
    explicit CSchemaUpgrade(CLocalDatabase& db);

    SchemaUpgradeResult upgradeLocalSchema(const std::wstring& storedVersion, const std::wstring& clientVersion);

    // Runs one statement of a step; its failure is logged by the store.
    bool execUpgradeStatement(const QString& sql);

    bool upgradeTo2012();
    bool upgradeTo2013();
    bool upgradeTo2016();
    bool upgradeTo2017();
    bool upgradeTo2024();
    bool upgradeTo3010();
    bool upgradeTo3035();
    // The time index of every message table (pages read by time) and its
    // index of hole marks.
    bool upgradeTo3071();

    // Every statement the last pass ran, in order (for diagnostics).
    QStringList executedStatements() const { return m_executed; }

    // The ordinary tables whose lower-cased name contains "chat_", as the
    // database lists them.
    QStringList messageTables();
    // Whether a table (or a view) of this name exists.
    bool hasTable(const char* name);

private:
    CLocalDatabase& m_db;
    QStringList m_executed;
    QStringList m_failed;
    QString m_firstError;
};
