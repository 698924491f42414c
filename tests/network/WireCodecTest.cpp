#include "network/LineFramer.h"
#include "network/SessionCipher.h"
#include "network/WireCodec.h"

#include "foundation/StringUtil.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kKey = "Kp4!xR9z";

struct Collector
{
    std::vector<std::string> lines;
    CLineFramer::LineSink sink()
    {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

QJsonObject codecJson(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(LineFramerTest, LinesAreCutAtCrLfWhateverTheChunks)
{
    const std::string stream = "{\"a\":1}\r\n\r\n{\"b\":2}\r\nrest";
    // Every way of cutting the stream in two gives the same lines.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        CLineFramer framer;
        Collector out;
        framer.feed(stream.data(), cut, out.sink());
        framer.feed(stream.data() + cut, stream.size() - cut, out.sink());
        ASSERT_EQ(out.lines, (std::vector<std::string>{"{\"a\":1}\r\n", "\r\n", "{\"b\":2}\r\n"})) << cut;
        EXPECT_EQ(framer.buffered(), 4u);
    }
    // And byte by byte.
    CLineFramer framer;
    Collector out;
    for (char c : stream)
        framer.feed(&c, 1, out.sink());
    EXPECT_EQ(out.lines.size(), 3u);
}

TEST(LineFramerTest, ALoneCrOrLfIsNoLineEnd)
{
    CLineFramer framer;
    Collector out;
    const std::string text = "a\rb\nc\r\n";
    framer.feed(text.data(), text.size(), out.sink());
    EXPECT_EQ(out.lines, (std::vector<std::string>{"a\rb\nc\r\n"}));
}

TEST(LineFramerTest, ALineLongerThanTheLimitIsDroppedOnceAndTheLinesAroundItStay)
{
    const std::string fits(16, 'x');
    const std::string tooLong(40, 'z');
    const std::string stream = "a\r\n" + tooLong + "\r\n" + fits + "\r\n" + tooLong + "\r\nb\r\n";
    // However the stream is cut into chunks: the two long lines are refused
    // (each told once), nothing of them is held, and the others come out.
    for (size_t step : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(17), size_t(41), stream.size()}) {
        CLineFramer framer(16);
        Collector out;
        int refused = 0;
        size_t mostHeld = 0;
        for (size_t at = 0; at < stream.size(); at += step) {
            const size_t n = std::min(step, stream.size() - at);
            refused += framer.feed(stream.data() + at, n, out.sink()) == CLineFramer::Result::Refused;
            mostHeld = std::max(mostHeld, framer.buffered());
        }
        EXPECT_EQ(out.lines, (std::vector<std::string>{"a\r\n", fits + "\r\n", "b\r\n"})) << step;
        if (step < 40)
            EXPECT_EQ(refused, 2) << step;
        else
            EXPECT_GE(refused, 1) << step; // both may be met in one feed
        EXPECT_LE(mostHeld, 16u + 1u + step) << step;
        EXPECT_FALSE(framer.dropping()) << step;
    }

    // Unfinished: one byte beyond the limit and its CR could still come.
    CLineFramer framer(16);
    Collector out;
    const std::string pending = fits + "\r";
    EXPECT_EQ(framer.feed(pending.data(), pending.size(), out.sink()), CLineFramer::Result::Ok);
    EXPECT_EQ(framer.feed("y", 1, out.sink()), CLineFramer::Result::Refused);
    EXPECT_EQ(framer.buffered(), 0u);
    EXPECT_TRUE(framer.dropping());
    // Its CR LF split over two chunks ends it.
    EXPECT_EQ(framer.feed("yyy\r", 4, out.sink()), CLineFramer::Result::Ok);
    EXPECT_EQ(framer.feed("\nok\r\n", 5, out.sink()), CLineFramer::Result::Ok);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"ok\r\n"}));
}

