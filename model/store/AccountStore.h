#pragma once

#include "model/store/ContactTables.h"
#include "model/store/GroupTable.h"
#include "model/store/LocalDatabase.h"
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

    CLocalDatabase db;
    CGroupTable groups;
    CContactTables contacts;
    CMessageTables messages;
    CRecordTables records;
};
