#include "foundation/Pinyin.h"

#include "foundation/PinyinData.h"

#include <QHash>
#include <QTextCodec>

#include <algorithm>
#include <iterator>

namespace {

using namespace pinyin_data;

QTextCodec* gbkCodec()
{
    static QTextCodec* const codec = QTextCodec::codecForName("GBK");
    Q_ASSERT(codec);
    return codec;
}

// The characters the range arguments select.
QString selectRange(const QString& text, int start, int count)
{
    const int from = std::max(start, 0);
    if (from >= text.size())
        return {};
    int end = text.size();
    if (count >= 0 && count < text.size() - from)
        end = from + count;
    return text.mid(from, end - from);
}

// GBK bytes of one character; empty when GBK lacks it.
QByteArray gbkOfChar(QChar ch)
{
    // The codec keeps its converter in the state: one state per thread
    // makes that converter once, not once per character. GBK carries no
    // shift state from one character to the next, so reusing it changes
    // nothing but the counters, which are cleared for every character.
    // A lone half of a surrogate pair is no character GBK has, and one left
    // waiting in the converter would spoil the next character.
    if (ch.isSurrogate())
        return {};
    thread_local QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    state.invalidChars = 0;
    state.remainingChars = 0;
    QByteArray bytes = gbkCodec()->fromUnicode(&ch, 1, &state);
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        state.invalidChars = 0;
        state.remainingChars = 0;
        return {};
    }
    return bytes;
}

// The GB2312 row/cell code of a character's GBK bytes; 0 when it has none.
int rowCellCode(const QByteArray& bytes)
{
    if (bytes.size() != 2)
        return 0;
    const int b1 = static_cast<unsigned char>(bytes[0]);
    const int b2 = static_cast<unsigned char>(bytes[1]);
    if (b1 < 0xA1 || b2 < 0xA1)
        return 0;
    return (b1 - 160) * 100 + (b2 - 160);
}

// Row index of the first table row holding each character, built on first use.
const QHash<char16_t, int>& firstRowOfChar()
{
    static const QHash<char16_t, int> index = [] {
        QHash<char16_t, int> map;
        map.reserve(30000);
        for (int row = 0; row < kPinyinRowCount; ++row) {
            for (const char16_t* c = PinyinTable[row].characters; *c; ++c) {
                if (!map.contains(*c))
                    map.insert(*c, row);
            }
        }
        return map;
    }();
    return index;
}

QString tableSyllable(QChar ch)
{
    const auto& index = firstRowOfChar();
    const auto it = index.constFind(ch.unicode());
    if (it == index.constEnd())
        return {};
    return QString::fromLatin1(PinyinTable[*it].syllable).toUpper();
}

} // namespace

QByteArray toGbk(const QString& text)
{
    return gbkCodec()->fromUnicode(text);
}

QString pinyinOfGbkCode(int code)
{
    if (code >= kLevel1First && code <= kLevel1Last) {
        const int cell = code % 100;
        if (cell < 1 || cell > kCellsPerRow)
            return {};
        // the last run whose first code is not after the code
        const Level1Run* end = kLevel1Runs + kLevel1RunCount;
        const Level1Run* run = std::upper_bound(kLevel1Runs, end, code,
            [](int c, const Level1Run& r) { return c < r.firstCode; });
        if (run == kLevel1Runs)
            return {};
        return QString::fromLatin1(kSyllables[std::prev(run)->syllable]);
    }
    if (code >= kLevel2First && code <= kLevel2Last) {
        const int row = code / 100;
        const int cell = code % 100;
        if (cell < 1 || cell > kCellsPerRow)
            return {};
        const short syllable = kLevel2Syllable[(row - 56) * kCellsPerRow + cell - 1];
        return syllable < 0 ? QString() : QString::fromLatin1(kSyllables[syllable]);
    }
    return {};
}

QString toPinyin(const QString& text, int start, int count)
{
    QString out;
    for (QChar ch : selectRange(text, start, count)) {
        if (ch.unicode() < 0x80)
            continue;
        const int code = rowCellCode(gbkOfChar(ch));
        if (code)
            out += pinyinOfGbkCode(code);
    }
    return out;
}

QString pinyinOfChar(const QString& text, int start, int count)
{
    QString out;
    for (QChar ch : selectRange(text, start, count))
        out += tableSyllable(ch);
    return out;
}

QString pinyinInitials(const QString& text, int start, int count)
{
    QString out;
    for (QChar ch : selectRange(text, start, count)) {
        QString syllable = toPinyin(QString(ch));
        if (syllable.isEmpty())
            syllable = tableSyllable(ch);
        if (!syllable.isEmpty())
            out += syllable.at(0).toUpper();
    }
    return out;
}

QString firstPinyinLetter(const QString& text)
{
    return pinyinInitials(text, 0, 1);
}

QChar pinyinInitialOfCode(quint16 value)
{
    if (value <= 0x7F)
        return QChar(value);
    struct Start {
        quint16 first;
        char letter;
    };
    static constexpr Start kStarts[] = {
        {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'},
        {0xB7A2, 'F'}, {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'},
        {0xC0AC, 'L'}, {0xC2E8, 'M'}, {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'},
        {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'}, {0xCBFA, 'T'}, {0xCDDA, 'W'},
        {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
    };
    constexpr quint16 kLastLevel1 = 0xD7F9;
    if (value < kStarts[0].first || value > kLastLevel1)
        return QChar();
    char letter = 0;
    for (const Start& s : kStarts) {
        if (value >= s.first)
            letter = s.letter;
    }
    return QChar::fromLatin1(letter);
}

QString groupMemberInitials(const QString& text)
{
    QString out;
    for (QChar ch : text) {
        const QByteArray bytes = gbkOfChar(ch);
        quint16 value = 0;
        if (bytes.size() == 1)
            value = static_cast<unsigned char>(bytes[0]);
        else if (bytes.size() == 2)
            value = static_cast<quint16>(static_cast<unsigned char>(bytes[0]) * 256
                                         + static_cast<unsigned char>(bytes[1]));
        else
            continue;
        const QChar letter = pinyinInitialOfCode(value);
        if (!letter.isNull())
            out += letter;
    }
    return out;
}

QString groupMemberPinyin(const QString& text)
{
    return toPinyin(text);
}
