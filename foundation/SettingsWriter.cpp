#include "foundation/SettingsWriter.h"

#include "foundation/FileUtil.h"

#include <utility>

SettingsText CSettingsWriter::take(const std::wstring& path, std::wstring text)
{
    return SettingsText{path, std::move(text), ++m_taken};
}

bool CSettingsWriter::write(const SettingsText& text)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (text.number <= m_written && text.path == m_writtenPath)
        return m_writtenOk;
    const bool ok = writeTextFile(text.path, text.text);
    if (text.number > m_written) {
        m_written = text.number;
        m_writtenPath = text.path;
        m_writtenOk = ok;
    }
    return ok;
}