TEST(LineFramerTest, ALargeLineInSmallChunksIsFoundOnce)
{
    CLineFramer framer;
    Collector out;
    const std::string chunk(4096, 'p');
    for (int i = 0; i < 256; ++i) // 1 MiB
        framer.feed(chunk.data(), chunk.size(), out.sink());
    framer.feed("\r\n", 2, out.sink());
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].size(), 256u * 4096u + 2u);

    // A long line behind a short one in the same chunks, then one more.
    CLineFramer again;
    Collector more;
    const std::string big(300 * 1024, 'q');
    const std::string stream = "s\r\n" + big + "\r\nt\r\n";
    for (size_t at = 0; at < stream.size(); at += 4096)
        again.feed(stream.data() + at, std::min<size_t>(4096, stream.size() - at), more.sink());
    EXPECT_EQ(more.lines, (std::vector<std::string>{"s\r\n", big + "\r\n", "t\r\n"}));
}

TEST(LineFramerTest, ABurstOfFullReadsLeavesNoGrownBufferOnceItsLinesAreOut)
{
    // Reads of 64 KiB, as the socket reader makes them in a burst, each
    // ending inside a line.
    std::string stream;
    for (int i = 0; stream.size() < 20 * 64 * 1024; ++i)
        stream += "{\"n\":" + std::to_string(i) + ",\"t\":\"" + std::string(280, 'x') + "\"}\r\n";
    CLineFramer framer;
    size_t lines = 0;
    size_t mostHeld = 0;
    const auto count = [&lines](const std::string&) { ++lines; };
    for (size_t at = 0; at < stream.size(); at += 64 * 1024) {
        framer.feed(stream.data() + at, std::min<size_t>(64 * 1024, stream.size() - at), count);
        mostHeld = std::max(mostHeld, framer.heldBytes());
    }
    EXPECT_EQ(lines, static_cast<size_t>(std::count(stream.begin(), stream.end(), '\n')));
    EXPECT_EQ(framer.buffered(), 0u);
    ASSERT_GT(mostHeld, 64u * 1024u) << "the burst did not grow the buffer";
    EXPECT_LE(framer.heldBytes(), 64u * 1024u);
    // A small line after it is read as ever.
    framer.feed("{}\r\n", 4, count);
    EXPECT_EQ(framer.buffered(), 0u);
}

TEST(WireCodecTest, ReceivedLinesWithAndWithoutAKey)
{
    const std::string request = R"({"action":"request","id":"a1","type":"kick"})";
    const std::string enciphered = desEncryptBase64(request, kKey) + "\r\n";

    ReceivedLine keepAlive = decodeReceivedLine("\r\n", kKey);
    EXPECT_EQ(keepAlive.kind, ReceivedLine::Kind::KeepAlive);

    ReceivedLine deciphered = decodeReceivedLine(enciphered, kKey);
    EXPECT_EQ(deciphered.kind, ReceivedLine::Kind::Envelope);
    EXPECT_EQ(deciphered.object.value("id").toString(), QStringLiteral("a1"));

    // The server may still send a plain object while a key is set.
    ReceivedLine plain = decodeReceivedLine(request + "\r\n", kKey);
    EXPECT_EQ(plain.kind, ReceivedLine::Kind::Envelope);
    EXPECT_EQ(plain.object.value("type").toString(), QStringLiteral("kick"));

    // Base64 of 12 bytes is no whole number of blocks.
    EXPECT_EQ(decodeReceivedLine("AAAAAAAAAAAAAAAA\r\n", kKey).kind, ReceivedLine::Kind::Undecipherable);
    // With the wrong key the padding is garbage and the text no JSON.
    ReceivedLine wrongKey = decodeReceivedLine(enciphered, "otherKey");
    EXPECT_TRUE(wrongKey.kind == ReceivedLine::Kind::Undecipherable || wrongKey.object.isEmpty());

    // Without a key, anything that is no object gives {} (the connection drops it).
    ReceivedLine garbage = decodeReceivedLine("not codecJson at all\r\n", "");
    EXPECT_EQ(garbage.kind, ReceivedLine::Kind::Envelope);
    EXPECT_TRUE(garbage.object.isEmpty());
    EXPECT_TRUE(decodeReceivedLine(enciphered, "").object.isEmpty());
}

