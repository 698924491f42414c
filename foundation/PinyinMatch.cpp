#include "foundation/PinyinMatch.h"

#include "foundation/Pinyin.h"

namespace {

QString withoutBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (!ch.isSpace())
            out += ch;
    }
    return out;
}

} // namespace

PinyinKeys pinyinKeysOf(const QString& name)
{
    PinyinKeys keys;
    keys.name = withoutBlanks(name).toLower();
    for (int i = 0; i < name.size(); ++i) {
        const QChar ch = name.at(i);
        if (ch.unicode() < 0x80) {
            // Latin letters and digits stand for themselves in both forms,
            // so 张三abc is found by "zsabc" as by "zhangsanabc".
            if (ch.isLetterOrNumber()) {
                keys.pinyin += ch.toLower();
                keys.initials += ch.toLower();
            }
            continue;
        }
        // The GB2312 reading first, the reading table for the characters
        // GB2312 lacks (traditional and rare ones).
        QString syllable = toPinyin(name, i, 1);
        if (syllable.isEmpty())
            syllable = pinyinOfChar(name, i, 1);
        if (syllable.isEmpty())
            continue;
        keys.pinyin += syllable.toLower();
        keys.initials += syllable.at(0).toLower();
    }
    return keys;
}

QString compactSearchKey(const QString& typed)
{
    return withoutBlanks(typed).toLower();
}

bool matchesCompactKey(const PinyinKeys& keys, const QString& compactKey)
{
    return compactKey.isEmpty() || keys.name.contains(compactKey) || keys.pinyin.contains(compactKey)
        || keys.initials.contains(compactKey);
}

bool matchesSearchKey(const PinyinKeys& keys, const QString& typed)
{
    return matchesCompactKey(keys, compactSearchKey(typed));
}

bool matchesSearchKey(const QString& name, const QString& typed)
{
    const QString key = compactSearchKey(typed);
    return key.isEmpty() || matchesCompactKey(pinyinKeysOf(name), key);
}
