#include "network/SessionCipher.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <string>

namespace {

// The reference: OpenSSL 3 keeps single DES in its legacy provider.
std::string opensslDes(const std::string& input, const std::string& key, bool decrypt)
{
    QStringList args{"enc", "-des-ecb", "-K", QString::fromLatin1(QByteArray::fromStdString(key.substr(0, 8)).toHex()),
                     "-nosalt", "-a", "-A", "-provider", "legacy", "-provider", "default"};
    if (decrypt)
        args << "-d" << "-nopad"; // leaves the padding bytes, as ours does
    QProcess openssl;
    openssl.start("openssl", args);
    if (!openssl.waitForStarted(10000))
        return "<openssl did not start>";
    openssl.write(input.data(), static_cast<qint64>(input.size()));
    if (decrypt)
        openssl.write("\n");
    openssl.closeWriteChannel();
    openssl.waitForFinished(10000);
    if (openssl.exitCode() != 0)
        return "<openssl failed: " + openssl.readAllStandardError().toStdString() + ">";
    std::string output = openssl.readAllStandardOutput().toStdString();
    if (!decrypt && !output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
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
    const std::string keys[] = {"12345678", "Kp4!xR9z", "k\xC3\xA9y-longer-than-eight"};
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
    EXPECT_EQ(empty.size(), 12u);
    EXPECT_EQ(empty.back(), '=');
    EXPECT_EQ(desEncryptBase64("12345678", "Kp4!xR9z").size(), 24u); // a whole padding block
}

TEST(SessionCipherTest, DecipheringKeepsThePaddingAndOnlyTheFirstEightKeyBytesCount)
{
    const std::string key = "Kp4!xR9z";
    for (size_t length = 0; length <= 17; ++length) {
        const std::string plain(length, 'x');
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
    EXPECT_EQ(desDecryptBase64(desEncryptBase64("secret", "Kp4!xR9z"), "short"), "");
    // The empty key is the protocol's plain state: the identity.
    EXPECT_EQ(desEncryptBase64("plain", ""), "plain");
    EXPECT_EQ(desDecryptBase64("plain", ""), "plain");
    // Input after a zero byte is not read.
    const std::string cipher = desEncryptBase64("abc", "Kp4!xR9z");
    EXPECT_EQ(desDecryptBase64(cipher + std::string(1, '\0') + "garbage", "Kp4!xR9z"), "abc" + std::string(5, '\5'));
}
