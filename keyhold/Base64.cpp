/*
 * Converts between bytes and Base64 text by moving 24-bit groups: three bytes on one side, four
 * 6-bit digits on the other. The encoder indexes the alphabet string, the decoder an inverse table
 * built at compile time. Both handle a short last group apart from the main loop.
 */
#include "keyhold/Base64.h"

#include <cstdint>

namespace keyhold {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 digit values; -1 for any other byte.
struct DigitTable {
    signed char value[256];
    constexpr DigitTable() : value()
    {
        // The fill comes first because 0 is a real digit value, that of 'A', and cannot mark a
        // byte outside the alphabet.
        for (int c = 0; c < 256; ++c)
            value[c] = -1;
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = static_cast<signed char>(i);
            value['a' + i] = static_cast<signed char>(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            value['0' + i] = static_cast<signed char>(52 + i);
        value[static_cast<unsigned char>('+')] = 62;
        value[static_cast<unsigned char>('/')] = 63;
    }
};
constexpr DigitTable kDigits;

} // namespace

size_t base64_room(size_t length)
{
    // Rounds up to whole groups: 0 bytes need 1, 1 to 3 bytes need 5, and 4 bytes need 9.
    return 4 * ((length + 2) / 3) + 1;
}

std::string base64_encode(const unsigned char* data, size_t length)
{
    std::string text;
    text.reserve(base64_room(length));
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // The bytes 4D 61 6E form 0x4D616E, which splits into 19, 22, 5 and 46, written "TWFu".
        const unsigned long group = (unsigned long)data[i] << 16 | (unsigned long)data[i + 1] << 8 | data[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            text.push_back(kAlphabet[(group >> shift) & 0x3F]);
    }
    const size_t rest = length - i;
    if (rest > 0) {
        // Absent bytes count as zero bits: a lone 4D gives digits 19 and 16, then two '=', so
        // "TQ==".
        unsigned long group = (unsigned long)data[i] << 16;
        if (rest == 2)
            group |= (unsigned long)data[i + 1] << 8;
        text.push_back(kAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kAlphabet[(group >> 12) & 0x3F]);
        text.push_back(rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
        text.push_back('=');
    }
    return text;
}

bool base64_decode(std::string_view text, std::vector<unsigned char>& out, Base64Blanks blanks)
{
    // After a false return out may still hold the groups decoded before the bad character.
    out.clear();
    out.reserve(text.size() / 4 * 3 + 2);
    const bool skip = blanks == Base64Blanks::Skip;
    uint32_t group = 0;
    int digits = 0;
    int padding = 0;
    for (const char c : text) {
        if (skip && (c == '\n' || c == '\r' || c == ' '))
            continue;
        if (c == '=') {
            if (++padding > 2)
                return false;
            continue;
        }
        // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
        const int value = kDigits.value[static_cast<unsigned char>(c)];
        if (value < 0 || padding > 0)
            return false;
        group = group << 6 | static_cast<uint32_t>(value);
        if (++digits == 4) {
            const unsigned char bytes[3] = {static_cast<unsigned char>(group >> 16),
                                            static_cast<unsigned char>(group >> 8), static_cast<unsigned char>(group)};
            out.insert(out.end(), bytes, bytes + 3);
            group = 0;
            digits = 0;
        }
    }
    // The last group: two digits give one byte, three give two.
    if (digits == 1)
        return false;
    // Two digits carry 12 bits, so the low 4 are dropped: "TQ" is 19 * 64 + 16 = 1232, and 1232 >>
    // 4 is 0x4D. Three digits carry 18 bits and lose the low 2. A single digit has too few bits
    // for a byte and was refused above.
    if (digits == 2)
        out.push_back(static_cast<unsigned char>(group >> 4));
    if (digits == 3) {
        out.push_back(static_cast<unsigned char>(group >> 10));
        out.push_back(static_cast<unsigned char>(group >> 2));
    }
    return true;
}

} // namespace keyhold
