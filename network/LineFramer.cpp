#include "network/LineFramer.h"

CLineFramer::CLineFramer(size_t maxLineBytes)
    : m_maxLine(maxLineBytes)
{
}

void CLineFramer::clear()
{
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_start = 0;
    m_scanFrom = 0;
}

CLineFramer::Result CLineFramer::feed(const char* data, size_t size, const LineSink& sink)
{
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
            clear();
            return Result::Overflow;
        }
        const std::string line = m_buffer.substr(m_start, end - m_start);
        m_start = end;
        m_scanFrom = end;
        sink(line);
    }
    // The unfinished rest may still end in the CR of its CR LF.
    if (buffered() > m_maxLine + 1) {
        clear();
        return Result::Overflow;
    }
    // Compact once the consumed prefix dominates, so the copy stays cheap.
    if (m_start > 0 && (m_start == m_buffer.size() || m_start >= 64 * 1024)) {
        m_buffer.erase(0, m_start);
        m_scanFrom -= m_start;
        m_start = 0;
    }
    return Result::Ok;
}
