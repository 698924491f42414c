#include "network/SessionCipher.h"

#include <openssl/des.h>

#include <cstdint>
#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each Base64 character; -1 for every other byte, which the
// decoder skips (line ends, padding '=', anything else).
struct DecodeTable
{
    std::int8_t value[256];
    DecodeTable()
    {
        std::memset(value, -1, sizeof value);
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
};

const DecodeTable& decodeTable()
{
    static const DecodeTable table;
    return table;
}

// Standard Base64 with '=' padding, on one line.
std::string base64Encode(const unsigned char* data, size_t size)
{
    std::string out;
    out.resize((size + 2) / 3 * 4);
    char* o = &out[0];
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) | data[i + 2];
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    if (i < size) {
        const bool two = i + 1 < size;
        const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (two ? std::uint32_t(data[i + 1]) << 8 : 0u);
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = two ? kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
    return out;
}

// Decodes the Base64 characters among the bytes into the bytes themselves,
// skipping every other byte; the output never overtakes the input (three
// bytes out for four characters in). A final group of fewer than four
// characters gives the whole bytes it holds. Returns the decoded size.
size_t base64DecodeInPlace(char* data, size_t size)
{
    const DecodeTable& table = decodeTable();
    size_t out = 0;
    std::uint32_t bits = 0;
    int count = 0;
    for (size_t i = 0; i < size; ++i) {
        const int v = table.value[static_cast<unsigned char>(data[i])];
        if (v < 0)
            continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            data[out++] = static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

} // namespace

// The single-DES block functions are deprecated in OpenSSL 3 but still
// there; the protocol needs nothing else, and the program loads this library
// anyway, where a C++ cipher library cost every start a long relocation pass.
// One schedule serves both directions. Parity bits are ignored and weak
// keys taken as they come, as the server takes them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct CDesCipher::Schedule
{
    explicit Schedule(const unsigned char* key)
    {
        DES_cblock block;
        std::memcpy(block, key, kDesKeyBytes);
        DES_set_key_unchecked(&block, &schedule);
    }
    // Only read once made, so threads may share it.
    void process(unsigned char* bytes, int direction) const
    {
        DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(bytes), reinterpret_cast<DES_cblock*>(bytes),
            const_cast<DES_key_schedule*>(&schedule), direction);
    }
    DES_key_schedule schedule;
};
#pragma GCC diagnostic pop

CDesCipher::CDesCipher() = default;

CDesCipher::CDesCipher(const std::string& key)
    : m_hasKey(!key.empty())
{
    if (!isUsableDesKey(key))
        return;
    m_schedule.reset(new Schedule(reinterpret_cast<const unsigned char*>(key.data())));
}

CDesCipher::~CDesCipher() = default;

std::string CDesCipher::encryptBase64(const std::string& plain) const
{
    if (!m_hasKey)
        return plain;
    if (!m_schedule)
        return std::string();
    // PKCS#5: 1 to 8 bytes, each holding the count.
    const size_t pad = kDesKeyBytes - plain.size() % kDesKeyBytes;
    std::string blocks = plain;
    blocks.append(pad, static_cast<char>(pad));
    auto* bytes = reinterpret_cast<unsigned char*>(&blocks[0]);
    for (size_t at = 0; at < blocks.size(); at += kDesKeyBytes)
        m_schedule->process(bytes + at, DES_ENCRYPT);
    return base64Encode(bytes, blocks.size());
}

std::string CDesCipher::decryptBase64(const char* data, size_t size) const
{
    std::string text(data, size);
    decryptBase64InPlace(text);
    return text;
}

bool CDesCipher::decryptBase64InPlace(std::string& text) const
{
    if (!m_hasKey)
        return true;
    if (!m_schedule) {
        text.clear();
        return false;
    }
    size_t size = text.size();
    if (const void* zero = std::memchr(text.data(), 0, size))
        size = static_cast<size_t>(static_cast<const char*>(zero) - text.data());
    size = base64DecodeInPlace(&text[0], size);
    text.resize(size);
    if (text.empty() || size % kDesKeyBytes != 0) {
        text.clear();
        return false;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(&text[0]);
    for (size_t at = 0; at < size; at += kDesKeyBytes)
        m_schedule->process(bytes + at, DES_DECRYPT);
    // The sender's padding bytes stay.
    return true;
}

std::string desEncryptBase64(const std::string& plain, const std::string& key)
{
    if (key.empty())
        return plain;
    return CDesCipher(key).encryptBase64(plain);
}

std::string desDecryptBase64(const std::string& cipher, const std::string& key)
{
    if (key.empty())
        return cipher;
    return CDesCipher(key).decryptBase64(cipher.data(), cipher.size());
}
