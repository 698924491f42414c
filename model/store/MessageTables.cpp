// The per-conversation message tables ("Chat_" + MD5 of the conversation id).
//
// Pages are read by time. Messages that share a time (a burst of pushes, a
// history list stamped by the second) are told apart by their row order, so
// paging never skips or repeats one; the time index serves that order.
#include "model/store/MessageTables.h"

#include "model/store/ContactTables.h"

#include "foundation/StringUtil.h"
#include "model/AttachmentJson.h"
#include "model/Message.h"
#include "model/MessageContinuity.h"
#include "model/MsgAttach.h"
#include "model/store/DbTransaction.h"
#include "model/store/LikePattern.h"
#include "model/store/LocalSchema.h"
#include "model/store/StoreRows.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Row limits are bound as given; a negative LIMIT means "no limit" to
// SQLite, and a page must never hold more than was asked.
std::int32_t rowLimit(std::int32_t count)
{
    return std::max(count, 0);
}

} // namespace

// The result columns of a message row, looked up once per statement. A
// table made by this client gives them in the order it declares them, so
// each name is tried at its usual place first and searched for only when
// it is elsewhere (an older or foreign table).
struct MessageColumns {
    explicit MessageColumns(const CSqlQuery& q)
    {
        static const char* const names[] = {"mesSvrId", "time", "message", "status", "type", "des", "attachPath",
            "isContinuity", "isLocal", "callback"};
        int* const places[] = {&id, &time, &message, &status, &type, &des, &attachPath, &isContinuity, &isLocal,
            &callback};
        for (int i = 0; i < 10; ++i)
            *places[i] = q.columnNamed(i, names[i]) ? i : q.column(names[i]);
    }
    int id = -1, time = -1, message = -1, status = -1, type = -1, des = -1, attachPath = -1, isContinuity = -1,
        isLocal = -1, callback = -1;
};

