#pragma once

// The reading loops every table of the account store shares. Each holds the
// statement lock through its query from the statement's run until the last
// row is read.
#include "model/DataBase.h"
#include "model/store/LocalDatabase.h"

#include <list>
#include <string>

// A statement with one text value bound to name.
inline CSqlStatement keyedStatement(const char* sql, const char* name, const std::wstring& value)
{
    CSqlStatement statement(sql);
    statement.bindText(name, value);
    return statement;
}

// Runs statement and hands its first row to read(const CSqlQuery&). False,
// without calling read, when the statement fails or gives no row.
template <typename Read>
bool readFirstRow(CLocalDatabase& db, const CSqlStatement& statement, Read&& read)
{
    CSqlQuery query(db);
    if (!db.execSql(statement, &query) || !query.next())
        return false;
    read(query);
    return true;
}

// Runs statement and appends a new T for every row that read(const
// CSqlQuery&, T&) keeps (answers true); a row it refuses is freed. Answers
// whether the list is not empty afterwards.
template <typename T, typename Read>
bool appendRows(CLocalDatabase& db, const CSqlStatement& statement, std::list<T*>& list, Read&& read)
{
    CSqlQuery query(db);
    if (db.execSql(statement, &query)) {
        while (query.next()) {
            auto* item = new T;
            if (read(query, *item))
                list.push_back(item);
            else
                deleteData(item);
        }
    }
    return !list.empty();
}
