#pragma once

#include "services/ServiceBase.h"

#include <string>

// Friends and friend requests.
class CDataCenter;
class CDataList;

class CBusFriend : public CServiceBase
{
public:
    CBusFriend() = default;
    explicit CBusFriend(CBusinessObserverManager* bus);
    ~CBusFriend() override;

    // Sends "listFriend" {md5}; the empty md5 asks for the whole list.
    void listFriend(const std::wstring& md5);
    // Sends "addFriend" {userId, message}; the name is not sent.
    void addFriend(const std::wstring& userId, const std::wstring& userName, const std::wstring& greeting);
    // Sends "acceptFriend" {id: the request's message id}.
    void acceptFriend(const std::wstring& mesSvrId);
    // Sends "removeFriend" {userId}.
    void removeFriend(const std::wstring& userId);

    bool onResponse(const QJsonObject& reply) override;
    bool onRequest(const QJsonObject& push) override;

    void onListFriend(const QJsonObject& reply);
    void onAcceptFriend(const QJsonObject& reply);
    void onRemoveFriend(const QJsonObject& reply);
    void onFriendRequest(const QJsonObject& push);
    void onFriendAccepted(const QJsonObject& push);
    void onFriendRemovedPush(const QJsonObject& push);
    // Requests still waiting whose person the stored list now holds as a
    // friend are accepted: the server settled them (an answer that came
    // after its time-out, or on another device).
    void settleAcceptedRequests(CDataCenter& store, const CDataList& friends);
    // Moves the recent list's last-event time forward to the "data"."time"
    // of any friend or group object.
    static void noteEventTime(const QJsonObject& object);
};
