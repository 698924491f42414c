/*
 * Checks the session cipher, single DES in ECB mode carried as Base64, against two independent
 * implementations: the openssl command and a Crypto++ filter chain. The helpers produce the
 * expected results, and the tests compare them with the free functions and with a reused cipher
 * object. Deciphering leaves the padding bytes on the text, so the expected values carry them too.
 * The openssl comparison needs the program on the path with its legacy provider. If it fails to
 * start or exits with an error, the helper returns a text in angle brackets, which then fails the
 * comparison.
 */
#include "network/SessionCipher.h"

#include <gtest/gtest.h>

#include <cryptopp/base64.h>
#include <cryptopp/des.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <QProcess>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "tests/support/WaitLimit.h"

namespace {

// The reference: OpenSSL 3 keeps single DES in its legacy provider.
std::string opensslDes(const std::string& input, const std::string& key, bool decrypt)
{
    // The -K option takes the key as hex digits, so the first eight bytes become sixteen digits:
    // "12345678" is passed as 3132333435363738. The -A option keeps the Base64 on one line.
    QStringList args{"enc", "-des-ecb", "-K", QString::fromLatin1(QByteArray::fromStdString(key.substr(0, 8)).toHex()),
                     "-nosalt", "-a", "-A", "-provider", "legacy", "-provider", "default"};
    if (decrypt)
        args << "-d" << "-nopad"; // leaves the padding bytes, as ours does
    QProcess openssl;
    openssl.start("openssl", args);
    if (!openssl.waitForStarted(velta_test::waitLimitMs(10000)))
        return "<openssl did not start>";
    openssl.write(input.data(), static_cast<qint64>(input.size()));
    // The line feed ends the Base64 text. When enciphering it must stay out, since it would be
    // enciphered as one more byte of plain text.
    if (decrypt)
        openssl.write("\n");
    // Openssl reads until its input ends; without this it would keep waiting for more and the wait
    // below would run out.
    openssl.closeWriteChannel();
    openssl.waitForFinished(velta_test::waitLimitMs(10000));
    if (openssl.exitCode() != 0)
        return "<openssl failed: " + openssl.readAllStandardError().toStdString() + ">";
    std::string output = openssl.readAllStandardOutput().toStdString();
    // Deciphered output is returned untouched, because every byte of it counts in the comparison.
    if (!decrypt && !output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// The general-purpose library's filter pipeline the cipher once ran through:
// Base64 decoding skips what is not in the alphabet, and zero "padding" on
// the way in keeps the sender's bytes and refuses partial blocks.
std::string pipelineEncrypt(const std::string& plain, const std::string& key)
{
    CryptoPP::ECB_Mode<CryptoPP::DES>::Encryption cipher;
    cipher.SetKey(reinterpret_cast<const CryptoPP::byte*>(key.data()), 8);
    std::string encoded;
    // Passing true pumps the whole text through during construction, so the result is complete on
    // the next line. Each filter owns and deletes the one attached to it, hence the bare new.
    CryptoPP::StringSource source(
        plain, true,
        new CryptoPP::StreamTransformationFilter(cipher,
                                                 new CryptoPP::Base64Encoder(new CryptoPP::StringSink(encoded), true, 72),
                                                 CryptoPP::StreamTransformationFilter::PKCS_PADDING));
    // The encoder breaks its lines after 72 characters, while the cipher under test writes a
    // single line.
    encoded.erase(std::remove(encoded.begin(), encoded.end(), '\n'), encoded.end());
    return encoded;
}

std::string pipelineDecrypt(const std::string& cipherText, const std::string& key)
{
    try {
        CryptoPP::ECB_Mode<CryptoPP::DES>::Decryption decipher;
        decipher.SetKey(reinterpret_cast<const CryptoPP::byte*>(key.data()), 8);
        // Cuts the input at its first zero byte, as the cipher does: "abc", a zero byte and "def"
        // count as 3 characters.
        const size_t length = std::min(cipherText.size(), std::strlen(cipherText.c_str()));
        std::string plain;
        CryptoPP::StringSource source(reinterpret_cast<const CryptoPP::byte*>(cipherText.data()), length, true,
                                      new CryptoPP::Base64Decoder(new CryptoPP::StreamTransformationFilter(
                                          decipher, new CryptoPP::StringSink(plain),
                                          CryptoPP::StreamTransformationFilter::ZEROS_PADDING)));
        return plain;
    } catch (...) {
        // A refused input gives an empty string, and anything that reached the local text before
        // the throw is lost with it.
        return std::string();
    }
}

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

TEST(SessionCipherTest, EncipheringEqualsOpensslDesEcbForEveryLength)
{
    // Of the third key just the eight bytes up to "-lon" count, two of them outside ASCII.
    const std::string keys[] = {"12345678", "Kp4!xR9z", "k\xC3\xA9y-longer-than-eight"};
    // The short lengths sit around the block size: 7 bytes take one byte of padding, 8 take a
    // whole further block and 9 fill up to 16.
    const std::string plains[] = {
        "",
        "a",
        "1234567",
        "12345678",
        "123456789",
        R"({"action":"request","id":"q1","type":"login"})",
        repeated("中文消息 with ascii ", 40), // far more than 72 Base64 characters
    };
    for (const std::string& key : keys) {
        for (const std::string& plain : plains) {
            const std::string ours = desEncryptBase64(plain, key);
            EXPECT_EQ(ours, opensslDes(plain, key, false)) << "key " << key << " plain " << plain;
            // The transport ends a message at CR LF, so the Base64 must not bring line breaks of
            // its own.
            EXPECT_EQ(ours.find('\n'), std::string::npos);
            EXPECT_EQ(desDecryptBase64(ours, key), opensslDes(ours, key, true)) << plain;
        }
    }
}

TEST(SessionCipherTest, KnownLengthsAndACommittedVector)
{
    // Produced once with: printf '' | openssl enc -des-ecb -K 3132333435363738
    //   -nosalt -a -provider legacy -provider default
    EXPECT_EQ(desEncryptBase64("", "12345678"), "/rlZt9RkL8s=");
    const std::string empty = desEncryptBase64("", "Kp4!xR9z");
    // No text still gives one 8-byte padding block, and 8 bytes make three Base64 groups: 12
    // characters, the last one "=".
    EXPECT_EQ(empty.size(), 12u);
    EXPECT_EQ(empty.back(), '=');
    EXPECT_EQ(desEncryptBase64("12345678", "Kp4!xR9z").size(), 24u); // a whole padding block
}

TEST(SessionCipherTest, DecipheringKeepsThePaddingAndOnlyTheFirstEightKeyBytesCount)
{
    const std::string key = "Kp4!xR9z";
    for (size_t length = 0; length <= 17; ++length) {
        const std::string plain(length, 'x');
        // The padding runs from 1 to 8 and is never 0: length 5 gives 3, length 8 gives 8. Each
        // padding byte holds that count as its value.
        const size_t pad = 8 - length % 8;
        EXPECT_EQ(desDecryptBase64(desEncryptBase64(plain, key), key), plain + std::string(pad, char(pad)));
    }
    const std::string cipher = desEncryptBase64("hello", key);
    EXPECT_EQ(desDecryptBase64(cipher, key + "anything after"), "hello" + std::string(3, '\3'));
    EXPECT_EQ(desDecryptBase64(cipher + "\r\n", key), "hello" + std::string(3, '\3'));
}

TEST(SessionCipherTest, FailuresNeverHandBackPlainText)
{
    // 12 decoded bytes are no whole number of DES blocks.
    EXPECT_EQ(desDecryptBase64("AAAAAAAAAAAAAAAA", "Kp4!xR9z"), "");
    EXPECT_EQ(desDecryptBase64("", "Kp4!xR9z"), "");
    // A key shorter than 8 bytes neither enciphers nor deciphers.
    EXPECT_EQ(desEncryptBase64("secret", "short"), "");
    // The text is enciphered under a usable key, so the empty result comes from deciphering with
    // the short one.
    EXPECT_EQ(desDecryptBase64(desEncryptBase64("secret", "Kp4!xR9z"), "short"), "");
    // The empty key is the protocol's plain state: the identity.
    EXPECT_EQ(desEncryptBase64("plain", ""), "plain");
    EXPECT_EQ(desDecryptBase64("plain", ""), "plain");
    // Input after a zero byte is not read.
    const std::string cipher = desEncryptBase64("abc", "Kp4!xR9z");
    EXPECT_EQ(desDecryptBase64(cipher + std::string(1, '\0') + "garbage", "Kp4!xR9z"), "abc" + std::string(5, '\5'));
}

TEST(SessionCipherTest, SameResultsAsTheFilterPipelineOnOddInput)
{
    const std::string key = "Kp4!xR9z";
    // One object serves all the inputs, so a refused input that left something behind in it would
    // show in a later comparison.
    const CDesCipher cipher(key);
    std::vector<std::string> inputs;
    for (size_t length = 0; length <= 25; ++length) {
        const std::string plain(length, static_cast<char>('a' + length));
        const std::string good = pipelineEncrypt(plain, key);
        EXPECT_EQ(cipher.encryptBase64(plain), good) << length;
        inputs.push_back(good);
        inputs.push_back(good.substr(0, good.size() - 1)); // one character short
        inputs.push_back(good + "A");                      // one character over
        inputs.push_back(good + "AAAA");                   // a block's worth of bytes short of 8
        std::string noPadding = good;
        noPadding.erase(std::remove(noPadding.begin(), noPadding.end(), '='), noPadding.end());
        inputs.push_back(noPadding);
        if (good.size() > 8) {
            inputs.push_back(good.substr(0, 4) + "\r\n =*-_\x80\xff" + good.substr(4));
            inputs.push_back(good.substr(0, 8) + "==" + good.substr(8)); // padding inside
            // The zero byte ends the input after six characters, 36 bits, which is less than one
            // block.
            inputs.push_back(good.substr(0, 6) + std::string(1, '\0') + good.substr(6));
        }
    }
    // Eleven characters and "=" hold 66 bits, enough for one whole block; twelve hold 9 bytes, a
    // block and a partial one.
    for (const char* odd : {"", "=", "====", "\r\n", "A", "AA==", "AAAAAAAAAAA=", "AAAAAAAAAAAA", "-_-_-_-_-_-_",
                            "%%%%", "AAAA AAAA AAAA"})
        inputs.push_back(odd);
    for (const std::string& input : inputs) {
        EXPECT_EQ(cipher.decryptBase64(input.data(), input.size()), pipelineDecrypt(input, key)) << input;
        EXPECT_EQ(desDecryptBase64(input, key), pipelineDecrypt(input, key)) << input;
    }
}
