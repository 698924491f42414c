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
#include "model/MsgAttach.h"
#include "model/store/LikePattern.h"
#include "model/store/LocalSchema.h"
#include "model/store/StoreRows.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// Row limits are bound as given; a negative LIMIT means "no limit" to
// SQLite, and a page must never hold more than was asked.
std::int32_t rowLimit(std::int32_t count)
{
    return std::max(count, 0);
}

} // namespace

// The result columns of a message row, looked up once per statement.
struct MessageColumns {
    explicit MessageColumns(const CSqlQuery& q)
        : id(q.column("mesSvrId"))
        , time(q.column("time"))
        , message(q.column("message"))
        , status(q.column("status"))
        , type(q.column("type"))
        , des(q.column("des"))
        , attachPath(q.column("attachPath"))
        , isContinuity(q.column("isContinuity"))
        , isLocal(q.column("isLocal"))
        , callback(q.column("callback"))
    {
    }
    int id, time, message, status, type, des, attachPath, isContinuity, isLocal, callback;
};

namespace {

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
    const std::string_view body = stored.substr(head.size(), stored.size() - head.size() - tail.size());
    text.clear();
    text.reserve(body.size());
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const std::size_t n = body.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            if (c < 0x20 || c == '"' || c == '\\')
                return false;
            text.push_back(static_cast<wchar_t>(c));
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
        text.push_back(static_cast<wchar_t>(cp));
        i += more + 1;
    }
    return true;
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
    QString text = QStringLiteral("select * from ") + t + QStringLiteral(" where ");
    if (!mesSvrId.empty())
        text += besideMessage(t, before) + QStringLiteral(" and ");
    text += QStringLiteral("type!=10");
    if (typeFilter != 0)
        text += QStringLiteral(" and type=:type");
    newestFirst = before != mesSvrId.empty();
    text += newestFirst ? QStringLiteral(" order by time desc, rowid desc LIMIT :count")
                        : QStringLiteral(" order by time ASC, rowid ASC LIMIT :count");
    CSqlStatement st(text);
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

CMessageTables::CMessageTables(CLocalDatabase& db, CContactTables& contacts, std::function<CUser()> currentUser)
    : m_db(db)
    , m_contacts(contacts)
    , m_currentUser(std::move(currentUser))
{
}

CUser CMessageTables::currentUser() const
{
    return m_currentUser ? m_currentUser() : CUser();
}

QString CMessageTables::chatTableName(const std::wstring& conversationId)
{
    return LocalSchema::chatTableName(conversationId);
}

bool CMessageTables::createChatTable(const QString& table)
{
    std::lock_guard<std::recursive_mutex> lock(m_db.mutex());
    if (m_chatTablesGeneration != m_db.generation()) {
        m_chatTables.clear();
        m_chatTablesGeneration = m_db.generation();
    }
    if (m_chatTables.count(table))
        return true;
    const bool ok = m_db.exec(CSqlStatement(LocalSchema::createChatTableSql(table)))
        && m_db.exec(CSqlStatement(LocalSchema::createChatTimeIndexSql(table)));
    if (ok)
        m_chatTables.insert(table);
    return ok;
}

// ---- writers -------------------------------------------------------------------------------

bool CMessageTables::insertMessage(const CMessage& message)
{
    const QString table = chatTableName(message.sessionId());
    createChatTable(table);

    std::wstring text;
    if (message.belong == SessionGroup && message.des)
        text = message.sourceId + L"@" + message.sourceName + L":";
    // The stored copy of a remote-assistance step never holds its password.
    text += message.attachment ? jsonToWString(attachToStoredJson(*message.attachment)) : std::wstring(L"{}");

    CSqlStatement st(QStringLiteral("replace into ") + table
        + QStringLiteral(" (mesSvrId,time,message,status,type,des,attachPath,isContinuity,isLocal,callback) values "
                         "(:mesSvrId,:time,:message,:status,:type,:des,:attachPath,:isContinuity,:isLocal,:callback)"));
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
    if (m_db.exec(st))
        return true;
    // The table may have gone behind our back (a cleared history): make it
    // again once.
    if (!m_db.lastError().startsWith(QLatin1String("no such table")))
        return false;
    m_chatTables.erase(table);
    createChatTable(table);
    return m_db.exec(st);
}

