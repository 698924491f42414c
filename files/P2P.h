#pragma once

#include <string>

class P2PInterface;

// The relay server an engine would use, as the server hands it out.
struct TurnSettings
{
    std::wstring ip;
    int port = 0;
    std::wstring user;
    std::wstring password;
    std::wstring realm;
};

// The peer-to-peer engine of online transfers. This build has none: every
// operation does nothing, and since offers are declined (the peer then
// sends the file offline) nothing calls them.
class CP2P
{
public:
    explicit CP2P(P2PInterface* owner);
    virtual ~CP2P();

    virtual bool connectTurn(const TurnSettings& settings);
    // The text to hand to the peer in an "ICE" message.
    virtual std::wstring localCandidate() const;
    virtual void setPeerCandidate(const std::wstring& info);
    virtual bool sendFile(const std::wstring& path);
    virtual bool receiveFile(const std::wstring& temporaryPath);
    virtual void cancel();

    P2PInterface* owner() const { return m_owner; }

private:
    P2PInterface* m_owner;
};
