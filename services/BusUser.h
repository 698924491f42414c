#pragma once

#include "model/DataList.h"
#include "network/CThread.h"
#include "services/ServiceBase.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

class CBusPhoto;
class CCommunication;
class CUser;

// User details, the own profile, pinning a contact and the user search.
// Each search runs on a thread of its own; only the one whose key is still
// the latest reports. The users a search received are stored afterwards by
// the service's own worker (the CThread run), one at a time.
class CBusUser : public CServiceBase, public CThread
{
public:
    CBusUser();
    explicit CBusUser(CBusinessObserverManager* bus);
    // Waits for the search threads and the storing worker.
    ~CBusUser() override;

    // The side channel the searches use; the avatar service asked for the
    // avatar of each user a "getUser" reply stored. Set before use.
    void setConnection(CCommunication* connection) { m_connection = connection; }
    void setPhotoService(CBusPhoto* photo) { m_photo = photo; }

    // Sends "getUser" {userId, md5}, unless one for that user is still
    // unanswered: its reply (or time-out) serves every asker.
    void getUser(const std::wstring& userId, const std::wstring& md5);
    // Sends "modUser" with the eight profile fields of the user. Its reply
    // makes what the server accepted the own record (store, current user)
    // and announces it; a refusal is told.
    void modUser(const CUser& user);
    // Makes the key the latest and searches on a new thread; returns at once.
    void searchUser(const std::wstring& key);
    // Sends "setUser" {userId, top}.
    void setUser(const std::wstring& userId, bool top);

    bool onResponse(const QJsonObject& reply) override;
    bool onRequest(const QJsonObject& push) override;

    void onGetUser(const QJsonObject& reply);
    void onSetUser(const QJsonObject& reply);
    void onSetUserPush(const QJsonObject& push);
    void onModUser(const QJsonObject& push);
    void onModUserReply(const QJsonObject& reply);

    // One search, on its own thread: asks the server, then reports when the
    // key is still the latest.
    void runSearch();

    // Ends the search threads (waiting for them) and the storing worker for
    // good.
    void shutdown() override;

    // The number of received users not stored yet.
    std::size_t pendingUsers() const { return m_fetched.size(); }
    // The search threads that have not returned yet; a
    // search reports, if at all, before its thread returns.
    int runningSearches() const { return m_searches.runningCount(); }

protected:
    // The storing loop: one fetched user every millisecond until none is left.
    void run() override;

private:
    std::wstring latestKey() const;
    // Forgets the unanswered "getUser" that reply answers.
    void forgetAskedUser(const QJsonObject& reply);

    CTaskThreads m_searches{"velta-usersearch"};
    mutable std::mutex m_keyMutex;
    std::wstring m_latestKey;
    CDataList m_fetched;
    CCommunication* m_connection = nullptr;
    CBusPhoto* m_photo = nullptr;
    std::mutex m_askedMutex;
    std::set<std::wstring> m_askedUsers; // "getUser" sent, no reply yet
};
