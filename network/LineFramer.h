#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Cuts received bytes into CR LF terminated lines. Bytes without a CR LF yet
// stay buffered until the rest arrives; the buffer is bounded so a peer can
// never make it grow without limit.
class CLineFramer
{
public:
    // The largest line accepted: 256 MiB before its CR LF. The largest reply
    // of the protocol, the whole tree of an organisation of 200,000 people,
    // is about 120 MiB of JSON and 160 MiB once enciphered and in Base64.
    static constexpr size_t kDefaultMaxLineBytes = 256u * 1024u * 1024u;

    enum class Result {
        Ok,
        // A line longer than the limit was met: its bytes are dropped up to
        // its CR LF (those still to come as well), and the lines around it
        // are handed out as usual. Told once per line, by the feed that
        // found it too long.
        Refused,
    };

    // The sink may take the line's bytes (move or change them): the framer
    // keeps no reference to them.
    using LineSink = std::function<void(std::string& line)>;

    explicit CLineFramer(size_t maxLineBytes = kDefaultMaxLineBytes);

    // Appends the bytes and hands every complete line, CR LF included, to
    // the sink in arrival order.
    Result feed(const char* data, size_t size, const LineSink& sink);

    // Forgets buffered bytes and a line being dropped (a new connection
    // starts from nothing).
    void clear();

    // Bytes waiting for their CR LF.
    size_t buffered() const { return m_buffer.size() - m_start; }
    // Memory the buffer holds, waiting bytes and room for more.
    size_t heldBytes() const { return m_buffer.capacity(); }
    size_t maxLineBytes() const { return m_maxLine; }
    // Whether the bytes to come, up to the next CR LF, belong to a refused line.
    bool dropping() const { return m_dropping; }

private:
    // Skips the bytes of a refused line; returns how many were its own.
    size_t skipRefused(const char* data, size_t size);
    void emptyBuffer();

    std::string m_buffer;
    size_t m_start = 0;    // first byte not yet handed out
    size_t m_scanFrom = 0; // where the search for the next CR LF resumes
    size_t m_maxLine;
    bool m_dropping = false;  // inside a refused line
    bool m_droppedCr = false; // its last dropped byte was a CR
};
