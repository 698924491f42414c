#include "foundation/Redact.h"

#include <gtest/gtest.h>

TEST(Redact, SecretJsonValuesAreBlanked)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({"type":"login","data":{"name":"bob","password":"p@ss\"word"}})",
         R"({"type":"login","data":{"name":"bob","password":""}})"},
        {R"({"data":{"key":"12345678"},"type":"encryptKey"})", R"({"data":{"key":""},"type":"encryptKey"})"},
        {R"({"ticket" : "T-1", "accessToken":"a.b.c","access_token":"x","token":7,"id_token":"i",)"
         R"("refresh_token":"r","NNHelpAuthCode":"n","nnspw":"s"})",
         R"({"ticket" : "", "accessToken":"","access_token":"","token":"","id_token":"",)"
         R"("refresh_token":"","NNHelpAuthCode":"","nnspw":""})"},
        // Names match whatever their case; other keys that merely contain a word stay.
        {R"({"Password":"x","newPassword":"y","sendMsgHotKey":1,"tokenType":"bearer","encryptKey":"k"})",
         R"({"Password":"","newPassword":"","sendMsgHotKey":1,"tokenType":"bearer","encryptKey":"k"})"},
        // JSON carried as text inside JSON.
        {R"({"msg":"{\"password\":\"inner\",\"a\":1}"})", R"({"msg":"{\"password\":\"\",\"a\":1}"})"},
        // A nested object under a secret name keeps its shape; its own secrets go.
        {R"({"token":{"token":"z"}})", R"({"token":{"token":""}})"},
        {R"({"password":["a]b","c"],"n":1})", R"({"password":"","n":1})"},
        // Escaped twice, and a quote escaped inside an escaped value.
        {R"({"a":"{\"b\":\"{\\\"nnspw\\\":\\\"S\\\",\\\"x\\\":1}\"}"})",
         R"({"a":"{\"b\":\"{\\\"nnspw\\\":\\\"\\\",\\\"x\\\":1}\"}"})"},
        {R"({"msg":"{\"password\":\"p\\\"q\",\"a\":1}"})", R"({"msg":"{\"password\":\"\",\"a\":1}"})"},
        {"{\"password\":\"中文密码\"}", "{\"password\":\"\"}"},
        {"no secrets here", "no secrets here"},
        // Every name in capitals, beside text that merely looks close.
        {R"({"TICKET":"t","KEY":"k","NNSPW":"n","ACCESS_TOKEN":"a","NNHELPAUTHCODE":"c","PASSWORD":"p","tick":"x"})",
         R"({"TICKET":"","KEY":"","NNSPW":"","ACCESS_TOKEN":"","NNHELPAUTHCODE":"","PASSWORD":"","tick":"x"})"},
        {"pass word ticke toke ke y", "pass word ticke toke ke y"},
        // The device identity signs requests beside the ticket; keys that
        // only contain "mac" stay.
        {R"({"type":"getUser","mac":"00-1A-2B","MAC" : 7,"macType":"x","imac":"y"})",
         R"({"type":"getUser","mac":"","MAC" : "","macType":"x","imac":"y"})"},
        {R"({"msg":"{\"mac\":\"00-1A\",\"a\":1}"})", R"({"msg":"{\"mac\":\"\",\"a\":1}"})"},
        {"mac and macs here", "mac and macs here"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redactSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(redactSecretsUtf8(c.in), c.out) << c.in;
    }
}

