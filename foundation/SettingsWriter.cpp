/*
 * Numbers texts as they are taken and writes them one at a time; a text numbered no higher than
 * its file's last attempt is skipped.
 */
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
    Written& last = m_written[text.path];
    // That attempt's result is returned, so after a failure only a newly taken text is tried.
    if (text.number <= last.number)
        return last.ok;
    last.ok = writeTextFile(text.path, text.text);
    last.number = text.number;
    return last.ok;
}
