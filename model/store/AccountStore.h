#pragma once

#include "model/store/ContactTables.h"
#include "model/store/GroupTable.h"
#include "model/store/LocalDatabase.h"
#include "model/store/LocalSchema.h"
#include "model/store/MessageTables.h"
#include "model/store/RecordTables.h"

#include <functional>
#include <utility>

// The account database behind the data centre: its one connection and the
// tables on it. Only the data centre, the schema upgrade, the store's tests
// and its benchmark reach it; everything else goes through the data
// centre's operations.
struct CAccountStore {
    explicit CAccountStore(std::function<CMessageTables::Self()> currentUser)
        : groups(db)
        , contacts(db, groups)
        , messages(db, contacts, std::move(currentUser))
        , records(db)
    {
    }

    // Makes every fixed table and index that is missing. Run at each open:
    // a new account's first statements (a delete before a save, a read of a
    // list) then find their tables as on any older account.
    bool createTables()
    {
        for (int i = 0; i < LocalSchema::kAccountTableCount; ++i) {
            if (!db.execSql(LocalSchema::kAccountTables[i]))
                return false;
        }
        return true;
    }

    CLocalDatabase db;
    CGroupTable groups;
    CContactTables contacts;
    CMessageTables messages;
    CRecordTables records;
};
