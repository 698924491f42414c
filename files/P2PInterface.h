#pragma once

#include <cstdint>
#include <string>

// How a peer-to-peer transfer ended.
enum P2PResult : int {
    P2PSucceeded = 2,
    P2PFailed = 3,
    P2PCancelled = 4,
};

// What a peer-to-peer engine reports to the transfer that owns it. Every
// call carries the engine's own text first.
class P2PInterface
{
public:
    virtual ~P2PInterface() = default;
    // result 1: the relay (TURN) server was reached.
    virtual void onTurnConnected(const std::wstring& text, int result) = 0;
    // result 1: the channel to the peer is up.
    virtual void onPeerConnected(const std::wstring& text, int result) = 0;
    virtual void onProgress(const std::wstring& text, std::int64_t total, std::int64_t done) = 0;
    virtual void onTransferDone(const std::wstring& text, int result) = 0;
};

// What an online transfer reports to its owner.
class FileInterface
{
public:
    virtual ~FileInterface() = default;
    // code 0 success, 3 cancelled, anything else a failure.
    virtual void onTransferResult(const std::wstring& id, int code, const std::wstring& text) = 0;
    virtual void onTransferProgress(const std::wstring& id, std::int64_t total, std::int64_t done) = 0;
};