TEST(WireCodecTest, AnIllFormedUtf8TextIsReadWithReplacementCharacters)
{
    // A stray continuation byte and a byte that is never UTF-8: the JSON
    // reader alone would take both for Latin-1 letters.
    const std::string bad = R"({"action":"request","id":"u1","type":"message","data":{"txt":"a)" "\x80|\xFF" R"("}})";
    for (const std::string& line : {desEncryptBase64(bad, kKey) + "\r\n", bad + "\r\n"}) {
        const ReceivedLine received = decodeReceivedLine(line, kKey);
        EXPECT_TRUE(received.repaired);
        EXPECT_EQ(received.object.value("id").toString(), QStringLiteral("u1"));
        EXPECT_EQ(received.object.value("data").toObject().value("txt").toString(), QStringLiteral("a\uFFFD|\uFFFD"));
        EXPECT_TRUE(isValidUtf8(received.text));
    }
    // Well-formed text is taken as it is; an unusable one stays no object.
    EXPECT_FALSE(decodeReceivedLine(R"({"id":"好"})" "\r\n", kKey).repaired);
    const ReceivedLine cut = decodeReceivedLine(desEncryptBase64(R"({"id":"u2","txt":")" "\xFF", kKey), kKey);
    EXPECT_TRUE(cut.object.isEmpty());
}

// The reader acknowledges from the head alone; for every text the JSON
// reader takes, a plain head gives exactly the object's acknowledgement.
TEST(WireCodecTest, TheHeadOfAnEnvelopeAndItsAcknowledgement)
{
    const struct {
        std::string text;
        bool object;
        bool plain;
        const char* id;
    } cases[] = {
        {R"({"action":"request","id":"a1","type":"kick"})", true, true, "a1"},
        {"\xEF\xBB\xBF \r\n{\"type\":\"message\",\"data\":{\"id\":\"inner\",\"action\":\"x\"},\"id\":\"m1\",\"action\":\"request\"}"
         "\x03\x03\x03",
         true, true, "m1"},
        {R"({"s":"}{\"","id":"中文","type":"t","action":"request","n":[{"id":"no"}]})", true, true, "中文"},
        {R"({"id":7,"type":"t","action":"request"})", true, true, ""},
        {R"({"id":"a\"b","type":"t","action":"request"})", true, false, ""},
        {R"({"id":"a","type":"t","action":"requ\u0065st"})", true, false, "a"},
        {R"({"id":"a","id":"b","type":"t","action":"request"})", true, false, "a"},
        {R"({"i\u0064":"a","type":"t","action":"request"})", true, false, ""},
        // A byte order mark inside a text: the JSON reader drops it.
        {"{\"action\":\"request\",\"id\":\"\xEF\xBB\xBF" "a2\",\"type\":\"kick\"}", true, false, ""},
        {R"({"a":1}})", false, true, ""},
        {R"({"a":1} {"b":2})", false, true, ""},
        {R"([{"id":"x"}])", false, true, ""},
        {R"({"id":"open)", false, true, ""},
        {"no object", false, true, ""},
    };
    for (const auto& c : cases) {
        const EnvelopeHead head = scanEnvelopeHead(c.text);
        EXPECT_EQ(head.object, c.object) << c.text;
        if (!c.object)
            continue;
        EXPECT_EQ(head.plain, c.plain) << c.text;
        if (c.plain) {
            EXPECT_EQ(head.id, c.id) << c.text;
        }
        const QJsonObject object = parseJsonObjectUtf8(c.text);
        if (head.plain && !object.isEmpty()) {
            EXPECT_EQ(ackForEnvelopeHead(head), ackForServerRequest(object)) << c.text;
        }
    }
    EXPECT_EQ(ackForEnvelopeHead(scanEnvelopeHead(R"({"action":"request","id":"a1","type":"kick"})")),
              R"({"action":"response","code":"0000","id":"a1","type":"kick"})");
}