namespace {

// The wide form of a JSON string's body that needs no unescaping: false
// when it holds a quote, a backslash, a control byte or bytes that are not
// UTF-8 (the JSON reader takes those).
bool plainJsonString(std::string_view body, std::wstring& text)
{
    // Never more characters than bytes: written through a pointer, then cut.
    text.resize(body.size());
    wchar_t* out = text.data();
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const std::size_t n = body.size();
    for (std::size_t i = 0; i < n;) {
        // Eight plain ASCII bytes at a time (no control byte, quote or
        // backslash among them); anything else is taken one by one below.
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        while (n - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (w & highs)
                break;
            const std::uint64_t quote = w ^ (ones * '"');
            const std::uint64_t slash = w ^ (ones * '\\');
            const std::uint64_t special = ((w - ones * 0x20) | (quote - ones) | (slash - ones)) & ~w & highs;
            if (special)
                break;
            for (int k = 0; k < 8; ++k)
                out[k] = static_cast<wchar_t>(p[i + static_cast<std::size_t>(k)]);
            out += 8;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned c = p[i];
        if (c < 0x80) {
            if (c < 0x20 || c == '"' || c == '\\')
                return false;
            *out++ = static_cast<wchar_t>(c);
            ++i;
            continue;
        }
        std::size_t more;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (more >= n - i)
            return false;
        for (std::size_t k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((more == 1 && cp < 0x80) || (more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        *out++ = static_cast<wchar_t>(cp);
        i += more + 1;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return true;
}

// The text of a stored plain-text message when its JSON is exactly
// {"txt":"..."} with nothing to unescape in the value: what parsing it and
// reading "txt" gives, without the JSON reader. False for every other form
// (escapes, other members, bytes that are not UTF-8), which the reader takes.
bool plainTextMessage(std::string_view stored, std::wstring& text)
{
    static constexpr std::string_view head = "{\"txt\":\"";
    static constexpr std::string_view tail = "\"}";
    if (stored.size() < head.size() + tail.size() || stored.substr(0, head.size()) != head
        || stored.substr(stored.size() - tail.size()) != tail)
        return false;
    return plainJsonString(stored.substr(head.size(), stored.size() - head.size() - tail.size()), text);
}

// The members of a stored attachment in the compact form this client writes
// them: one flat object, no blanks, names and texts in UTF-8 without escapes
// or control bytes, whole numbers of at most 15 digits, true and false. Such
// a text reads the same here as through the JSON reader; any other (nesting,
// escapes, fractions, null, blanks, a name given twice, bytes that are not
// UTF-8, text after the object) is refused, and the JSON reader takes it.
class FlatJsonObject
{
public:
    bool read(std::string_view text)
    {
        m_count = 0;
        std::size_t i = 0;
        const std::size_t n = text.size();
        if (n < 2 || text[0] != '{' || text[n - 1] != '}')
            return false;
        i = 1;
        if (n == 2)
            return true;
        for (;;) {
            if (m_count == kMaxMembers || i >= n || text[i] != '"')
                return false;
            const std::size_t keyEnd = text.find('"', i + 1);
            if (keyEnd == std::string_view::npos || keyEnd + 1 >= n || text[keyEnd + 1] != ':')
                return false;
            Member& m = m_members[m_count];
            m.key = text.substr(i + 1, keyEnd - i - 1);
            if (m.key.find('\\') != std::string_view::npos || !plainBytes(m.key))
                return false;
            for (int k = 0; k < m_count; ++k) {
                if (m_members[k].key == m.key)
                    return false;
            }
            i = keyEnd + 2;
            if (i >= n)
                return false;
            const char c = text[i];
            if (c == '"') {
                const std::size_t valueEnd = text.find('"', i + 1);
                if (valueEnd == std::string_view::npos)
                    return false;
                m.type = Member::Text;
                m.text = text.substr(i + 1, valueEnd - i - 1);
                if (m.text.find('\\') != std::string_view::npos || !plainBytes(m.text))
                    return false;
                i = valueEnd + 1;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                const bool negative = c == '-';
                std::size_t at = negative ? i + 1 : i;
                const std::size_t digitsFrom = at;
                std::int64_t value = 0;
                while (at < n && text[at] >= '0' && text[at] <= '9') {
                    value = value * 10 + (text[at] - '0');
                    ++at;
                }
                const std::size_t digits = at - digitsFrom;
                if (digits == 0 || digits > 15 || (digits > 1 && text[digitsFrom] == '0'))
                    return false;
                m.type = Member::Number;
                m.number = negative ? -value : value;
                i = at;
            } else if (text.substr(i, 4) == "true") {
                m.type = Member::Boolean;
                m.number = 1;
                i += 4;
            } else if (text.substr(i, 5) == "false") {
                m.type = Member::Boolean;
                m.number = 0;
                i += 5;
            } else {
                return false;
            }
            ++m_count;
            if (i >= n)
                return false;
            if (text[i] == '}')
                return i == n - 1;
            if (text[i] != ',')
                return false;
            ++i;
        }
    }

    // As JsonRead reads a member: the empty text, 0 or false when it is
    // absent or of another kind. False from text() when the value is a
    // text the JSON reader would have to judge (bytes that are not UTF-8,
    // control bytes).
    bool text(const char* key, std::wstring& out) const
    {
        out.clear();
        const Member* m = find(key);
        if (!m || m->type != Member::Text)
            return true;
        return plainJsonString(m->text, out);
    }
    std::int32_t int32(const char* key) const
    {
        const Member* m = find(key);
        if (!m || m->type != Member::Number || m->number > std::numeric_limits<std::int32_t>::max()
            || m->number < std::numeric_limits<std::int32_t>::min())
            return 0;
        return static_cast<std::int32_t>(m->number);
    }
    bool boolean(const char* key) const
    {
        const Member* m = find(key);
        return m && m->type == Member::Boolean && m->number != 0;
    }

private:
    struct Member {
        enum Type { Text, Number, Boolean };
        std::string_view key;
        Type type = Text;
        std::string_view text;
        std::int64_t number = 0;
    };
    static constexpr int kMaxMembers = 16;

    // Whether a name or text holds only what the JSON reader takes as it
    // stands: one that is not UTF-8 makes the reader refuse the whole
    // object, even where no member of it is read here.
    bool plainBytes(std::string_view bytes)
    {
        for (const char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u >= 0x80)
                return plainJsonString(bytes, m_scratch);
        }
        return true;
    }

    const Member* find(const char* key) const
    {
        const std::string_view wanted(key);
        for (int k = 0; k < m_count; ++k) {
            if (m_members[k].key == wanted)
                return &m_members[k];
        }
        return nullptr;
    }

    Member m_members[kMaxMembers];
    int m_count = 0;
    std::wstring m_scratch;
};

// The attachment of a stored picture, voice, file or position message read
// from its flat form, as attachFromJson makes it from the parsed object;
// null for other kinds and for texts the flat reader refuses.
CMsgAttachBase* flatAttachment(std::string_view stored, std::int32_t type)
{
    if (type != MsgImage && type != MsgAudio && type != MsgFile && type != MsgPosition)
        return nullptr;
    FlatJsonObject json;
    if (!json.read(stored))
        return nullptr;
    std::unique_ptr<CMsgAttachBase> attach;
    bool ok = true;
    switch (type) {
    case MsgImage: {
        auto img = std::make_unique<CMsgImg>();
        ok = json.text("attachId", img->attachId) && json.text("attachExt", img->attachExt);
        img->thumbw = json.int32("thumbw");
        img->thumbh = json.int32("thumbh");
        img->length = json.int32("length");
        img->text = L"[图片]";
        attach = std::move(img);
        break;
    }
    case MsgAudio: {
        auto audio = std::make_unique<CMsgAudio>();
        ok = json.text("attachId", audio->attachId) && json.text("attachExt", audio->attachExt);
        audio->voicelength = json.int32("voicelength");
        audio->length = json.int32("length");
        audio->text = L"[语音]";
        attach = std::move(audio);
        break;
    }
    case MsgFile: {
        auto file = std::make_unique<CMsgFile>();
        ok = json.text("attachId", file->attachId) && json.text("attachExt", file->attachExt)
            && json.text("title", file->text) && json.text("md5", file->md5);
        file->length = json.int32("length");
        file->isOnline = json.boolean("isOnline") ? 1 : 0;
        file->isGroupFile = json.boolean("isGroupFile") ? 1 : 0;
        attach = std::move(file);
        break;
    }
    default: {
        auto position = std::make_unique<CMsgPosition>();
        ok = json.text("lo", position->lo) && json.text("la", position->la) && json.text("address", position->text);
        attach = std::move(position);
        break;
    }
    }
    return ok ? attach.release() : nullptr;
}

// Splits "senderId@senderName:{json}" and parses the JSON. The stored form
// always puts ":" directly before the "{" that opens the attachment, so the
// split is the first ":{" whose rest is one JSON object: a sender name
// holding ":" (or even ":{") stays whole.
void splitAndParse(const std::wstring& text, std::wstring& senderId, std::wstring& senderName, std::wstring& json,
    QJsonObject* parsed)
{
    auto assignPrefix = [&](const std::wstring& prefix) {
        const std::size_t at = prefix.find(L'@');
        if (at == std::wstring::npos) {
            senderId = prefix;
            senderName = prefix;
        } else {
            senderId = prefix.substr(0, at);
            senderName = prefix.substr(at + 1);
        }
    };

    const std::size_t firstBrace = text.find(L'{');
    if (firstBrace != 0 && firstBrace != std::wstring::npos) {
        for (std::size_t p = text.find(L":{"); p != std::wstring::npos; p = text.find(L":{", p + 1)) {
            if (p == 0)
                continue;
            const std::wstring rest = text.substr(p + 1);
            const QByteArray restUtf8 = QString::fromStdWString(rest).toUtf8();
            // A member named twice is no object of ours (and Qt's parser leaks on it).
            if (hasDuplicateJsonKeys(std::string(restUtf8.constData(), static_cast<size_t>(restUtf8.size()))))
                continue;
            const QJsonDocument doc = QJsonDocument::fromJson(restUtf8);
            if (doc.isObject()) {
                assignPrefix(text.substr(0, p));
                json = rest;
                if (parsed)
                    *parsed = doc.object();
                return;
            }
        }
        // No well-formed object after any ":{": fall back to the first ":"
        // before the first "{", as older readers did.
        const std::size_t colon = text.find(L':');
        if (colon != std::wstring::npos && colon > 0 && colon < firstBrace) {
            assignPrefix(text.substr(0, colon));
            json = text.substr(firstBrace);
            if (parsed)
                *parsed = parseJsonObject(json);
            return;
        }
    }
    json = text;
    if (parsed)
        *parsed = parseJsonObject(json);
}

// The rows of table t beside the message :mesSvrId in the reading order
// (time, then the order of storing): "(time,rowid) < (...)" for the older
// ones, ">" for the newer. An absent message yields no time and no rows.
QString besideMessage(const QString& t, bool older)
{
    return QStringLiteral("(time,rowid) ") + (older ? QLatin1Char('<') : QLatin1Char('>'))
        + QStringLiteral(" (select time,rowid from ") + t + QStringLiteral(" where mesSvrId=:mesSvrId)");
}

// One message of table t by id.
CSqlStatement messageById(const QString& t, const std::wstring& mesSvrId)
{
    CSqlStatement st(QStringLiteral("select * from ") + t + QStringLiteral(" where mesSvrId=:mesSvrId LIMIT 1"));
    st.bindText("mesSvrId", mesSvrId);
    return st;
}

// A page of table t without recalls: the count rows before (before) or
// after the message mesSvrId, or without a message the oldest (before) or
// newest count rows. newestFirst tells in which order the rows come, so
// that the caller can stand them in ascending order.
CSqlStatement pageStatement(const QString& t, const std::wstring& mesSvrId, bool before, std::int32_t count,
    std::int32_t typeFilter, bool& newestFirst)
{
    // Written as UTF-8 directly: a page is read on every scroll.
    const std::string table = t.toStdString();
    std::string text;
    text.reserve(2 * table.size() + 160);
    text.append("select * from ").append(table).append(" where ");
    if (!mesSvrId.empty()) {
        text.append("(time,rowid) ").append(before ? "<" : ">").append(" (select time,rowid from ").append(table)
            .append(" where mesSvrId=:mesSvrId) and ");
    }
    text.append("type!=10");
    if (typeFilter != 0)
        text.append(" and type=:type");
    newestFirst = before != mesSvrId.empty();
    text.append(newestFirst ? " order by time desc, rowid desc LIMIT :count"
                            : " order by time ASC, rowid ASC LIMIT :count");
    CSqlStatement st(std::move(text));
    if (!mesSvrId.empty())
        st.bindText("mesSvrId", mesSvrId);
    if (typeFilter != 0)
        st.bindInt("type", typeFilter);
    st.bindInt("count", rowLimit(count));
    return st;
}

// The keyword as it appears inside a stored JSON string, ready for LIKE.
QString jsonLikeKeyword(const std::wstring& keyword)
{
    const QByteArray array = QJsonDocument(QJsonArray { QString::fromStdWString(keyword) }).toJson(QJsonDocument::Compact);
    // ["..."] -> ...
    const QString body = QString::fromUtf8(array.mid(2, array.size() - 4));
    return escapeLikeKeyword(body);
}

} // namespace

// ---- table -----------------------------------------------------------------------------

CMessageTables::CMessageTables(CLocalDatabase& db, CContactTables& contacts, std::function<Self()> currentUser)
    : m_db(db)
    , m_contacts(contacts)
    , m_currentUser(std::move(currentUser))
{
}

CMessageTables::Self CMessageTables::currentUser() const
{
    return m_currentUser ? m_currentUser() : Self();
}

QString CMessageTables::chatTableName(const std::wstring& conversationId)
{
    return LocalSchema::chatTableName(conversationId);
}

bool CMessageTables::isKnownChatTable(const QString& table)
{
    // The names known on another connection say nothing about this one.
    if (m_chatTablesGeneration != m_db.generation()) {
        m_chatTables.clear();
        m_chatTablesGeneration = m_db.generation();
    }
    return m_chatTables.count(table) != 0;
}

bool CMessageTables::createChatTable(const QString& table)
{
    std::lock_guard<std::recursive_mutex> lock(m_db.mutex());
    if (isKnownChatTable(table))
        return true;
    const bool ok = m_db.execSql(CSqlStatement(LocalSchema::createChatTableSql(table)))
        && m_db.execSql(CSqlStatement(LocalSchema::createChatTimeIndexSql(table)))
        && m_db.execSql(CSqlStatement(LocalSchema::createChatHoleIndexSql(table)));
    if (ok)
        m_chatTables.insert(table);
    return ok;
}

bool CMessageTables::chatTableExists(const QString& table)
{
    std::lock_guard<std::recursive_mutex> lock(m_db.mutex());
    if (isKnownChatTable(table))
        return true;
    CSqlStatement st("select count(*) from sqlite_master where type='table' and name=:name");
    st.bindText("name", table);
    CSqlQuery query(m_db);
    if (!m_db.execSql(st, &query) || !query.next())
        return true; // cannot tell: the statement runs and says what is wrong
    if (query.int64(0) == 0)
        return false;
    m_chatTables.insert(table);
    return true;
}

// ---- writers -------------------------------------------------------------------------------

bool CMessageTables::insertMessage(const CMessage& message)
{
    const QString table = chatTableName(message.sessionId());
    // A table that cannot be made (a full disk) fails the write with its
    // own error, not with the missing table's that would follow.
    if (!createChatTable(table))
        return false;

    std::wstring text;
    if (message.belong == SessionGroup && message.des)
        text = message.sourceId + L"@" + message.sourceName + L":";
    // The stored copy of a remote-assistance step never holds its password.
    text += message.attachment ? jsonToWString(attachToStoredJson(*message.attachment)) : std::wstring(L"{}");

    // A message stored again (delivered twice, brought by a pull) keeps its
    // row, and with it its place among the rows: rows stay in the order
    // they were first stored.
    CSqlStatement st(QStringLiteral("insert into ") + table
        + QStringLiteral(" (mesSvrId,time,message,status,type,des,attachPath,isContinuity,isLocal,callback) values "
                         "(:mesSvrId,:time,:message,:status,:type,:des,:attachPath,:isContinuity,:isLocal,:callback)"
                         " on conflict(mesSvrId) do update set time=excluded.time,message=excluded.message,"
                         "status=excluded.status,type=excluded.type,des=excluded.des,attachPath=excluded.attachPath,"
                         "isContinuity=excluded.isContinuity,isLocal=excluded.isLocal,callback=excluded.callback,"
                         "isDel=0"));
    st.bindText("mesSvrId", message.id);
    st.bindInt64("time", message.time);
    st.bindText("message", text);
    st.bindInt("status", message.status);
    st.bindInt("type", message.attachment ? message.attachment->kind : 0);
    st.bindInt("des", message.des ? 1 : 0);
    st.bindText("attachPath", message.attachment ? message.attachment->attachPath : std::wstring());
    st.bindInt("isContinuity", message.isContinuity);
    st.bindInt("isLocal", message.isLocal ? 1 : 0);
    st.bindInt("callback", message.callback);

    std::lock_guard<std::recursive_mutex> lock(m_db.mutex());
    if (m_db.execSql(st))
        return true;
    // The table may have gone behind our back (a cleared history): make it
    // again once.
    if (!m_db.lastError().startsWith(QLatin1String("no such table")))
        return false;
    m_chatTables.erase(table);
    return createChatTable(table) && m_db.execSql(st);
}

bool CMessageTables::removeMessageRow(const std::wstring& conv, const std::wstring& mesSvrId, bool remember)
{
    const QString t = chatTableName(conv);
    const bool stored = chatTableExists(t);
    if (!stored && !remember)
        return true;
    CDbTransaction batch(m_db);
    // A message that follows a hole (recalled, burnt or deleted before the
    // hole was filled) leaves its mark behind, in the same batch: on the
    // next newer message of the conversation, or, with none, in HoleMarks
    // (a message stored later, such as the recall's own notice, would look
    // as if it followed without a gap).
    std::int64_t markTime = 0;
    std::int64_t markRow = 0;
    CSqlStatement marked(QStringLiteral("select time, rowid from ") + t
        + QStringLiteral(" where mesSvrId=:mesSvrId and isContinuity=2"));
    marked.bindText("mesSvrId", mesSvrId);
    const bool carriesMark = stored && readFirstRow(m_db, marked, [&](const CSqlQuery& row) {
        markTime = row.int64(0);
        markRow = row.int64(1);
    });
    if (carriesMark) {
        std::wstring newerId;
        CSqlStatement newer(QStringLiteral("select mesSvrId from ") + t
            + QStringLiteral(" where time > :time or (time = :sameTime and rowid > :rowid)"
                             " order by time, rowid LIMIT 1"));
        newer.bindInt64("time", markTime);
        newer.bindInt64("sameTime", markTime);
        newer.bindInt64("rowid", markRow);
        readFirstRow(m_db, newer, [&](const CSqlQuery& row) { newerId = row.text(0).toStdWString(); });
        bool kept = false;
        if (!newerId.empty()) {
            kept = setContinuity(conv, newerId, ContinuityAfterHole);
        } else {
            CSqlStatement hole("replace into HoleMarks (conversation, time) values (:conversation,"
                               " min(:time, coalesce((select time from HoleMarks where conversation=:held), :none)))");
            hole.bindText("conversation", conv);
            hole.bindInt64("time", markTime);
            hole.bindText("held", conv);
            hole.bindInt64("none", markTime);
            kept = m_db.execSql(hole);
        }
        // The row stays rather than the hole be forgotten.
        if (!kept)
            return false;
    }
    if (stored) {
        CSqlStatement st(QStringLiteral("delete from ") + t + QStringLiteral(" where mesSvrId=:mesSvrId"));
        st.bindText("mesSvrId", mesSvrId);
        if (!m_db.execSql(st))
            return false;
    }
    if (remember) {
        // The row goes only together with what keeps it gone.
        CSqlStatement gone("insert or ignore into RemovedMessages (conversation, mesSvrId) values"
                           " (:conversation, :mesSvrId)");
        gone.bindText("conversation", conv);
        gone.bindText("mesSvrId", mesSvrId);
        if (!m_db.execSql(gone))
            return false;
    }
    return !batch.isActive() || batch.commit();
}

bool CMessageTables::openCatchUpGap(const std::wstring& conv, std::int32_t kind, std::int64_t openedTime)
{
    const QString t = chatTableName(conv);
    const bool stored = chatTableExists(t);
    const QString newest = stored ? QStringLiteral("(select %1 from ") + t
            + QStringLiteral(" where isLocal=0 and (status=%2 or status=%3) order by time desc, rowid desc LIMIT 1)")
                                  : QString();
    const QString fromId = stored ? newest.arg(QStringLiteral("mesSvrId")).arg(MessageAcked).arg(MessageRead)
                                  : QStringLiteral("NULL");
    const QString fromTime = stored ? newest.arg(QStringLiteral("time")).arg(MessageAcked).arg(MessageRead)
                                    : QStringLiteral("NULL");
    CSqlStatement st(QStringLiteral("insert or ignore into CatchUpGaps (conversation, kind, fromId, fromTime, openedTime)"
                                    " values (:conversation, :kind, coalesce(")
        + fromId + QStringLiteral(", ''), coalesce(") + fromTime + QStringLiteral(", -1), :opened)"));
    st.bindText("conversation", conv);
    st.bindInt("kind", kind);
    st.bindInt64("opened", openedTime);
    return m_db.execSql(st);
}

bool CMessageTables::openCatchUpGapFrom(const CatchUpGap& gap)
{
    CSqlStatement st("insert or ignore into CatchUpGaps (conversation, kind, fromId, fromTime, openedTime)"
                     " values (:conversation, :kind, :fromId, :fromTime, :opened)");
    st.bindText("conversation", gap.conversation);
    st.bindInt("kind", gap.kind);
    st.bindText("fromId", gap.fromId);
    st.bindInt64("fromTime", gap.fromId.empty() ? -1 : gap.fromTime);
    st.bindInt64("opened", gap.openedTime);
    return m_db.execSql(st);
}

namespace {

void readCatchUpGap(const CSqlQuery& row, CatchUpGap& out)
{
    out.conversation = row.wtext(0);
    out.kind = row.int32(1);
    out.fromId = row.wtext(2);
    out.fromTime = row.int64(3);
    out.openedTime = row.int64(4);
}

} // namespace

bool CMessageTables::selectCatchUpGap(const std::wstring& conv, CatchUpGap& out)
{
    out = CatchUpGap();
    return readFirstRow(m_db,
        keyedStatement("select conversation, kind, fromId, fromTime, openedTime from CatchUpGaps"
                       " where conversation=:conversation",
            "conversation", conv),
        [&](const CSqlQuery& row) { readCatchUpGap(row, out); });
}

bool CMessageTables::selectCatchUpGaps(std::vector<CatchUpGap>& out)
{
    out.clear();
    CSqlQuery query(m_db);
    if (!m_db.execSql(CSqlStatement("select conversation, kind, fromId, fromTime, openedTime from CatchUpGaps"
                                    " order by openedTime"),
            &query))
        return false;
    while (query.next()) {
        CatchUpGap gap;
        readCatchUpGap(query, gap);
        out.push_back(std::move(gap));
    }
    return true;
}

bool CMessageTables::closeCatchUpGap(const std::wstring& conv, std::int64_t coveredFrom)
{
    CSqlStatement st("delete from CatchUpGaps where conversation=:conversation and fromTime >= :covered");
    st.bindText("conversation", conv);
    st.bindInt64("covered", coveredFrom);
    return m_db.execSql(st);
}

bool CMessageTables::selectRemovedMessage(const std::wstring& conv, const std::wstring& mesSvrId)
{
    CSqlStatement st("select 1 from RemovedMessages where conversation=:conversation and mesSvrId=:mesSvrId");
    st.bindText("conversation", conv);
    st.bindText("mesSvrId", mesSvrId);
    return readFirstRow(m_db, st, [](const CSqlQuery&) {});
}

bool CMessageTables::selectHoleMarks(const std::wstring& conv, HoleMarkSet& out)
{
    out = HoleMarkSet();
    std::lock_guard<std::recursive_mutex> lock(m_db.mutex());
    const QString t = chatTableName(conv);
    if (chatTableExists(t)) {
        CSqlQuery query(m_db);
        if (!m_db.execSql(
                CSqlStatement(QStringLiteral("select mesSvrId from ") + t + QStringLiteral(" where isContinuity=2")),
                &query))
            return false;
        while (query.next())
            out.messages.push_back(query.wtext(0));
    }
    readFirstRow(m_db,
        keyedStatement("select time from HoleMarks where conversation=:conversation", "conversation", conv),
        [&](const CSqlQuery& row) { out.keptTime = row.int64(0); });
    return true;
}

bool CMessageTables::clearHoleMarks(const std::wstring& conv, std::int64_t floorTime, const HoleMarkSet& known)
{
    if (known.messages.empty() && known.keptTime < floorTime)
        return true;
    CDbTransaction batch(m_db);
    const QString t = chatTableName(conv);
    if (!known.messages.empty() && chatTableExists(t)) {
        for (const std::wstring& id : known.messages) {
            CSqlStatement row(QStringLiteral("update ") + t
                + QStringLiteral(" set isContinuity=1 where mesSvrId=:mesSvrId and isContinuity=2 and time >= :floor"));
            row.bindText("mesSvrId", id);
            row.bindInt64("floor", floorTime);
            if (!m_db.execSql(row))
                return false;
        }
    }
    // The kept mark goes only as it was known: a mark kept since took the
    // earlier of the two times (see removeMessageRow).
    if (known.keptTime >= floorTime) {
        CSqlStatement kept("delete from HoleMarks where conversation=:conversation and time=:time");
        kept.bindText("conversation", conv);
        kept.bindInt64("time", known.keptTime);
        if (!m_db.execSql(kept))
            return false;
    }
    return !batch.isActive() || batch.commit();
}

bool CMessageTables::renameMessage(const std::wstring& conv, const std::wstring& localId, const std::wstring& serverId,
    std::int64_t time, std::int32_t status)
{
    if (!chatTableExists(chatTableName(conv)))
        return true;
    QString text = QStringLiteral("update ") + chatTableName(conv) + QStringLiteral(" set mesSvrId=:newId,time=:time,status=:status");
    if (status == MessageAcked)
        text += QStringLiteral(",isLocal=0");
    text += QStringLiteral(" where mesSvrId=:sourceId");
    CSqlStatement st(text);
    st.bindText("newId", serverId);
    st.bindInt64("time", time);
    st.bindInt("status", status);
    st.bindText("sourceId", localId);
    return m_db.execSql(st);
}

bool CMessageTables::setAttachPath(const std::wstring& conv, const std::wstring& mesSvrId, const std::wstring& path)
{
    if (!chatTableExists(chatTableName(conv)))
        return true;
    CSqlStatement st(QStringLiteral("update ") + chatTableName(conv)
        + QStringLiteral(" set attachPath=:attachPath where mesSvrId=:mesSvrId"));
    st.bindText("attachPath", path);
    st.bindText("mesSvrId", mesSvrId);
    return m_db.execSql(st);
}

bool CMessageTables::setContinuity(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t mark)
{
    if (!chatTableExists(chatTableName(conv)))
        return true;
    CSqlStatement st(QStringLiteral("update ") + chatTableName(conv)
        + QStringLiteral(" set isContinuity=:isContinuity where mesSvrId=:mesSvrId"));
    st.bindInt("isContinuity", mark);
    st.bindText("mesSvrId", mesSvrId);
    return m_db.execSql(st);
}

bool CMessageTables::setMessageStatus(const std::wstring& conv, const std::wstring& msgId, std::int32_t status)
{
    if (!chatTableExists(chatTableName(conv)))
        return true;
    QString text = QStringLiteral("update ") + chatTableName(conv) + QStringLiteral(" set status=:status");
    if (status == MessageAcked)
        text += QStringLiteral(",isLocal=0");
    text += QStringLiteral(" where mesSvrId=:msgId");
    CSqlStatement st(text);
    st.bindInt("status", status);
    st.bindText("msgId", msgId);
    return m_db.execSql(st);
}

// ---- reading ------------------------------------------------------------------------------

void CMessageTables::splitSender(const std::wstring& text, std::wstring& senderId, std::wstring& senderName,
    std::wstring& json)
{
    splitAndParse(text, senderId, senderName, json, nullptr);
}

void CMessageTables::readMessage(const CSqlQuery& query, CMessage& out, const std::wstring& conv,
    const std::wstring& peerName)
{
    readMessageRow(query, MessageColumns(query), out, conv, peerName, currentUser());
}

void CMessageTables::readMessageRow(const CSqlQuery& query, const MessageColumns& c, CMessage& out,
    const std::wstring& conv, const std::wstring& peerName, const Self& me)
{
    out.id = query.wtext(c.id);
    const int numberColumns[] = {c.time, c.status, c.des, c.isContinuity, c.isLocal, c.callback, c.type};
    std::int64_t numbers[7];
    query.int64s(numberColumns, numbers, 7);
    out.time = numbers[0];
    out.status = static_cast<std::int32_t>(numbers[1]);
    out.des = numbers[2] != 0 ? 1 : 0;
    out.isContinuity = static_cast<std::int32_t>(numbers[3]);
    out.isLocal = numbers[4] != 0 ? 1 : 0;
    out.callback = static_cast<std::int32_t>(numbers[5]);
    const auto type = static_cast<std::int32_t>(numbers[6]);
    std::wstring attachPath = query.wtext(c.attachPath);

    std::wstring senderId;
    std::wstring senderName;
    QJsonObject object;
    const std::string_view stored = query.textView(c.message);
    std::wstring plainText;
    bool plain = false;
    CMsgAttachBase* flat = nullptr;
    // An empty text is left to attachFromJson, which makes it the row of a
    // message this client cannot show.
    if (type == MsgText && plainTextMessage(stored, plainText) && !plainText.empty()) {
        plain = true; // the common case, read without the JSON reader
    } else if ((flat = flatAttachment(stored, type)) != nullptr) {
        // a picture, voice, file or position in the form this client writes
    } else if (!stored.empty() && stored.front() == '{') {
        // No sender prefix (the common case): parse the stored bytes as they are.
        object = parseJsonObjectUtf8(stored);
    } else {
        std::wstring json;
        splitAndParse(query.wtext(c.message), senderId, senderName, json, &object);
    }

    if (!out.des) {
        out.sourceId = me.id;
        out.sourceName = me.name;
        out.targetId = conv;
        out.targetName = peerName;
    } else if (out.belong == SessionGroup) {
        out.sourceId = senderId;
        out.sourceName = senderName;
        out.targetId = conv;
        out.targetName = peerName;
    } else {
        out.sourceId = conv;
        out.sourceName = peerName;
        out.targetId = me.id;
        out.targetName = me.name;
    }

    CMsgAttachBase* attach;
    if (plain) {
        auto* text = new CMsgText();
        text->text = std::move(plainText);
        attach = text;
    } else if (flat) {
        attach = flat;
    } else {
        attach = attachFromJson(object, type);
    }
    if (attach->kind == MsgPosition)
        attach->attachId = out.id;
    attach->attachPath = std::move(attachPath);
    out.setAttachment(attach);
}

bool CMessageTables::runMessageQuery(std::list<CMessage*>& list, std::int32_t kind,
    const CSqlStatement& statement, bool atFront, const std::wstring& conv)
{
    std::list<CMessage*> rows;
    if (chatTableExists(chatTableName(conv))) {
        CSqlQuery query(m_db);
        if (m_db.execSql(statement, &query)) {
            bool first = true;
            std::wstring peerName;
            Self me;
            const MessageColumns columns(query); // once per query, not per row
            while (query.next()) {
                if (first) {
                    // Looked up only when there is a row to read.
                    std::int32_t peerKind = 0;
                    peerName = m_contacts.nameOf(conv, peerKind);
                    me = currentUser();
                    first = false;
                }
                auto* message = new CMessage;
                message->belong = kind;
                readMessageRow(query, columns, *message, conv, peerName, me);
                rows.push_back(message);
            }
        }
    }
    if (atFront) {
        // The rows in reverse order before the list's own, moved node by
        // node rather than copied into new ones.
        rows.reverse();
        list.splice(list.begin(), rows);
    } else {
        list.splice(list.end(), rows);
    }
    return !list.empty();
}

bool CMessageTables::readOneMessage(const CSqlStatement& statement, const std::wstring& conv, std::int32_t kind,
    CMessage& out)
{
    std::list<CMessage*> rows;
    runMessageQuery(rows, kind, statement, false, conv);
    if (rows.empty())
        return false;
    out.copy(*rows.front());
    for (CMessage* m : rows)
        deleteData(m);
    return true;
}

bool CMessageTables::selectMessageExists(const std::wstring& conv, const std::wstring& mesSvrId)
{
    return chatTableExists(chatTableName(conv))
        && readFirstRow(m_db, messageById(chatTableName(conv), mesSvrId), [](const CSqlQuery&) {});
}

bool CMessageTables::selectMessage(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t kind,
    CMessage& out)
{
    return readOneMessage(messageById(chatTableName(conv), mesSvrId), conv, kind, out);
}

bool CMessageTables::selectLastMessage(const std::wstring& conv, std::int32_t kind, CMessage& out)
{
    CSqlStatement st(QStringLiteral("select * from ") + chatTableName(conv)
        + QStringLiteral(" order by time desc, rowid desc LIMIT 1"));
    return readOneMessage(st, conv, kind, out);
}

bool CMessageTables::selectEdgeServerMessage(const std::wstring& conv, std::int32_t kind, bool newest, CMessage& out)
{
    CSqlStatement st(QStringLiteral("select * from ") + chatTableName(conv)
        + QStringLiteral(" where isLocal=0 and (status=:status1 or status=:status2) order by ")
        + (newest ? QStringLiteral("time desc, rowid desc") : QStringLiteral("time, rowid")) + QStringLiteral(" LIMIT 1"));
    st.bindInt("status1", MessageAcked);
    st.bindInt("status2", MessageRead);
    return readOneMessage(st, conv, kind, out);
}

bool CMessageTables::selectLastServerMessage(const std::wstring& conv, std::int32_t kind, CMessage& out)
{
    return selectEdgeServerMessage(conv, kind, true, out);
}

bool CMessageTables::selectOldestServerMessage(const std::wstring& conv, std::int32_t kind, CMessage& out)
{
    return selectEdgeServerMessage(conv, kind, false, out);
}

bool CMessageTables::selectServerMessageBelowGap(const std::wstring& conv, std::int32_t kind, CMessage& out)
{
    const QString t = chatTableName(conv);
    CSqlStatement st(QStringLiteral("select * from ") + t
        + QStringLiteral(" where isLocal=0 and (status=:status1 or status=:status2) and time < (select max(time) from ")
        + t
        + QStringLiteral(" where isContinuity<>1 and isLocal=0 and (status=:status3 or status=:status4))"
                         " order by time desc, rowid desc LIMIT 1"));
    st.bindInt("status1", MessageAcked);
    st.bindInt("status2", MessageRead);
    st.bindInt("status3", MessageAcked);
    st.bindInt("status4", MessageRead);
    return readOneMessage(st, conv, kind, out);
}

bool CMessageTables::selectServerMessageBelowGapSince(const std::wstring& conv, std::int32_t kind,
    std::int64_t since, CMessage& out)
{
    // The gap is the first stored (lowest rowid) of those marks: messages
    // arriving after it may be older than it, and what was stored before
    // it is what the store held when the gap began.
    const QString t = chatTableName(conv);
    const QString acked = QStringLiteral(" isLocal=0 and (status=%1 or status=%2)").arg(MessageAcked).arg(MessageRead);
    const QString gap = QStringLiteral(" from ") + t + QStringLiteral(" where isContinuity<>1 and") + acked
        + QStringLiteral(" and time > :since and time > (select min(time) from ") + t + QStringLiteral(" where")
        + acked + QStringLiteral(") order by rowid LIMIT 1)");
    CSqlStatement st(QStringLiteral("select * from ") + t + QStringLiteral(" where") + acked
        + QStringLiteral(" and rowid < (select rowid") + gap + QStringLiteral(" and time < (select time") + gap
        + QStringLiteral(" order by time desc, rowid desc LIMIT 1"));
    st.bindInt64("since", since);
    return readOneMessage(st, conv, kind, out);
}

bool CMessageTables::selectNewestGap(const std::wstring& conv, std::int32_t kind, CMessage& out)
{
    CSqlStatement st(QStringLiteral("select * from ") + chatTableName(conv)
        + QStringLiteral(" where isContinuity<>1 and isLocal=0 and (status=:status1 or status=:status2)"
                         " order by time desc, rowid desc LIMIT 1"));
    st.bindInt("status1", MessageAcked);
    st.bindInt("status2", MessageRead);
    return readOneMessage(st, conv, kind, out);
}

bool CMessageTables::selectOldestHoleMark(const std::wstring& conv, std::int64_t& time)
{
    bool found = false;
    const auto readOldest = [&](const CSqlQuery& row) {
        if (row.isNull(0))
            return;
        time = found ? std::min(time, row.int64(0)) : row.int64(0);
        found = true;
    };
    // The mark is written as it stands: the partial index serves only a
    // query that names its value.
    if (chatTableExists(chatTableName(conv))) {
        readFirstRow(m_db, CSqlStatement(QStringLiteral("select min(time) from ") + chatTableName(conv)
                                   + QStringLiteral(" where isContinuity=2")),
            readOldest);
    }
    readFirstRow(m_db, keyedStatement("select time from HoleMarks where conversation=:conversation", "conversation", conv),
        readOldest);
    return found;
}

bool CMessageTables::selectNeighbourImage(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t kind,
    bool previous, CMessage& out)
{
    const QString t = chatTableName(conv);
    CSqlStatement st(QStringLiteral("select * from ") + t + QStringLiteral(" where ") + besideMessage(t, previous)
        + QStringLiteral(" and type=3 order by ")
        + (previous ? QStringLiteral("time desc, rowid desc") : QStringLiteral("time asc, rowid asc"))
        + QStringLiteral(" LIMIT 1"));
    st.bindText("mesSvrId", mesSvrId);
    return readOneMessage(st, conv, kind, out);
}

bool CMessageTables::selectMessagesAfter(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
    const std::wstring& mesSvrId, std::int32_t count, std::int32_t typeFilter)
{
    bool newestFirst = false;
    const CSqlStatement st = pageStatement(chatTableName(conv), mesSvrId, false, count, typeFilter, newestFirst);
    return runMessageQuery(list, kind, st, newestFirst, conv);
}

bool CMessageTables::selectMessagesBefore(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
    const std::wstring& mesSvrId, std::int32_t count, std::int32_t typeFilter)
{
    bool newestFirst = false;
    const CSqlStatement st = pageStatement(chatTableName(conv), mesSvrId, true, count, typeFilter, newestFirst);
    return runMessageQuery(list, kind, st, newestFirst, conv);
}

bool CMessageTables::selectMessagePage(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
    const std::wstring& mesSvrId, bool before, std::int32_t count, std::int32_t typeFilter)
{
    return before ? selectMessagesBefore(list, conv, kind, mesSvrId, count, typeFilter)
                  : selectMessagesAfter(list, conv, kind, mesSvrId, count, typeFilter);
}

bool CMessageTables::selectMessagesOlder(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t kind,
    std::int32_t limit, std::list<CMessage*>& list)
{
    const QString t = chatTableName(conv);
    QString text = QStringLiteral("select * from ") + t;
    if (!mesSvrId.empty())
        text += QStringLiteral(" where ") + besideMessage(t, true);
    text += QStringLiteral(" order by time desc, rowid desc LIMIT :limit");
    CSqlStatement st(text);
    if (!mesSvrId.empty())
        st.bindText("mesSvrId", mesSvrId);
    st.bindInt("limit", rowLimit(limit));
    return runMessageQuery(list, kind, st, true, conv);
}

bool CMessageTables::selectMessagesAround(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
    const std::wstring& mesSvrId, std::int32_t count)
{
    // At most count messages: n older ones, the message, and n - 1 newer
    // ones (none when n is 0, rather than every newer message).
    if (count <= 0)
        return !list.empty();
    const std::int32_t n = count / 2;
    std::lock_guard<std::recursive_mutex> lock(m_db.mutex());
    std::list<CMessage*> before;
    std::list<CMessage*> after;
    selectMessagesBefore(before, conv, kind, mesSvrId, n, 0);
    selectMessagesAfter(after, conv, kind, mesSvrId, std::max(n - 1, 0), 0);
    list.splice(list.end(), before);
    auto* self = new CMessage;
    if (selectMessage(conv, mesSvrId, kind, *self))
        list.push_back(self);
    else
        deleteData(self);
    list.splice(list.end(), after);
    return !list.empty();
}

bool CMessageTables::selectMessagesByDate(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
    std::int64_t dayStart, std::int32_t limit, std::int32_t typeFilter)
{
    const QString t = chatTableName(conv);
    QString text = QStringLiteral("select * from ") + t + QStringLiteral(" where time >= :Date and time<:Data2 and type!=10");
    if (typeFilter != 0)
        text += QStringLiteral(" and type=:type");
    text += QStringLiteral(" order by time desc, rowid desc LIMIT :limit");
    CSqlStatement st(text);
    const std::int64_t from = dayStart * 1000;
    st.bindInt64("Date", from);
    st.bindInt64("Data2", from + 86400000);
    if (typeFilter != 0)
        st.bindInt("type", typeFilter);
    st.bindInt("limit", rowLimit(limit));
    return runMessageQuery(list, kind, st, true, conv);
}

bool CMessageTables::selectMessagesByText(std::list<CMessage*>& list, const std::wstring& conv, const std::wstring& keyword,
    std::int32_t limit)
{
    std::int32_t kind = 0;
    m_contacts.nameOf(conv, kind);
    const QString t = chatTableName(conv);
    CSqlStatement st(QStringLiteral("select * from ") + t
        + QStringLiteral(" where message LIKE :text ESCAPE '\\' or message LIKE :title ESCAPE '\\'"
                         " order by time desc, rowid desc LIMIT :limit"));
    // The keyword is matched as the stored JSON writes it (a quote inside
    // it is stored as \"), and "%" or "_" in it match only themselves.
    const QString k = jsonLikeKeyword(keyword);
    st.bindText("text", QStringLiteral("%{\"txt\":\"%") + k + QStringLiteral("%\"}%"));
    st.bindText("title", QStringLiteral("%\"title\":\"%") + k + QStringLiteral("%\"%"));
    st.bindInt("limit", rowLimit(limit));
    return runMessageQuery(list, kind == SessionUser ? SessionUser : SessionGroup, st, true, conv);
}

