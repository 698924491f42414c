#include "network/SessionCipher.h"

#include <cryptopp/base64.h>
#include <cryptopp/des.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <algorithm>
#include <cstring>

namespace {

const CryptoPP::byte* keyBytes(const std::string& key)
{
    return reinterpret_cast<const CryptoPP::byte*>(key.data());
}

} // namespace

std::string desEncryptBase64(const std::string& plain, const std::string& key)
{
    if (key.empty())
        return plain;
    if (!isUsableDesKey(key))
        return std::string();
    try {
        CryptoPP::ECB_Mode<CryptoPP::DES>::Encryption cipher;
        cipher.SetKey(keyBytes(key), kDesKeyBytes);
        std::string encoded;
        // The encoder breaks lines every 72 characters; they are taken out
        // below so that a line of any length stays one line on the wire.
        CryptoPP::StringSource source(
            plain, true,
            new CryptoPP::StreamTransformationFilter(
                cipher, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(encoded), true, 72),
                CryptoPP::StreamTransformationFilter::PKCS_PADDING));
        encoded.erase(std::remove(encoded.begin(), encoded.end(), '\n'), encoded.end());
        return encoded;
    } catch (...) {
        return std::string();
    }
}

std::string desDecryptBase64(const std::string& cipher, const std::string& key)
{
    if (key.empty())
        return cipher;
    if (!isUsableDesKey(key))
        return std::string();
    try {
        CryptoPP::ECB_Mode<CryptoPP::DES>::Decryption decipher;
        decipher.SetKey(keyBytes(key), kDesKeyBytes);
        const size_t length = std::min(cipher.size(), std::strlen(cipher.c_str()));
        std::string plain;
        // Zero padding on the way in removes nothing: the sender's PKCS
        // bytes stay, and a length that is no multiple of 8 throws.
        CryptoPP::StringSource source(
            reinterpret_cast<const CryptoPP::byte*>(cipher.data()), length, true,
            new CryptoPP::Base64Decoder(new CryptoPP::StreamTransformationFilter(
                decipher, new CryptoPP::StringSink(plain),
                CryptoPP::StreamTransformationFilter::ZEROS_PADDING)));
        return plain;
    } catch (...) {
        return std::string();
    }
}
