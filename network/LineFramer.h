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
    // The largest line the server may send: 8 MiB of text before its CR LF.
    static constexpr size_t kDefaultMaxLineBytes = 8u * 1024u * 1024u;

    enum class Result {
        Ok,
        // A line (or the unfinished rest) is longer than the limit; the
        // buffer has been emptied and the connection should be closed.
        Overflow,
    };

    using LineSink = std::function<void(const std::string& line)>;

    explicit CLineFramer(size_t maxLineBytes = kDefaultMaxLineBytes);

    // Appends the bytes and hands every complete line, CR LF included, to
    // the sink in arrival order.
    Result feed(const char* data, size_t size, const LineSink& sink);

    // Forgets buffered bytes (a new connection starts from nothing).
    void clear();

    // Bytes waiting for their CR LF.
    size_t buffered() const { return m_buffer.size() - m_start; }
    size_t maxLineBytes() const { return m_maxLine; }

private:
    std::string m_buffer;
    size_t m_start = 0;    // first byte not yet handed out
    size_t m_scanFrom = 0; // where the search for the next CR LF resumes
    size_t m_maxLine;
};
