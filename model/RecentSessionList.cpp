/*
 * Keeps recent conversations in memory and stores them as one JSON text. A change runs in two
 * steps: under mutex it edits the list and calls save(), which takes a numbered snapshot; once the
 * mutex is let go, write() hands that text to the row store. The numbers let write() skip a text
 * that a newer one has replaced. The text is built by hand in UTF-8, with the Qt JSON classes as
 * fallback for values the hand-written code refuses. load() reads the same JSON back, and
 * holdSaves() with releaseSaves() folds a burst of changes into one write.
 */
#include "model/RecentSessionList.h"

#include "foundation/StringUtil.h"
#include "model/JsonRead.h"
#include "model/ModelContext.h"
#include "model/OwnedList.h"
#include "model/Session.h"
#include "model/SessionType.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdint>

namespace {

// Keys and value forms must match what sessionFromJson reads and what appendSessionJson writes by
// hand; belong is stored as its type name, both flags as booleans.
QJsonObject sessionToJson(const CSession& session)
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), QString::fromStdWString(session.id));
    json.insert(QStringLiteral("name"), QString::fromStdWString(session.name));
    json.insert(QStringLiteral("belong"), QString::fromStdWString(sessionTypeName(session.belong)));
    json.insert(QStringLiteral("unread"), session.unread);
    json.insert(QStringLiteral("disturb"), session.disturb != 0);
    json.insert(QStringLiteral("top"), session.top != 0);
    json.insert(QStringLiteral("desc"), QString::fromStdWString(session.desc));
    json.insert(QStringLiteral("time"), static_cast<qint64>(session.time));
    return json;
}

// Flags come back as exactly 0 or 1: a disturb of 2 is stored as true and loads as 1.
void sessionFromJson(const QJsonObject& json, CSession& session)
{
    session.id = JsonRead::text(json, "id");
    session.name = JsonRead::text(json, "name");
    session.belong = sessionTypeFromName(JsonRead::text(json, "belong"));
    session.unread = JsonRead::count(json, "unread");
    session.disturb = JsonRead::boolean(json, "disturb") ? 1 : 0;
    session.top = JsonRead::boolean(json, "top") ? 1 : 0;
    session.desc = JsonRead::text(json, "desc");
    session.time = JsonRead::int64(json, "time");
}

// JSON text writing as QJsonDocument's compact form writes it, byte for
// byte: members in key order, strings in UTF-8 with ", \ and control
// characters escaped (\b \f \n \r \t, else \u00xx). False for a text
// holding no character (a lone surrogate, a value past U+10FFFF), which the
// caller leaves to the JSON writer.
bool appendJsonString(std::string& out, const std::wstring& text)
{
    static const char hex[] = "0123456789abcdef";
    // Room for the longest form first (six bytes for an escaped control
    // character), written through a pointer, then cut to what was written.
    const std::size_t start = out.size();
    // Three characters get 3 * 6 + 2 = 20 bytes, quotes included. UTF-8 needs at most 4 bytes per
    // character, so six covers the unescaped ones as well.
    out.resize(start + text.size() * 6 + 2);
    char* p = out.data() + start;
    *p++ = '"';
    for (const wchar_t wc : text) {
        const auto cp = static_cast<std::uint32_t>(wc);
        if (cp < 0x80) {
            if (cp >= 0x20 && cp != '"' && cp != '\\') {
                *p++ = static_cast<char>(cp);
                continue;
            }
            *p++ = '\\';
            switch (cp) {
            case '"': *p++ = '"'; break;
            case '\\': *p++ = '\\'; break;
            case 0x08: *p++ = 'b'; break;
            case 0x0C: *p++ = 'f'; break;
            case 0x0A: *p++ = 'n'; break;
            case 0x0D: *p++ = 'r'; break;
            case 0x09: *p++ = 't'; break;
            default:
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = hex[cp >> 4];
                *p++ = hex[cp & 0xF];
            }
        } else if (cp < 0x800) {
            *p++ = static_cast<char>(0xC0 | (cp >> 6));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // Where wchar_t has 16 bits, both halves of a valid pair land here too, so a text with
            // such a character takes the fallback. Cutting back to start leaves out as the caller
            // passed it.
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                out.resize(start);
                return false;
            }
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp <= 0x10FFFF) {
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out.resize(start);
            return false;
        }
    }
    *p++ = '"';
    out.resize(static_cast<std::size_t>(p - out.data()));
    return true;
}