bool CMessageTables::removeMessageRow(const std::wstring& conv, const std::wstring& mesSvrId)
{
    CSqlStatement st(QStringLiteral("delete from ") + chatTableName(conv) + QStringLiteral(" where mesSvrId=:mesSvrId"));
    st.bindText("mesSvrId", mesSvrId);
    return m_db.exec(st);
}

bool CMessageTables::renameMessage(const std::wstring& conv, const std::wstring& localId, const std::wstring& serverId,
    std::int64_t time, std::int32_t status)
{
    QString text = QStringLiteral("update ") + chatTableName(conv) + QStringLiteral(" set mesSvrId=:newId,time=:time,status=:status");
    if (status == MessageAcked)
        text += QStringLiteral(",isLocal=0");
    text += QStringLiteral(" where mesSvrId=:sourceId");
    CSqlStatement st(text);
    st.bindText("newId", serverId);
    st.bindInt64("time", time);
    st.bindInt("status", status);
    st.bindText("sourceId", localId);
    return m_db.exec(st);
}

bool CMessageTables::setAttachPath(const std::wstring& conv, const std::wstring& mesSvrId, const std::wstring& path)
{
    CSqlStatement st(QStringLiteral("update ") + chatTableName(conv)
        + QStringLiteral(" set attachPath=:attachPath where mesSvrId=:mesSvrId"));
    st.bindText("attachPath", path);
    st.bindText("mesSvrId", mesSvrId);
    return m_db.exec(st);
}

bool CMessageTables::setContinuity(const std::wstring& conv, const std::wstring& mesSvrId, bool flag)
{
    CSqlStatement st(QStringLiteral("update ") + chatTableName(conv)
        + QStringLiteral(" set isContinuity=:isContinuity where mesSvrId=:mesSvrId"));
    st.bindInt("isContinuity", flag ? 1 : 0);
    st.bindText("mesSvrId", mesSvrId);
    return m_db.exec(st);
}

bool CMessageTables::setMessageStatus(const std::wstring& conv, const std::wstring& msgId, std::int32_t status)
{
    QString text = QStringLiteral("update ") + chatTableName(conv) + QStringLiteral(" set status=:status");
    if (status == MessageAcked)
        text += QStringLiteral(",isLocal=0");
    text += QStringLiteral(" where mesSvrId=:msgId");
    CSqlStatement st(text);
    st.bindInt("status", status);
    st.bindText("msgId", msgId);
    return m_db.exec(st);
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
    const std::wstring& conv, const std::wstring& peerName, const CUser& me)
{
    out.id = query.wtext(c.id);
    out.time = query.int64(c.time);
    out.status = query.int32(c.status);
    out.des = query.int64(c.des) != 0 ? 1 : 0;
    out.isContinuity = query.int32(c.isContinuity);
    out.isLocal = query.int64(c.isLocal) != 0 ? 1 : 0;
    out.callback = query.int32(c.callback);
    std::wstring attachPath = query.wtext(c.attachPath);

    std::wstring senderId;
    std::wstring senderName;
    QJsonObject object;
    const std::string_view stored = query.textView(c.message);
    const std::int32_t type = query.int32(c.type);
    std::wstring plainText;
    bool plain = false;
    if (type == MsgText && plainTextMessage(stored, plainText)) {
        plain = true; // the common case, read without the JSON reader
    } else if (!stored.empty() && stored.front() == '{') {
        // No sender prefix (the common case): parse the stored bytes as they are.
        object = parseJsonObjectUtf8(std::string(stored));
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
    {
        CSqlQuery query(m_db);
        if (m_db.exec(statement, &query)) {
            bool first = true;
            std::wstring peerName;
            CUser me;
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
        for (CMessage* m : rows)
            list.push_front(m);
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
    return readFirstRow(m_db, messageById(chatTableName(conv), mesSvrId), [](const CSqlQuery&) {});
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

bool CMessageTables::selectLastServerMessage(const std::wstring& conv, std::int32_t kind, CMessage& out)
{
    CSqlStatement st(QStringLiteral("select * from ") + chatTableName(conv)
        + QStringLiteral(" where isLocal=0 and (status=:status1 or status=:status2) order by time desc, rowid desc LIMIT 1"));
    st.bindInt("status1", MessageAcked);
    st.bindInt("status2", MessageRead);
    return readOneMessage(st, conv, kind, out);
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

