#pragma once

#include <QString>
#include <QStringList>

// What a schema upgrade of the account database came to.
struct SchemaUpgradeResult {
    enum class Status {
        Upgraded, // every step that ran did its work (or found it done)
        Failed,   // a step failed for another reason; try again next login
        TooNew,   // the file was upgraded by a newer client: refused
        NotOpen,  // no database could be opened
    };
    Status status = Status::Upgraded;
    // User-facing text for the three failures.
    QString message;
    // The statements that failed for a reason other than "already done".
    QStringList failedStatements;

    // Whether the account's DBVersion may now be set to the client's version.
    bool advanceVersion() const { return status == Status::Upgraded; }
};
