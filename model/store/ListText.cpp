/*
 * Replaces ";" and "@" in free text with tokens containing neither, and splits stored lists into
 * entries and fields. Callers unescape a field only after the split.
 */
#include "model/store/ListText.h"

#include "foundation/StringUtil.h"

namespace {
const std::wstring kSemicolonToken = L"jxq_happyyoumeshe886_1";
const std::wstring kAtToken = L"jxq_happyyoumeshe886_2";
} // namespace

std::wstring escapeListText(const std::wstring& text)
{
    return replaceAllW(replaceAllW(text, L";", kSemicolonToken), L"@", kAtToken);
}

std::wstring unescapeListText(const std::wstring& text)
{
    return replaceAllW(replaceAllW(text, kSemicolonToken, L";"), kAtToken, L"@");
}

void forEachListEntry(const std::wstring& text, const std::function<void(const QStringList& fields)>& entry)
{
    // "a@1;;b" gives two calls, with the fields ("a", "1") and ("b").
    for (const QString& part : QString::fromStdWString(text).split(QLatin1Char(';'), Qt::KeepEmptyParts)) {
        if (!part.isEmpty())
            entry(part.split(QLatin1Char('@'), Qt::KeepEmptyParts));
    }
}
