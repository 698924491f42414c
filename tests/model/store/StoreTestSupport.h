#pragma once

// A data centre on a fresh account database in a temporary folder, and the
// small builders the store tests share.
#include "model/Entities.h"
#include "model/store/AccountStore.h"
#include "model/store/DataCenter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <list>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

class CLocalEnvironment;

// An environment on a temporary data root, remembering no secrets.
std::unique_ptr<CLocalEnvironment> makeTestEnvironment(const QString& root);

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString dbPath() const { return dir.filePath(QStringLiteral("Users/me/db/ZU.db")); }
    // One integer from a statement run straight on the connection.
    long long scalar(const QString& sql);
    QString text(const QString& sql);

    // Stores the logged-in user (id "me", name "Me").
    void logIn();

    QTemporaryDir dir;
    std::unique_ptr<CDataCenter> center;
    QStringList failures;
};

template <typename T>
void freeAll(std::list<T*>& list)
{
    for (T* item : list)
        deleteData(item);
    list.clear();
}

template <typename T>
std::vector<std::wstring> idsOf(const std::list<T*>& list)
{
    std::vector<std::wstring> ids;
    for (const T* item : list)
        ids.push_back(item->id);
    return ids;
}

CMsgAttachBase* textAttach(const std::wstring& text);
// A message of the conversation conv: received (des) or sent by "me".
CMessage makeMessage(const std::wstring& conv, const std::wstring& id, std::int64_t time, CMsgAttachBase* attach,
    bool received = false, std::int32_t belong = SessionUser);
