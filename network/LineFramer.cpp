#include "network/LineFramer.h"

#include <cstring>

namespace {

// A line at least this long that starts the buffer is handed out as the
// buffer itself, not copied: the organisation tree comes as one line of
// more than a hundred megabytes.
constexpr size_t kHandOverBytes = 64 * 1024;

// What an emptied buffer may keep for the reads to come: one read of the
// socket's (see CSocketClient::readLoop).
constexpr size_t kKeptBytes = 64 * 1024;

} // namespace

CLineFramer::CLineFramer(size_t maxLineBytes)
    : m_maxLine(maxLineBytes)
{
}

void CLineFramer::emptyBuffer()
{
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_start = 0;
    m_scanFrom = 0;
}

void CLineFramer::clear()
{
    emptyBuffer();
    m_dropping = false;
    m_droppedCr = false;
}

size_t CLineFramer::skipRefused(const char* data, size_t size)
{
    if (size == 0)
        return 0;
    if (m_droppedCr && data[0] == '\n') {
        m_dropping = false;
        m_droppedCr = false;
        return 1;
    }
    const void* found = size >= 2 ? memmem(data, size, "\r\n", 2) : nullptr;
    if (found) {
        m_dropping = false;
        m_droppedCr = false;
        return static_cast<size_t>(static_cast<const char*>(found) - data) + 2;
    }
    m_droppedCr = data[size - 1] == '\r';
    return size;
}

CLineFramer::Result CLineFramer::feed(const char* data, size_t size, const LineSink& sink)
{
    Result result = Result::Ok;
    if (m_dropping) {
        const size_t skipped = skipRefused(data, size);
        data += skipped;
        size -= skipped;
    }
    if (size > 0)
        m_buffer.append(data, size);
    for (;;) {
        // Resume one byte early: a CR at the end of the last chunk may meet
        // its LF at the start of this one.
        const size_t from = m_scanFrom > m_start ? m_scanFrom - 1 : m_start;
        const size_t cr = m_buffer.find("\r\n", from);
        if (cr == std::string::npos) {
            m_scanFrom = m_buffer.size();
            break;
        }
        const size_t end = cr + 2;
        if (cr - m_start > m_maxLine) {
            // Complete but too long: dropped, the lines after it stay.
            m_start = end;
            m_scanFrom = end;
            result = Result::Refused;
            continue;
        }
        std::string line;
        if (m_start == 0 && end >= kHandOverBytes) {
            std::string rest(m_buffer, end);
            line.swap(m_buffer);
            line.resize(end);
            m_buffer.swap(rest);
            m_start = 0;
            m_scanFrom = 0;
        } else {
            line.assign(m_buffer, m_start, end - m_start);
            m_start = end;
            m_scanFrom = end;
        }
        sink(line);
    }
    // The unfinished rest may still end in the CR of its CR LF. Beyond that
    // it is too long already: what came of it is let go at once, and the
    // rest of it is skipped as it arrives, never held.
    if (buffered() > m_maxLine + 1) {
        const bool lastCr = m_buffer.back() == '\r';
        emptyBuffer();
        m_dropping = true;
        m_droppedCr = lastCr;
        return Result::Refused;
    }
    // Everything handed out from a buffer that a run of reads grew past one
    // read's worth: its memory goes back, so a burst does not leave a
    // quarter of a megabyte behind for the rest of the session. (Within a
    // burst this costs one allocation per read that ends on a line's end.)
    if (m_start > 0 && m_start == m_buffer.size() && m_buffer.capacity() > kKeptBytes) {
        emptyBuffer();
        return result;
    }
    // Compact once the consumed prefix dominates, so the copy stays cheap;
    // and before a long line grows on, so that it starts the buffer and can
    // be handed out without a copy.
    if (m_start > 0 && (m_start == m_buffer.size() || m_start >= 64 * 1024 || buffered() >= kHandOverBytes)) {
        m_buffer.erase(0, m_start);
        m_scanFrom -= m_start;
        m_start = 0;
    }
    return result;
}