// JSON numbers are doubles: integers up to 2^53 are written as their digits,
// anything beyond is rounded by the JSON writer, which the caller leaves to it.
bool appendJsonInteger(std::string& out, std::int64_t value)
{
    // Integers up to 2^53 = 9007199254740992 have an exact double; 9007199254740993 has none, so
    // it is refused and out stays untouched.
    constexpr std::int64_t kExact = std::int64_t(1) << 53;
    if (value > kExact || value < -kExact)
        return false;
    out.append(std::to_string(value));
    return true;
}

// One entry as sessionToJson and the compact writer give it.
bool appendSessionJson(std::string& out, const CSession& session)
{
    // The literals fix the members in sorted key order, as QJsonObject keeps them; a new field
    // must go in at its sorted place and into sessionToJson too. On false, part of the entry stays
    // in out for the caller to discard.
    out.append("{\"belong\":");
    if (!appendJsonString(out, sessionTypeName(session.belong)))
        return false;
    out.append(",\"desc\":");
    if (!appendJsonString(out, session.desc))
        return false;
    out.append(session.disturb != 0 ? ",\"disturb\":true,\"id\":" : ",\"disturb\":false,\"id\":");
    if (!appendJsonString(out, session.id))
        return false;
    out.append(",\"name\":");
    if (!appendJsonString(out, session.name))
        return false;
    out.append(",\"time\":");
    if (!appendJsonInteger(out, session.time))
        return false;
    out.append(session.top != 0 ? ",\"top\":true,\"unread\":" : ",\"top\":false,\"unread\":");
    out.append(std::to_string(session.unread)).push_back('}');
    return true;
}

}  // namespace

CRecentSessionList::CRecentSessionList(IRecentRowStore* store) : store_(store)
{
}

CRecentSessionList::~CRecentSessionList()
{
    // No lock is taken here, so no other thread may still be using the list.
    clearLocked();
}

void CRecentSessionList::setRowStore(IRecentRowStore* store)
{
    std::lock_guard<std::mutex> lock(mutex);
    store_ = store;
}

// Call with mutex held, and drop the pointer before letting it go: another thread may free the
// entry afterwards. Gives the first match, or null.
CSession* CRecentSessionList::find(const std::wstring& id) const
{
    for (CSession* session : sessions) {
        if (session->id == id)
            return session;
    }
    return nullptr;
}

void CRecentSessionList::clearLocked()
{
    freeOwned(sessions);
}

std::string CRecentSessionList::storedUtf8Locked() const
{
    std::string out;
    // An estimate that saves regrowth: ten entries reserve 64 + 10 * 192 = 1984 bytes, and a
    // longer text simply grows the string.
    out.reserve(64 + sessions.size() * 192);
    out.append("{\"lasttime\":");
    bool written = appendJsonInteger(out, lasttime);
    out.append(",\"list\":[");
    bool first = true;
    for (auto it = sessions.begin(); written && it != sessions.end(); ++it) {
        if (!first)
            out.push_back(',');
        first = false;
        written = appendSessionJson(out, **it);
    }
    // A single refused value drops the whole unfinished text, and the list is written again
    // through the JSON classes.
    if (!written) {
        const QByteArray bytes = QString::fromStdWString(storedTextLocked()).toUtf8();
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    out.append("]}");
    return out;
}

std::string CRecentSessionList::storedUtf8() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return storedUtf8Locked();
}

std::wstring CRecentSessionList::storedTextLocked() const
{
    QJsonArray list;
    for (const CSession* session : sessions)
        list.append(sessionToJson(*session));
    QJsonObject root;
    root.insert(QStringLiteral("list"), list);
    root.insert(QStringLiteral("lasttime"), static_cast<qint64>(lasttime));
    return jsonToWString(root);
}

std::wstring CRecentSessionList::storedText() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return storedTextLocked();
}

void CRecentSessionList::save(Snapshot& snapshot)
{
    if (!store_)
        return;
    // A held change is only marked; however many there are, the last releaseSaves() takes one
    // snapshot with all of them in it.
    if (saveHolds_ > 0) {
        unsaved_ = true;
        return;
    }
    unsaved_ = false;
    // The snapshot carries the store pointer and the finished text because write() runs without
    // the mutex and must not read store_ or the entries.
    snapshot.store = store_;
    snapshot.number = ++snapshotsTaken_;
    snapshot.text = storedUtf8Locked();
}

