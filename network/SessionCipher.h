#pragma once

#include <cstddef>
#include <memory>
#include <string>

// The session cipher of the messaging connection: DES in ECB mode over the
// first 8 bytes of the key text, PKCS#5 padding when enciphering, standard
// Base64 on one line. The server speaks exactly this, so it stays as it is.
//
// Neither operation ever hands back plain text in place of cipher text: a
// key text shorter than 8 bytes gives the empty text, which callers treat as
// a failure. Only the empty key text, the protocol's "not enciphered yet"
// state, passes the input through.
// Any thread, concurrently.

// Bytes of key text that make the DES key.
constexpr size_t kDesKeyBytes = 8;

// Whether a key text can encipher (at least 8 bytes).
inline bool isUsableDesKey(const std::string& key)
{
    return key.size() >= kDesKeyBytes;
}

// Base64 of DES-ECB(PKCS#5(plain)) on one line. The empty key gives plain
// unchanged; a short key or a cipher error gives the empty text.
std::string desEncryptBase64(const std::string& plain, const std::string& key);

// Decodes Base64 (up to the first zero byte; characters outside the Base64
// alphabet, such as a trailing CR LF, are skipped) and deciphers. The
// sender's padding bytes stay at the end: users read up to their own end
// mark. The empty key gives the input unchanged; a short key, a decoded
// length that is no multiple of 8 or any other error gives the empty text.
std::string desDecryptBase64(const std::string& cipher, const std::string& key);

// One key's cipher with its key schedule made once (the connection keeps one
// per session key): the same results as the two functions above, without
// making the schedule again for every line. Const, so any number of threads
// may use one object at the same time.
class CDesCipher
{
public:
    // The empty key text: lines pass through unchanged.
    CDesCipher();
    explicit CDesCipher(const std::string& key);
    ~CDesCipher();
    CDesCipher(const CDesCipher&) = delete;
    CDesCipher& operator=(const CDesCipher&) = delete;

    bool hasKey() const { return m_hasKey; }
    bool isUsable() const { return m_schedule != nullptr; }

    std::string encryptBase64(const std::string& plain) const;
    // Reads size bytes of data (up to a zero byte among them).
    std::string decryptBase64(const char* data, size_t size) const;
    // The same in the text's own bytes, without a second copy (a line of
    // the organisation tree runs to a hundred megabytes and more). False,
    // and the text emptied, where decryptBase64 gives the empty text.
    bool decryptBase64InPlace(std::string& text) const;

private:
    struct Schedule;
    bool m_hasKey = false;
    std::unique_ptr<const Schedule> m_schedule;
};