TEST(WireCodecTest, TheIdOfALineThatIsNoObject)
{
    const struct {
        const char* text;
        const char* id;
    } cases[] = {
        {R"({"action":"request","id":"m-1","data":{"txt":"cut)", "m-1"},
        {R"({"data":{"fileid":"f"},"id" : "m-2")", "m-2"},
        {R"({"idx":"no","id":7,"id":"m-3"})", "m-3"},
        {R"({"id":"unended)", ""},
        {"no id here", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(envelopeIdInText(c.text), c.id) << c.text;
    EXPECT_EQ(envelopeIdInText(R"({"id":")" + std::string(100, 'x') + "\"}").size(), 64u);
}

TEST(WireCodecTest, AcknowledgementTable)
{
    struct Case
    {
        const char* object;
        std::string ack;
    };
    const Case cases[] = {
        {R"({"action":"request","id":"a1","type":"kick"})",
         R"({"action":"response","code":"0000","id":"a1","type":"kick"})"},
        {R"({"action":"request","id":"a\"b","type":"message","data":{"x":1}})",
         R"({"action":"response","code":"0000","id":"a\"b","type":"message"})"},
        {R"({"action":"Request","id":"a1","type":"kick"})", ""}, // not exactly "request"
        {R"({"action":"request","type":"kick"})", ""},           // no id
        {R"({"action":"request","id":"","type":"kick"})", ""},
        {R"({"action":"request","id":"a1","type":""})", ""},
        {R"({"action":"request","id":5,"type":"kick"})", ""}, // id is no text
        {R"({"action":"response","id":"a1","type":"kick"})", ""},
        {R"({})", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ackForServerRequest(codecJson(c.object)), c.ack) << c.object;
}

TEST(WireCodecTest, TimeOutReplyCarriesIdAndTypeButNoData)
{
    const QJsonObject reply = makeTimeOutReply(codecJson(R"({"action":"request","id":"q1","type":"getUser","data":{"u":1}})"));
    EXPECT_EQ(QJsonDocument(reply).toJson(QJsonDocument::Compact),
              QByteArray(R"({"action":"response","code":"7788","id":"q1","msg":"请求超时","type":"getUser"})"));
}

TEST(WireCodecTest, LinesWithADuplicateMemberNameAreNoObject)
{
    struct Case
    {
        const char* text;
        bool duplicate;
    };
    const Case cases[] = {
        {R"({"a":1,"b":2})", false},
        {R"({"a":{"a":1},"b":[{"a":1},{"a":2}]})", false}, // same name in different objects
        {R"({"a":1,"a":2})", true},
        {R"({"data":{"k":"x"},"id":"q","data":{"k":"y"}})", true},
        {R"({"x":{"m":1,"m":[]}})", true},
        {R"({"a":1,"\u0061":2})", true},           // the same name once escaped
        {R"({"\"q":1,"\"q":2})", true},
        {R"({"a\"b":1,"a\"c":2})", false},
        {R"({"s":"a,\"a\":1","a":2})", false},     // a name inside a string value
        {R"({"😀":1,"\ud83d\ude00":2})", true},     // a surrogate pair
        {R"({"a":1}{"a":1,"a":2)", false},         // after the last "}" is no JSON
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasDuplicateJsonKeys(c.text), c.duplicate) << c.text;
        if (c.duplicate) {
            EXPECT_TRUE(decodeReceivedLine(std::string(c.text) + "\r\n", "").object.isEmpty()) << c.text;
        }
    }
    EXPECT_EQ(decodeReceivedLine("{\"a\":1,\"b\":{\"a\":2}}\r\n", "").object.size(), 2);
}
