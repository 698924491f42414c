#include "keyhold/Base64.h"

namespace keyhold {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int digit_value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

size_t base64_room(size_t length)
{
    return 4 * ((length + 2) / 3) + 1;
}

std::string base64_encode(const unsigned char* data, size_t length)
{
    std::string text;
    text.reserve(base64_room(length));
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned long group = (unsigned long)data[i] << 16 | (unsigned long)data[i + 1] << 8 | data[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            text.push_back(kAlphabet[(group >> shift) & 0x3F]);
    }
    const size_t rest = length - i;
    if (rest > 0) {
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

bool base64_decode(const std::string& text, std::vector<unsigned char>& out)
{
    out.clear();
    unsigned long group = 0;
    int digits = 0;
    int padding = 0;
    for (char c : text) {
        if (c == '=') {
            if (++padding > 2)
                return false;
            continue;
        }
        const int value = digit_value(c);
        if (value < 0 || padding > 0)
            return false;
        group = group << 6 | static_cast<unsigned long>(value);
        if (++digits == 4) {
            out.push_back(static_cast<unsigned char>(group >> 16));
            out.push_back(static_cast<unsigned char>(group >> 8));
            out.push_back(static_cast<unsigned char>(group));
            group = 0;
            digits = 0;
        }
    }
    // The last group: two digits give one byte, three give two.
    if (digits == 1)
        return false;
    if (digits == 2)
        out.push_back(static_cast<unsigned char>(group >> 4));
    if (digits == 3) {
        out.push_back(static_cast<unsigned char>(group >> 10));
        out.push_back(static_cast<unsigned char>(group >> 2));
    }
    return true;
}

} // namespace keyhold