TEST(Redact, SecretUrlParametersAreBlanked)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://h/file/get.do?id=1&ticket=ABC&mac=m", "https://h/file/get.do?id=1&ticket=&mac="},
        // The device identity that signs beside the ticket, in any position and case.
        {"https://h/base/ask.do?MAC=00%3A11&param=%7B%7D", "https://h/base/ask.do?MAC=&param=%7B%7D"},
        {"form: id=1&mac=AA-BB", "form: id=1&mac="},
        {"https://h/x?hmac=keep&macs=keep&mac", "https://h/x?hmac=keep&macs=keep&mac"},
        {"GET https://h/x?accessToken=eyJ.x.y done", "GET https://h/x?accessToken= done"},
        {"https://h/x?TOKEN=t#frag", "https://h/x?TOKEN=#frag"},
        {"form: ticket=abc&name=n", "form: ticket=&name=n"},
        {"https://h/x?myticket=keep&tickets=keep", "https://h/x?myticket=keep&tickets=keep"},
        // The name of an uploaded file is what someone sent.
        {"https://h/base/upload/add.do?length=6200&fileName=%E6%8A%A5.txt&fileType=txt",
         "https://h/base/upload/add.do?length=6200&fileName=&fileType=txt"},
        {"form: PASSWORD=p&NnSpW=n&Id_Token=i&mAc=m", "form: PASSWORD=&NnSpW=&Id_Token=&mAc="},
        // Inside JSON carried as text the escaped quote survives.
        {R"({"m":"{\"url\":\"https://h/?token=t\"}"})", R"({"m":"{\"url\":\"https://h/?token=\"}"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(redactSecretsUtf8(c.in), c.out) << c.in;
}

TEST(Redact, IdempotentAndByteExactOutsideSecrets)
{
    const std::string raw = "\xff\xfe bytes {\"ticket\":\"t\"} \x80";
    const std::string once = redactSecretsUtf8(raw);
    EXPECT_EQ(once, "\xff\xfe bytes {\"ticket\":\"\"} \x80");
    EXPECT_EQ(redactSecretsUtf8(once), once);
}

TEST(Redact, NamesSpelledWithLettersThatFoldToAscii)
{
    // KELVIN SIGN and LONG S match k and s when case is ignored.
    EXPECT_EQ(redactSecrets(QString::fromUtf8("{\"\xE2\x84\xAA" "ey\":\"v\",\"pa\xC5\xBFsword\":\"w\"}")),
              QString::fromUtf8("{\"\xE2\x84\xAA" "ey\":\"\",\"pa\xC5\xBFsword\":\"\"}"));
}

// What people wrote or sent never reaches a log: the attachment of a chat
// message ("message": its text, file name, link, position, recalled text) and
// the names of files offered or shared lose every text; their shape, numbers
// and ids stay for whoever reads the log.
TEST(Redact, ContentOfMessagesIsBlankedItsShapeAndIdsStay)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({"type":"message","data":{"msgType":2,"callback":"1","message":{"txt":"看完就烧 secret"}}})",
         R"({"type":"message","data":{"msgType":2,"callback":"1","message":{"txt":""}}})"},
        // A file: its name goes, its id, kind of file and size stay.
        {R"({"message":{"attachExt":"txt","attachId":"a1","isOnline":false,"length":6200,"md5":"m","title":"报告.txt"}})",
         R"({"message":{"attachExt":"txt","attachId":"a1","isOnline":false,"length":6200,"md5":"","title":""}})"},
        // A rich link's items, a position, a recall naming the recalled message.
        {R"({"message":{"category":1,"items":[{"title":"t","desc":"d","url":"https://x/y","thumburl":"u"}]}})",
         R"({"message":{"category":1,"items":[{"title":"","desc":"","url":"","thumburl":""}]}})"},
        {R"({"message" : { "lo" : "116.3", "la":"39.9", "address":"北京" }, "msgType":5})",
         R"({"message" : { "lo" : "", "la":"", "address":"" }, "msgType":5})"},
        {R"({"message":{"id":"m1","text":"撤回的话"}})", R"({"message":{"id":"m1","text":""}})"},
        // Quotes and braces inside a text do not end it early.
        {R"({"message":{"txt":"a\"}b{[","x":1},"id":"e1"})", R"({"message":{"txt":"","x":1},"id":"e1"})"},
        // The last message of a recent conversation, and a friend request's greeting.
        {R"({"lastMessage":{"id":"m2","message":{"txt":"hi"},"sourceId":"u1"},"unread":2})",
         R"({"lastMessage":{"id":"m2","message":{"txt":""},"sourceId":"u1"},"unread":2})"},
        {R"({"data":{"userId":"u9","message":"我是李娜"}})", R"({"data":{"userId":"u9","message":""}})"},
        // Files offered or shared.
        {R"({"list":[{"fileId":"f1","fileName":"工资表.xls","fileSize":12}]})",
         R"({"list":[{"fileId":"f1","fileName":"","fileSize":12}]})"},
        // A line cut short inside the text.
        {R"({"data":{"message":{"txt":"cut in the midd)", R"({"data":{"message":{"txt":"")"},
        // The server list is no content; the word alone is nothing.
        {R"({"data":{"message":[{"ip":"10.0.0.9","socketPort":8000}]}})",
         R"({"data":{"message":[{"ip":"10.0.0.9","socketPort":8000}]}})"},
        {"no message here, no fileName either", "no message here, no fileName either"},
        // Secrets and content in one line.
        {R"({"password":"p","message":{"txt":"t"}})", R"({"password":"","message":{"txt":""}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redactSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(redactSecretsUtf8(c.in), c.out) << c.in;
        EXPECT_EQ(redactSecretsUtf8(c.out), c.out) << "redacting twice changes nothing: " << c.out;
    }
}
