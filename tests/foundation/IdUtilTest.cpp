/*
 * Pins the exact output of the text digest, the id generators and the device description, since a
 * changed spelling would no longer match values already stored or sent. Results are compared as
 * text, either with a fixed string or with an anchored pattern through matches(). The tests share
 * only the lower-case UUID pattern.
 */
#include "foundation/DeviceIdentity.h"
#include "foundation/IdUtil.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace {

bool matches(const QString& pattern, const std::wstring& text)
{
    return QRegularExpression(pattern).match(QString::fromStdWString(text)).hasMatch();
}

const QString kUuidShape = QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");

} // namespace

TEST(TextMd5, Rfc1321VectorsOverUtf8)
{
    EXPECT_EQ(textMd5(L""), L"d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(textMd5(L"abc"), L"900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(textMd5(L"message digest"), L"f96b697d7cb7938d525a2f31aaf161d0");
    // The UTF-8 bytes E4 B8 AD, not UTF-16 or UCS-4.
    EXPECT_EQ(textMd5(L"中"), L"aed1dfbc31703955e64806b799b67645");
    EXPECT_EQ(textMd5Q(QStringLiteral("中")), QStringLiteral("aed1dfbc31703955e64806b799b67645"));
}

TEST(NewIds, ShapesAndUniqueness)
{
    // A repeated id would not enlarge the set, so a final size of 10000 proves that no two were
    // equal.
    QSet<QString> seen;
    for (int i = 0; i < 10000; ++i) {
        const std::wstring local = newLocalId();
        ASSERT_TRUE(matches(QStringLiteral("^q[0-9A-F]{32}$"), local));
        seen.insert(QString::fromStdWString(local));
    }
    EXPECT_EQ(seen.size(), 10000);
    EXPECT_TRUE(matches(kUuidShape, newUuidW()));
    EXPECT_TRUE(matches(kUuidShape, QString::fromStdString(newUuidUtf8()).toStdWString()));
    EXPECT_TRUE(matches(kUuidShape, newUuidString().toStdWString()));
    EXPECT_NE(newUuidString(), newUuidString());
}

TEST(DeviceIdentity, WireValuesAndPerStartId)
{
    const CDeviceInfo a;
    const CDeviceInfo b;
    EXPECT_EQ(a.deviceType, L"pc-windows");
    EXPECT_EQ(a.os, L"windows");
    EXPECT_EQ(a.deviceName, L"vu");
    EXPECT_EQ(a.ip, L"127.0.0.1");
    EXPECT_EQ(a.version, L"3.0.7.1");
    // 32 hex digits and 4 hyphens. The length also rules out a trailing newline, which $ in the
    // pattern would let through.
    EXPECT_EQ(a.deviceId.size(), 36u);
    EXPECT_TRUE(matches(kUuidShape, a.deviceId));
    EXPECT_NE(a.deviceId, b.deviceId);
}
