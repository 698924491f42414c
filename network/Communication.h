#pragma once

#include "network/BusinessObserverManager.h"
#include "network/LineFramer.h"
#include "network/LineSender.h"
#include "network/SocketClient.h"

#include "foundation/Log.h"

#include <QJsonObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDesCipher;

// The messaging connection: CR LF framing of received bytes, deciphering
// with the session key, the immediate acknowledgement of server requests,
// the answer to keep-alive lines, and the hand-over of every received object
// and every state change to the business bus. It writes lines for the send
// queue, and offers the synchronous side channel over HTTPS ("base/ask.do").
//
// A line it cannot read (not enciphered with the session key, cut short, no
// JSON object, a zero byte inside) may have been a message of the server's:
// the connection ends there, as if it had been cut just before that line.
// The lines before it are handled as usual; it and the lines after it are
// neither acknowledged nor handed on, and the connection is closed once the
// bytes of that read are handled. The login service then logs in again
// after its reconnect pause, and the pull after that login brings what the
// server holds from the last message stored on. A line longer than the line
// limit (no line of the protocol comes near it) closes the connection at
// once, without reading on to its end; the lines before it, and those
// already read after a complete one, are handled as usual.
class CCommunication : public CSocketClient, public ILineSender
{
public:
    // The side channel's HTTP GET: URL in, reply body out, 0 on success
    // (the HTTP client's result code).
    using HttpGet = std::function<int(const std::wstring& url, std::wstring& reply)>;

    // Posts to the given bus; null means CBusinessObserverManager::current().
    explicit CCommunication(CBusinessObserverManager* bus = nullptr);
    ~CCommunication() override;

    void connectServer(const std::wstring& host, int port);
    // Clears the session key, then asks the reader to close.
    void disconnect() override;

    // Replaces the session key; the empty text switches enciphering off (the
    // state of a new connection, before the key exchange). A key shorter
    // than 8 bytes is refused with false; it is kept all the same, so every
    // write fails rather than going out in plain text.
    bool setSessionKey(const std::wstring& key);
    bool hasSessionKey() const;

    void setTicket(const std::wstring& ticket, const std::wstring& mac);
    void setHttpServer(const std::wstring& host, int port);
    void setHttpGet(HttpGet get);

    // The longest line accepted (CLineFramer::kDefaultMaxLineBytes); a
    // longer one closes the connection. Tests lower it. Takes effect with
    // the next connection.
    void setMaxLineBytes(size_t bytes);

    // Writes the text as one line: enciphered when a key is set (the empty
    // text, a keep-alive answer, never is), then CR LF. False when it could
    // not be written, or enciphering failed: plain text never goes out in
    // place of cipher text.
    bool send(const std::wstring& text) override;
    // The answer to a keep-alive line: CR LF alone.
    bool keepAlive();

    // One synchronous side-channel request: the parameter (a whole envelope
    // as JSON text) goes percent-encoded to base/ask.do; the reply body comes
    // back. Never call it on the GUI thread.
    bool ask(const std::wstring& param, std::wstring& reply);
    std::wstring askUrl(const std::wstring& param) const;

    // Ends every side-channel request for good (shutdown): a running one
    // stops within about a second (its HTTP GET watches the token), a later
    // one fails at once. Any thread.
    void cancelSideChannel() { m_sideCancelled = true; }
    bool sideChannelCancelled() const { return m_sideCancelled.load(); }
    // The flag a side-channel GET hands to its HTTP client as cancel token.
    const std::atomic<bool>* sideCancelToken() const { return &m_sideCancelled; }

    // Framing and the line handler, on the reader thread (public so tests and
    // the fuzz target can feed bytes without a socket). The lines of one
    // chunk are answered together: every acknowledgement and keep-alive
    // answer of the chunk goes out in one write, in line order, and then the
    // chunk's objects go to the bus in one hand-off. A line handed to
    // handleLine alone is answered and posted at once.
    void onData(const char* data, size_t size) override;
    void handleLine(const std::string& line);

protected:
    void onState(int state) override;
    void onConnectionStarting() override;
    // The last chunk held the server's own requests (pushes) and no reply.
    bool pushedByPeer() const override { return m_lastChunkPushedOnly; }

private:
    std::shared_ptr<const CDesCipher> sessionCipher() const;
    CBusinessObserverManager* bus() const;
    void post(const QJsonObject& object, int kind);
    // Logs the line as sent (unless logged is false: the line is counted
    // by the caller) and makes its wire bytes (enciphered, CR LF); false
    // when it must not go out.
    bool prepareLine(const std::string& utf8, std::string& wire, bool logged = true);
    bool sendUtf8(const std::string& utf8);
    // Takes the line's bytes (they become its text).
    void handleLineInChunk(std::string& line);
    // Drops a line that could not be read: logged by the id it names (read
    // from idSource, its deciphered text or its first bytes), its size and
    // the reason, never by what it holds; the connection ends there.
    void dropLine(const char* tag, const std::string& idSource, size_t size, const std::string& reason);
    // Writes the chunk's answers, then posts its objects.
    void finishChunk();
    // After a chunk: closes the connection when a line of it was dropped,
    // or was too long (overlong), once per connection.
    void closeAfterLostLines(bool overlong);

    CBusinessObserverManager* m_bus;

    mutable std::mutex m_keyMutex;
    std::string m_key; // UTF-8
    // The key's schedule, made once per key (that is, per connection).
    std::shared_ptr<const CDesCipher> m_cipher;

    CLineFramer m_framer; // reader thread only
    // The chunk being handled (reader thread only).
    bool m_inChunk = false;
    std::string m_answers;
    std::vector<CBusinessObserverManager::Received> m_received;
    // The session key's cipher while a chunk is handled.
    std::shared_ptr<const CDesCipher> m_chunkCipher;
    std::uint64_t m_keepAlivesInChunk = 0;
    std::uint64_t m_acksInChunk = 0;
    // Objects of the chunk the server sent by itself (acknowledged) and
    // others (replies); what the last chunk held.
    std::uint64_t m_pushesInChunk = 0;
    std::uint64_t m_othersInChunk = 0;
    bool m_lastChunkPushedOnly = false;
    // A line of this connection was dropped, and how many were read after
    // it; its close has been asked for (reader thread only, all start over
    // with each connection).
    bool m_lineDropped = false;
    std::uint64_t m_linesLeft = 0;
    bool m_closeAsked = false;
    // Keep-alive lines, answered and sent, and the acknowledgements of the
    // server's requests (each follows from its logged line) are summed up
    // once a minute; of the dropped lines the first ones of a minute are
    // logged one by one.
    CLogTally m_keepAlives{"心跳", "keep-alive lines exchanged"};
    CLogTally m_acks{"确认", "acknowledgements sent"};
    CLogTally m_droppedLines{"无法读取", "more unreadable lines dropped, not logged one by one", 20};
    std::atomic<size_t> m_maxLine{CLineFramer::kDefaultMaxLineBytes};

    mutable std::mutex m_sideMutex;
    std::wstring m_ticket;
    std::wstring m_mac;
    std::wstring m_httpHost;
    int m_httpPort = 0;
    HttpGet m_httpGet;
    std::atomic<bool> m_sideCancelled{false};
};