void CRecentSessionList::write(const Snapshot& snapshot)
{
    if (!snapshot.store)
        return;
    // If snapshots 5 and 6 are taken and 6 gets here first, 5 waits for that write, then finds 5
    // <= 6 and returns; the row keeps the newer text.
    std::lock_guard<std::mutex> lock(writeMutex_);
    // A later snapshot written meanwhile holds this one's change as well:
    // an older one never goes over it.
    if (snapshot.number <= snapshotsWritten_)
        return;
    snapshotsWritten_ = snapshot.number;
    // A failed write is logged by the store; the list in memory stays.
    snapshot.store->writeSessionsUtf8(snapshot.text);
}

void CRecentSessionList::dropSnapshotsLocked()
{
    // Waits for a write under way; one still to come finds itself written.
    std::lock_guard<std::mutex> lock(writeMutex_);
    // With 7 snapshots taken, a pending number 6 or 7 is now skipped, while the next change gets 8
    // and is written.
    snapshotsWritten_ = snapshotsTaken_;
}

void CRecentSessionList::holdSaves()
{
    std::lock_guard<std::mutex> lock(mutex);
    ++saveHolds_;
}

void CRecentSessionList::releaseSaves()
{
    Snapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The count goes down before save() runs, since save() would otherwise see a hold and only
        // mark the change again. A release without a hold leaves the count at 0.
        if (saveHolds_ > 0)
            --saveHolds_;
        if (saveHolds_ == 0 && unsaved_)
            save(snapshot);
    }
    write(snapshot);
}

void CRecentSessionList::addSession(const CSession& session)
{
    // The copy is made before locking, which keeps this allocation out of the time other threads
    // wait.
    auto* entry = new CSession(session);
    Snapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            if ((*it)->id == entry->id) {
                delete *it;
                sessions.erase(it);
                break;
            }
        }
        sessions.push_front(entry);
        save(snapshot);
    }
    write(snapshot);
}

void CRecentSessionList::addCountedSession(CSession& session, bool counted)
{
    Snapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::int32_t held = 0;
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            if ((*it)->id == session.id) {
                held = (*it)->unread;
                delete *it;
                sessions.erase(it);
                break;
            }
        }
        // An entry held with 4 unread gets 5, and one not yet in the list gets 1; uncounted, both
        // get 0. The other fields are taken from session as given.
        session.unread = counted ? held + 1 : 0;
        sessions.push_front(new CSession(session));
        save(snapshot);
    }
    write(snapshot);
}

void CRecentSessionList::updateSession(const CSession& session)
{
    Snapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        CSession* entry = find(session.id);
        if (!entry)
            return;
        // Overwrites the unread count and flags as well, and the entry keeps its place in the
        // list.
        entry->copy(session);
        save(snapshot);
    }
    write(snapshot);
}

bool CRecentSessionList::removeSession(const std::wstring& id)
{
    Snapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it =
            std::find_if(sessions.begin(), sessions.end(), [&id](const CSession* s) { return s->id == id; });
        if (it == sessions.end())
            return false;
        delete *it;
        sessions.erase(it);
        save(snapshot);
    }
    write(snapshot);
    return true;
}

bool CRecentSessionList::getSession(const std::wstring& id, CSession& out) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const CSession* entry = find(id);
    if (!entry)
        return false;
    // The caller gets a copy made under the lock, never a pointer to the list's own entry.
    out.copy(*entry);
    return true;
}

bool CRecentSessionList::setUnread(const std::wstring& id, std::int32_t count, CSession& out)
{
    Snapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        CSession* entry = find(id);
        if (!entry)
            return false;
        entry->unread = count;
        save(snapshot);
        // Copied under the same lock as the change, so out shows this count even if another thread
        // changes the entry right after.
        out.copy(*entry);
    }
    write(snapshot);
    return true;
}

bool CRecentSessionList::setTopDisturb(const std::wstring& id, bool top, std::int32_t disturb,
                                       CSession& out)
{
    // One locked step, so that a change made between reading and writing
    // the entry on another thread is not overwritten with old values.
    Snapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        CSession* entry = find(id);
        if (!entry)
            return false;
        entry->top = top ? 1 : 0;
        entry->disturb = disturb != 0 ? 1 : 0;
        save(snapshot);
        out.copy(*entry);
    }
    write(snapshot);
    return true;
}

bool CRecentSessionList::search(const std::wstring& keyword, std::list<CSession*>& out) const
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const CSession* session : sessions) {
        // An empty keyword is found in any name, so it matches the whole list.
        if (session->name.find(keyword) != std::wstring::npos)
            out.push_back(new CSession(*session));
    }
    return !out.empty();
}

std::int32_t CRecentSessionList::unreadTotal() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Summed in 64 bits and capped at INT32_MAX, so large counts cannot wrap to a negative total.
    // Entries with 3 unread and disturb 1, and 5 unread and disturb 0, give 3.
    std::int64_t total = 0;
    for (const CSession* session : sessions) {
        if (session->disturb == 1)
            total += session->unread;
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
}

void CRecentSessionList::copySessions(std::list<CSession*>& out) const
{
    std::lock_guard<std::mutex> lock(mutex);
    appendCopies(out, sessions);
}

std::size_t CRecentSessionList::size() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return sessions.size();
}

std::int64_t CRecentSessionList::lastTime() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lasttime;
}

// Sets the time unconditionally, even to an earlier one or while catching up; moveLastTime() is
// the guarded way.
void CRecentSessionList::setLastTime(std::int64_t time)
{
    Snapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        lasttime = time;
        save(snapshot);
    }
    write(snapshot);
}

bool CRecentSessionList::catchingUp() const
{
    return catchingUp_.load();
}

void CRecentSessionList::setCatchingUp(bool catchingUp)
{
    catchingUp_.store(catchingUp);
}

bool CRecentSessionList::moveLastTime(std::int64_t time, bool onlyLater)
{
    Snapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // With lasttime 100 and onlyLater, 100 is refused and 101 accepted; without onlyLater even
        // 90 is taken. Test and change share one lock, so two callers cannot both pass against the
        // same old time.
        if (catchingUp_ || (onlyLater && time <= lasttime))
            return false;
        lasttime = time;
        save(snapshot);
    }
    write(snapshot);
    return true;
}

void CRecentSessionList::assign(const CRecentSessionList& other)
{
    if (&other == this)
        return;
    std::list<CSession*> copies;
    // The other list's mutex is released again before this one's is taken. Holding both could
    // deadlock two lists assigned to each other at once.
    other.copySessions(copies);
    std::lock_guard<std::mutex> lock(mutex);
    clearLocked();
    // Splicing moves the nodes, so ownership of the copies passes to sessions and copies is left
    // empty. lasttime is not taken over.
    sessions.splice(sessions.end(), copies);
}

void CRecentSessionList::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    clearLocked();
    // A held save of the list being dropped, or one taken but not yet
    // written, must not write over the stored row later.
    unsaved_ = false;
    // Must run with mutex held, so that no new snapshot can be numbered between the clearing and
    // this step.
    dropSnapshotsLocked();
    catchingUp_ = true;
}

void CRecentSessionList::load(const std::wstring& rowPath)
{
    std::lock_guard<std::mutex> lock(mutex);
    clearLocked();
    unsaved_ = false;
    // Comes before the row is read: it waits for a write under way and cancels pending ones, so
    // the stored text cannot be replaced by the old list after it was read.
    dropSnapshotsLocked();
    catchingUp_ = true;
    path = rowPath;
    // Without a store the root is an empty object, so the list stays empty.
    const QJsonObject root = store_ ? parseJsonObjectQ(store_->selectSessions()) : QJsonObject();
    lasttime = JsonRead::int64(root, "lasttime");
    const QJsonValue listValue = root.value(QStringLiteral("list"));
    const QJsonArray list = listValue.isArray() ? listValue.toArray() : QJsonArray();
    // Counts only entries with an id, so skipped ones use up no place: the 99th is kept, and the
    // 100th ends the loop before anything is allocated for it.
    int counted = 0;
    for (const QJsonValue& element : list) {
        const QJsonObject json = element.isObject() ? element.toObject() : QJsonObject();
        if (JsonRead::text(json, "id").empty())
            continue;
        // The list has always kept 99 conversations, not 100.
        if (++counted >= kLoadLimit + 1)
            break;
        auto* session = new CSession();
        sessionFromJson(json, *session);
        sessions.push_back(session);
    }
}
