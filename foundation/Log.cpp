#include "foundation/Log.h"

#include "foundation/Clock.h"
#include "foundation/FileUtil.h"
#include "foundation/Redact.h"
#include "foundation/SafePath.h"
#include "foundation/StringUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

const char* levelTag(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "[DEBUG]";
    case LogLevel::Warning: return "[WARNING]";
    case LogLevel::Error: return "[ERROR]";
    case LogLevel::Fail: return "[FAIL]";
    case LogLevel::Info: return "[INFO]";
    }
    return nullptr;
}

const char* levelFile(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "debug.log";
    case LogLevel::Warning: return "warning.log";
    case LogLevel::Error: return "error.log";
    case LogLevel::Fail: return "fail.log";
    case LogLevel::Info: return "info.log";
    }
    return nullptr;
}

// One lock for every direct append of the process (the simple debug log), so
// that two threads never interleave parts of their entries. Never destroyed:
// the debug log may be written while static objects go away.
std::mutex& appendMutex()
{
    static auto* const mutex = new std::mutex;
    return *mutex;
}

// Opens a regular file owned by us for appending: created 0600, never
// through a symlink (O_NOFOLLOW), never a FIFO or device. -1 on failure.
int openPrivate(const char* native, struct stat* st)
{
    const int fd = ::open(native, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAllTo(int fd, const char* data, size_t left)
{
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Appends bytes in one go to a private file (see openPrivate) and closes it.
bool appendPrivate(const char* native, const char* bytes, size_t size)
{
    struct stat st;
    const int fd = openPrivate(native, &st);
    if (fd < 0)
        return false;
    bool ok = writeAllTo(fd, bytes, size);
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

// Makes dir and its missing parents, one level at a time, each private
// (0700): a link in the way below the data root (the log folder, the UI
// folder, the day folder) is refused, never followed: a dangling one would
// otherwise make its target.
bool makePrivatePath(const QString& dir)
{
    return SafePath::makeDir(dir);
}

QString withSlash(QString dir)
{
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir.append(QLatin1Char('/'));
    return dir;
}

// Set when the process starts to exit (the log writer's exit handler). From
// then on entries go to their files only: Qt's message formatting is torn
// down with the other static objects, and another thread logging through it
// at that moment would crash the process on its way out.
std::atomic<bool> g_debugOutputClosed{false};

// The most the level files of one day folder grow to.
std::atomic<std::uint64_t> g_logDayLimit{kDefaultLogDayLimitBytes};

// Marks the start of the exit for the simple debug log, which may be used
// without the level log (whose writer marks it too). Registered at its first
// use, so the mark is set before the static objects made until then go.
void markExitOnce()
{
    static std::atomic<bool> registered{false};
    if (!registered.exchange(true))
        std::atexit([] { g_debugOutputClosed.store(true, std::memory_order_release); });
}

// The log writer: one background thread appends the queued entries of every
// level log of the process, in the order they were queued, to files it keeps
// open. A day folder is made (and checked not to be a link) when its first
// file is opened; an open file is checked again at most once a second
// against its path, so a file removed or replaced meanwhile is opened anew.
// A lone entry reaches its file within a few milliseconds (the writer
// gathers entries for kGatherMs after the first one); while entries keep
// coming (a burst of received lines) a batch goes at most every
// kStreamGatherMs, so the stream costs the writer and the threads that wake
// it a few wake-ups and writes a second, not one per line; at once for
// flushLogs and at exit. When
// the queue holds more than kMaxQueuedBytes, writers wait for it.
// At exit the queue is written out and the thread ends; entries made after
// that are written by their caller at once.
class CLogWriter
{
public:
    // A queued entry; its bytes are in the batch's buffer, one after the
    // other in queue order, so the entries of one file next to each other
    // leave in one write straight from it.
    struct Entry
    {
        QString dayDir;   // with its trailing '/'
        const char* file; // null: only the day folder is made
        size_t offset;
        size_t size;
    };

    // Entries and their bytes. The writer swaps the queued batch with its
    // emptied one, so the buffers are reused and an entry costs the callers
    // no allocation of its own.
    struct Batch
    {
        std::vector<Entry> entries;
        std::string bytes;

        void clear()
        {
            entries.clear();
            bytes.clear();
            // A burst may have grown them far; an idle client keeps what
            // its few entries a batch need. (Regrowing a batch of a stream
            // costs a handful of allocations every 40 ms.)
            if (bytes.capacity() > kKeptBatchBytes)
                std::string().swap(bytes);
            if (entries.capacity() > kKeptBatchEntries)
                std::vector<Entry>().swap(entries);
        }
    };

    // Pieces of one entry's bytes, joined as they are queued.
    struct Piece
    {
        const char* data;
        size_t size;
    };

    static CLogWriter& instance()
    {
        // Never destroyed: threads may log while static objects go away.
        static CLogWriter* const writer = new CLogWriter;
        return *writer;
    }

    // Queues one entry made of the pieces, joined. A null file makes only
    // the day folder.
    void append(const QString& dayDir, const char* file, const Piece* pieces, size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_stopped && !m_thread.joinable())
            startLocked();
        // The writer's own entries (a message handler that logs) are queued
        // without waiting: only it makes room, and it holds the file lock.
        const bool onWriter = std::this_thread::get_id() == m_writerId;
        m_spaceFree.wait(lock, [&] { return m_queuedBytes < kMaxQueuedBytes || m_stopped || onWriter; });
        if (m_stopped && !onWriter) {
            // After the exit flush: written here and now, but only once the
            // queue is out, so that no entry passes one queued before it.
            m_written.wait(lock, [this] { return m_drained; });
            lock.unlock();
            std::lock_guard<std::mutex> files(m_fileMutex);
            Batch one;
            addTo(one, dayDir, file, pieces, count);
            writeBatch(one);
            return;
        }
        const size_t before = m_queuedBytes;
        addTo(m_queue, dayDir, file, pieces, count);
        m_queuedBytes = m_queue.bytes.size();
        ++m_queued;
        // The writer is woken by the first entry, and again when a batch
        // is full; in between it gathers (see run).
        if (m_queue.entries.size() == 1 || (before < kBatchBytes && m_queuedBytes >= kBatchBytes))
            m_wake.notify_one();
    }

    void flush()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const std::uint64_t target = m_queued;
        ++m_flushWaiters;
        m_wake.notify_one();
        m_written.wait(lock, [&] { return m_done >= target || m_drained; });
        --m_flushWaiters;
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped)
                return;
            m_stopped = true;
            if (!m_thread.joinable())
                m_drained = true; // never started: nothing queued
        }
        m_wake.notify_all();
        m_spaceFree.notify_all();
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
        std::lock_guard<std::mutex> files(m_fileMutex);
        closeAll();
    }

private:
    static constexpr size_t kMaxQueuedBytes = 16u * 1024u * 1024u;
    static constexpr size_t kBatchBytes = 256u * 1024u;
    static constexpr int kGatherMs = 2;
    static constexpr int kStreamGatherMs = 40;
    static constexpr int kMaxOpenFiles = 16;
    static constexpr size_t kKeptBatchBytes = 16u * 1024u;
    static constexpr size_t kKeptBatchEntries = 64;

    struct OpenFile
    {
        int fd = -1;
        dev_t dev = 0;
        ino_t ino = 0;
        std::int64_t checkedAt = 0; // seconds of the monotonic clock
    };

    CLogWriter() = default;

    static void addTo(Batch& batch, const QString& dayDir, const char* file, const Piece* pieces, size_t count)
    {
        const size_t offset = batch.bytes.size();
        batch.entries.push_back(Entry{dayDir, file, offset, 0});
        if (!file)
            return;
        try {
            for (size_t i = 0; i < count; ++i)
                batch.bytes.append(pieces[i].data, pieces[i].size);
        } catch (...) {
            // No half entry stays behind to be written with the next one.
            batch.bytes.resize(offset);
            batch.entries.pop_back();
            throw;
        }
        batch.entries.back().size = batch.bytes.size() - offset;
    }

    void startLocked()
    {
        try {
            m_thread = std::thread([this] { run(); });
            m_writerId = m_thread.get_id();
        } catch (...) {
            // No thread to be had: every entry is written by its caller.
            m_stopped = true;
            m_drained = true;
            return;
        }
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit([] {
                g_debugOutputClosed.store(true, std::memory_order_release);
                CLogWriter::instance().stop();
            });
        }
    }

    void run()
    {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "velta-log");
#endif
        using Clock = std::chrono::steady_clock;
        std::unique_lock<std::mutex> lock(m_mutex);
        Clock::time_point lastBatch = Clock::now() - std::chrono::hours(1);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_queue.entries.empty() || m_stopped; });
            if (m_queue.entries.empty())
                break; // stopped, and everything is written
            // A moment for more entries to join this batch (one wake-up and
            // one write per file for many entries), unless a reader waits
            // or the batch is full; longer when the batch before went out
            // only just now (a stream).
            const Clock::time_point gathered = std::max(Clock::now() + std::chrono::milliseconds(kGatherMs),
                lastBatch + std::chrono::milliseconds(kStreamGatherMs));
            m_wake.wait_until(
                lock, gathered, [this] { return m_flushWaiters > 0 || m_queuedBytes >= kBatchBytes || m_stopped; });
            // Only this thread touches m_writing, and it is empty here.
            std::swap(m_queue, m_writing);
            Batch& batch = m_writing;
            const std::uint64_t upTo = m_queued;
            m_queuedBytes = 0;
            m_spaceFree.notify_all();
            lock.unlock();
            {
                std::lock_guard<std::mutex> files(m_fileMutex);
                writeBatch(batch);
            }
            batch.clear();
            lastBatch = Clock::now();
            lock.lock();
            m_done = upTo;
            m_written.notify_all();
        }
        m_done = m_queued;
        m_drained = true;
        m_written.notify_all();
    }

    static std::int64_t monotonicSeconds()
    {
        struct timespec ts;
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<std::int64_t>(ts.tv_sec);
    }

    void closeAll()
    {
        for (const OpenFile& open : qAsConst(m_files))
            ::close(open.fd);
        m_files.clear();
    }

    // The open file for path, opened (and its folder made) when needed; -1
    // when it cannot be had: the entries for it are lost, as a direct write
    // would have lost them.
    int fileFor(const QString& dayDir, const char* file, std::int64_t now)
    {
        const QString path = dayDir + QLatin1String(file);
        auto it = m_files.find(path);
        if (it != m_files.end()) {
            if (it->checkedAt == now)
                return it->fd;
            struct stat st;
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
                && st.st_dev == it->dev && st.st_ino == it->ino) {
                it->checkedAt = now;
                return it->fd;
            }
            ::close(it->fd);
            m_files.erase(it);
        }
        // Opened from the data root down, no link followed on the way.
        const int fd = SafePath::openFile(path, O_APPEND);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        if (static_cast<int>(m_files.size()) >= kMaxOpenFiles)
            closeAll();
        OpenFile& open = m_files[path];
        open.fd = fd;
        open.dev = st.st_dev;
        open.ino = st.st_ino;
        open.checkedAt = now;
        return fd;
    }

    // Writes the entries in order; runs of entries for one file go out in
    // one write. Called with m_fileMutex held.
    void writeBatch(const Batch& batch)
    {
        const std::int64_t now = monotonicSeconds();
        const std::vector<Entry>& entries = batch.entries;
        size_t runStart = 0; // offset of the first entry of the current run
        size_t runFirst = 0; // and its index
        bool inRun = false;  // the entry before goes to the same file
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries[i];
            if (!entry.file) {
                // The day folder is made even for a level that names no file.
                makePrivatePath(entry.dayDir);
                inRun = false;
                continue;
            }
            if (!inRun) {
                runStart = entry.offset;
                runFirst = i;
            }
            inRun = i + 1 < entries.size() && entries[i + 1].file == entry.file
                && entries[i + 1].dayDir == entry.dayDir;
            if (inRun)
                continue;
            DayBudget& day = budgetFor(entry.dayDir);
            if (day.full)
                continue;
            const int fd = fileFor(entry.dayDir, entry.file, now);
            if (fd < 0)
                continue;
            const size_t runBytes = entry.offset + entry.size - runStart;
            const std::uint64_t limit = g_logDayLimit.load(std::memory_order_relaxed);
            if (day.used + runBytes <= limit) {
                writeAllTo(fd, batch.bytes.data() + runStart, runBytes);
                day.used += runBytes;
                continue;
            }
            // The run does not fit: its entries that do are written, then
            // the line that says the day's files are full.
            size_t fits = runStart;
            size_t k = runFirst;
            for (; k <= i && day.used + (entries[k].offset + entries[k].size - runStart) <= limit; ++k)
                fits = entries[k].offset + entries[k].size;
            writeAllTo(fd, batch.bytes.data() + runStart, fits - runStart);
            day.used += fits - runStart;
            const std::string notice = dayFullNotice(batch.bytes.data() + entries[k].offset, entries[k].size, limit);
            writeAllTo(fd, notice.data(), notice.size());
            day.used += notice.size();
            day.full = true;
        }
    }

    // What the day's files of one day folder hold, as far as this writer knows.
    struct DayBudget
    {
        std::uint64_t used = 0;
        bool full = false; // the notice is written; nothing more goes in
    };

    // The budget of a day folder, counting what its level files already
    // hold when the folder is first seen (an earlier run of the same day).
    DayBudget& budgetFor(const QString& dayDir)
    {
        auto it = m_days.find(dayDir);
        if (it != m_days.end())
            return *it;
        DayBudget budget;
        for (LogLevel level : {LogLevel::Debug, LogLevel::Warning, LogLevel::Error, LogLevel::Fail, LogLevel::Info}) {
            struct stat st;
            if (::lstat(QFile::encodeName(dayDir + QLatin1String(levelFile(level))).constData(), &st) == 0
                && S_ISREG(st.st_mode))
                budget.used += static_cast<std::uint64_t>(st.st_size);
        }
        budget.full = budget.used >= g_logDayLimit.load(std::memory_order_relaxed);
        // A day left behind needs no budget any more.
        if (m_days.size() >= kMaxOpenFiles)
            m_days.clear();
        return *m_days.insert(dayDir, budget);
    }

    // The last line of a full day: stamped like the entry that did not fit.
    static std::string dayFullNotice(const char* entry, size_t size, std::uint64_t limit)
    {
        const char* tag = static_cast<const char*>(memmem(entry, size, " [", 2));
        std::string notice(entry, tag ? static_cast<size_t>(tag - entry) : 0);
        notice += " [ERROR] - log:this day's log files reached their limit of ";
        notice += std::to_string(limit / (1024 * 1024)) + " MiB (" + std::to_string(limit)
            + " bytes); later entries of the day are not written\r\n";
        return notice;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::condition_variable m_spaceFree;
    Batch m_queue;
    Batch m_writing; // the writer thread's, between the swap and the write
    size_t m_queuedBytes = 0;
    std::uint64_t m_queued = 0;
    std::uint64_t m_done = 0;
    int m_flushWaiters = 0;
    bool m_stopped = false;
    bool m_drained = false; // stopped, and the queue is written out
    std::thread m_thread;
    std::thread::id m_writerId;

    // The writer thread's files; after the stop, the callers' (one at a time).
    std::mutex m_fileMutex;
    QHash<QString, OpenFile> m_files;
    QHash<QString, DayBudget> m_days; // by day folder; under m_fileMutex
};

// Local time stamps of one second: "yyyy/MM/dd hh:mm:ss" and the day folder
// name. The system clock's stamp is made once a second per thread, without
// asking for the time zone on every entry; another clock (tests) is asked
// every time.
struct Stamp
{
    QByteArray text;
    QString day;
};

// One thread at a time: the C library's time-zone state, which local time
// conversions read and reload, is not guarded for concurrent first use.
std::mutex& stampMutex()
{
    static auto* const mutex = new std::mutex; // never destroyed: used at exit
    return *mutex;
}

// Written with the C library, not Qt's text conversions: static objects
// may log at exit, after Qt's locale data is gone.
Stamp makeStamp(int year, int month, int day, int hour, int minute, int second)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", year, month, day, hour,
                                     minute, second);
    char dayText[32];
    const int dayLength = std::snprintf(dayText, sizeof dayText, "%04d-%02d-%02d", year, month, day);
    return Stamp{QByteArray(text, length), QString::fromLatin1(dayText, dayLength)};
}

Stamp makeStamp(const QDateTime& now)
{
    std::lock_guard<std::mutex> lock(stampMutex());
    const QDate date = now.date();
    const QTime time = now.time();
    return makeStamp(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

// The thread's stamp of the current second. Kept through a plain pointer:
// a thread-local object with a destructor is gone before the static objects
// of the process, and those may still log at exit.
struct StampCache
{
    Stamp stamp;
    std::int64_t second = -1;
    // The day folder last made from a root and the stamp's day.
    QString dayDirRoot;
    QString dayDirDay;
    QString dayDir;
};

thread_local StampCache* t_stampCache = nullptr;
thread_local bool t_stampCacheGone = false;

// Frees the thread's cache at its end. A key rather than a thread-local
// object with a destructor: such an object is registered with the dynamic
// loader on the thread's first line, and that waits for as long as another
// thread loads a library (a GL driver and its compiler take some 80 ms).
pthread_key_t stampCacheKey()
{
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        pthread_key_create(&made, [](void* cache) {
            delete static_cast<StampCache*>(cache);
            t_stampCache = nullptr;
            t_stampCacheGone = true;
        });
        return made;
    }();
    return key;
}

// The stamp for an entry made now: the thread's cached one, or one made
// into scratch (another clock, or the thread's cache already gone).
const Stamp& currentStamp(const IClock* clock, Stamp& scratch)
{
    if (clock || &processClock() != &systemClock()) {
        scratch = makeStamp((clock ? *clock : processClock()).now());
        return scratch;
    }
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const std::int64_t second = static_cast<std::int64_t>(ts.tv_sec);
    if (!t_stampCache && !t_stampCacheGone) {
        t_stampCache = new StampCache;
        pthread_setspecific(stampCacheKey(), t_stampCache);
    }
    StampCache* cache = t_stampCache;
    if (cache && cache->second == second)
        return cache->stamp;
    struct tm local;
    {
        std::lock_guard<std::mutex> lock(stampMutex());
        const time_t at = static_cast<time_t>(second);
        if (!::localtime_r(&at, &local))
            std::memset(&local, 0, sizeof local);
    }
    Stamp made = makeStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec);
    if (!cache) {
        scratch = std::move(made);
        return scratch;
    }
    cache->stamp = std::move(made);
    cache->second = second;
    return cache->stamp;
}

// The day folder (with its trailing '/') under root for a stamp from
// currentStamp: the thread's cached one while root and day stay the same.
QString dayDirFor(const QString& root, const Stamp& stamp)
{
    StampCache* cache = t_stampCache;
    if (!cache || &stamp != &cache->stamp)
        return root + stamp.day + QLatin1Char('/');
    if (cache->dayDirDay != stamp.day || cache->dayDirRoot != root) {
        cache->dayDir = root + stamp.day + QLatin1Char('/');
        cache->dayDirRoot = root;
        cache->dayDirDay = stamp.day;
    }
    return cache->dayDir;
}

// Whether log lines below error also go to the debug output.
std::atomic<bool> g_verboseDebugOutput{false};

// One piece of debug output, as qDebug("%s", piece) (or qWarning) gives it
// (the text ends at a NUL byte), without formatting: the text is converted
// once.
void debugOutputPiece(QtMsgType type, const char* data, size_t size)
{
    if (const void* zero = std::memchr(data, 0, size))
        size = static_cast<size_t>(static_cast<const char*>(zero) - data);
    static const QMessageLogContext context(nullptr, 0, nullptr, "default");
    qt_message_output(type, context, QString::fromUtf8(data, static_cast<int>(size)));
}

// Errors go out as warnings (Qt's default output shows them, and a filter
// that hides debug messages keeps them); the other lines as debug messages,
// and only when asked for (setVerboseDebugOutput).
void toDebugOutput(LogLevel level, const std::string& line, size_t textBytes)
{
    const bool error = level == LogLevel::Error;
    if (!error && !g_verboseDebugOutput.load(std::memory_order_relaxed))
        return;
    if (g_debugOutputClosed.load(std::memory_order_acquire))
        return;
    // Qt's default category is gone once the static objects go away at
    // exit; the message output then prints without asking it.
    const QLoggingCategory* category = QLoggingCategory::defaultCategory();
    if (category && !(error ? category->isWarningEnabled() : category->isDebugEnabled()))
        return;
    const QtMsgType type = error ? QtWarningMsg : QtDebugMsg;
    if (textBytes <= kDebugOutputPieceBytes) {
        debugOutputPiece(type, line.data(), line.size());
        return;
    }
    for (size_t at = 0; at < line.size(); at += kDebugOutputPieceBytes)
        debugOutputPiece(type, line.data() + at, std::min(kDebugOutputPieceBytes, line.size() - at));
}

void writeRedactedFrontEnd(LogLevel level, const std::string& tag, const std::string& text)
{
    const size_t textBytes = text.size();
    std::string line;
    line.reserve(tag.size() + text.size() + 3);
    line.append(tag).append(":").append(text).append("\r\n");
    toDebugOutput(level, line, textBytes);
    processLevelLog().writeRedactedUtf8(level == LogLevel::Error ? LogLevel::Error : LogLevel::Info, line);
}

void writeFrontEnd(LogLevel level, const std::string& tag, const std::string& rawText)
{
    writeRedactedFrontEnd(level, tag, redactSecretsUtf8(rawText));
}

std::mutex& debugDirMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString& debugDirOverride()
{
    static QString dir;
    return dir;
}

// "<stamp> <tag> - <text>" CR LF, joined straight into the writer's queue,
// for the level's file in the stamp's day folder under root.
void appendEntry(const QString& root, const Stamp& stamp, LogLevel level, const char* text, size_t size)
{
    const char* tag = levelTag(level);
    const char* file = tag ? levelFile(level) : nullptr;
    const CLogWriter::Piece pieces[] = {{stamp.text.constData(), static_cast<size_t>(stamp.text.size())},
                                        {" ", 1},
                                        {tag, tag ? std::strlen(tag) : 0},
                                        {" - ", 3},
                                        {text, size},
                                        {"\r\n", 2}};
    CLogWriter::instance().append(dayDirFor(root, stamp), file, pieces, sizeof pieces / sizeof pieces[0]);
}

} // namespace

CLevelLog::CLevelLog() = default;

void CLevelLog::setLogDir(const std::wstring& root)
{
    // The kept entries go to the writer under the lock: an entry made after
    // the root is set waits for the lock, so they stay in order.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_root = withSlash(QString::fromStdWString(root));
    if (m_root.isEmpty())
        return;
    m_rootKnown = true;
    for (const EarlyEntry& entry : m_early)
        appendEntry(m_root, Stamp{entry.stamp, entry.day}, entry.level, entry.text.data(), entry.text.size());
    if (m_earlyLost != 0) {
        const std::string lost = std::to_string(m_earlyLost)
            + " more lines written before the log folder was known were not kept";
        Stamp scratch;
        appendEntry(m_root, currentStamp(m_clock, scratch), LogLevel::Error, lost.data(), lost.size());
    }
    m_early = std::vector<EarlyEntry>();
    m_earlyBytes = 0;
    m_earlyLost = 0;
}

void CLevelLog::keepEarly(LogLevel level, const IClock* clock, const char* text, size_t size)
{
    if (m_early.size() >= kEarlyEntries || m_earlyBytes + size > kEarlyBytes) {
        ++m_earlyLost;
        return;
    }
    Stamp scratch;
    const Stamp& stamp = currentStamp(clock, scratch);
    m_early.push_back(EarlyEntry{level, stamp.text, stamp.day, std::string(text, size)});
    m_earlyBytes += size;
}

std::wstring CLevelLog::logDir() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_root.toStdWString();
}

void CLevelLog::setClock(const IClock* clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = clock;
}

void CLevelLog::write(LogLevel level, const std::wstring& text)
{
    const QByteArray utf8 = redactSecrets(QString::fromStdWString(text)).toUtf8();
    queueEntry(level, utf8.constData(), static_cast<size_t>(utf8.size()));
}

void CLevelLog::writeRedactedUtf8(LogLevel level, const std::string& text)
{
    // Entries are UTF-8: bytes that are not (a peer's) go through the same
    // replacement a wide text would have had.
    if (isValidUtf8(text)) {
        queueEntry(level, text.data(), text.size());
    } else {
        const std::string utf8 = toValidUtf8(text);
        queueEntry(level, utf8.data(), utf8.size());
    }
}

void CLevelLog::queueEntry(LogLevel level, const char* text, size_t size)
{
    QString root;
    const IClock* clock;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        root = m_root;
        clock = m_clock;
        if (root.isEmpty()) {
            if (!m_rootKnown)
                keepEarly(level, clock, text, size);
            return;
        }
    }
    Stamp scratch;
    appendEntry(root, currentStamp(clock, scratch), level, text, size);
}

void CLevelLog::error(const std::wstring& text)
{
    write(LogLevel::Error, text);
}

void CLevelLog::info(const std::wstring& text)
{
    write(LogLevel::Info, text);
}

void flushLogs()
{
    CLogWriter::instance().flush();
}

CLevelLog& processLevelLog()
{
    // Never destroyed: worker threads may still log while static objects go away.
    static CLevelLog* const log = new CLevelLog;
    return *log;
}

void writeLogUtf8(const std::string& tag, const std::string& text)
{
    writeFrontEnd(LogLevel::Info, tag, text);
}

void writeLogUtf8Redacted(const std::string& tag, const std::string& redactedText)
{
    writeRedactedFrontEnd(LogLevel::Info, tag, redactedText);
}

void writeLog(const std::wstring& tag, const std::wstring& text)
{
    writeLogUtf8(QString::fromStdWString(tag).toStdString(), QString::fromStdWString(text).toStdString());
}

void writeLogQ(const QString& tag, const QString& text)
{
    writeLog(tag.toStdWString(), text.toStdWString());
}

void writeErrorLogUtf8(const std::string& tag, const std::string& text)
{
    writeFrontEnd(LogLevel::Error, tag, text);
}

void writeErrorLog(const std::wstring& tag, const std::wstring& text)
{
    writeErrorLogUtf8(QString::fromStdWString(tag).toStdString(), QString::fromStdWString(text).toStdString());
}

void writeErrorLogQ(const QString& tag, const QString& text)
{
    writeErrorLogUtf8(tag.toStdString(), text.toStdString());
}

void setDebugLogDir(const QString& dir)
{
    std::lock_guard<std::mutex> lock(debugDirMutex());
    debugDirOverride() = withSlash(dir);
}

QString debugLogDir()
{
    {
        std::lock_guard<std::mutex> lock(debugDirMutex());
        if (!debugDirOverride().isEmpty())
            return debugDirOverride();
    }
    // The data root's temp/ folder, once the start-up has set it.
    const QString temp = tempDirPathOverride();
    if (!temp.isEmpty())
        return temp;
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share/velta");
    return withSlash(base) + QStringLiteral("log/");
}

QString debugLogFilePath()
{
    return debugLogDir() + QStringLiteral("ZU_Debug_Log.txt");
}

namespace {

// The default debug log folder as last found (native bytes, with its
// trailing '/'), for entries made once the process has started to exit.
// Guarded by appendMutex; never destroyed.
std::string& lastDebugLogDir()
{
    static auto* const dir = new std::string;
    return *dir;
}

// "yyyy-MM-dd hh:mm:ss" in local time, made with the C library: Qt's text
// and time-zone conversions may be gone when an entry is made at exit.
std::string debugLogStamp()
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (&processClock() == &systemClock()) {
        struct timespec ts;
        ::clock_gettime(CLOCK_REALTIME, &ts);
        const time_t at = ts.tv_sec;
        struct tm local;
        std::lock_guard<std::mutex> lock(stampMutex());
        if (::localtime_r(&at, &local)) {
            year = local.tm_year + 1900;
            month = local.tm_mon + 1;
            day = local.tm_mday;
            hour = local.tm_hour;
            minute = local.tm_min;
            second = local.tm_sec;
        }
    } else {
        // Another clock (tests): its time, read while Qt is there.
        std::lock_guard<std::mutex> lock(stampMutex());
        const QDateTime now = processClock().now();
        year = now.date().year();
        month = now.date().month();
        day = now.date().day();
        hour = now.time().hour();
        minute = now.time().minute();
        second = now.time().second();
    }
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                                     minute, second);
    return std::string(text, static_cast<size_t>(length));
}

} // namespace

bool writeDebugLog(const QString& text, const QString& file)
{
    markExitOnce();
    // Once the exit has started nothing here goes through Qt's static
    // objects: no folder look-up, no locale's file name encoding, no
    // expressions (a text that may hold a secret is withheld instead).
    const bool exiting = g_debugOutputClosed.load(std::memory_order_acquire);
    std::string entry("DebugLog ");
    entry.append(debugLogStamp());
    entry.append("::");
    if (!exiting) {
        const QByteArray redacted = redactSecrets(text).toUtf8();
        entry.append(redacted.constData(), static_cast<size_t>(redacted.size()));
    } else if (mayHoldSecret(text)) {
        entry.append("(withheld at exit: may hold a secret)");
    } else {
        const QByteArray bytes = text.toUtf8();
        entry.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    entry.append("\r\n");

    std::string path;
    if (!file.isEmpty()) {
        const QByteArray native = exiting ? file.toUtf8() : QFile::encodeName(file);
        path.assign(native.constData(), static_cast<size_t>(native.size()));
    } else if (!exiting) {
        const QString dir = debugLogDir();
        std::lock_guard<std::mutex> lock(appendMutex());
        if (!makePrivatePath(dir))
            return false;
        const QByteArray native = QFile::encodeName(dir);
        lastDebugLogDir().assign(native.constData(), static_cast<size_t>(native.size()));
        path = lastDebugLogDir() + "ZU_Debug_Log.txt";
    } else {
        std::lock_guard<std::mutex> lock(appendMutex());
        if (lastDebugLogDir().empty())
            return false; // never found before the exit: no folder to be had now
        path = lastDebugLogDir() + "ZU_Debug_Log.txt";
    }
    std::lock_guard<std::mutex> lock(appendMutex());
    return appendPrivate(path.c_str(), entry.data(), entry.size());
}

std::string peerLineForLog(const std::string& line, size_t maxBytes)
{
    size_t end = line.size();
    while (end > 0 && static_cast<unsigned char>(line[end - 1]) < 0x20)
        --end;
    // Blanked while whole: a secret cut in two would no longer be seen. A
    // line that names no secret is used as it stands.
    std::string redacted;
    const char* text = line.data();
    size_t size = end;
    if (mayHoldSecretUtf8(line.data(), end)) {
        redacted = redactSecretsUtf8(line.substr(0, end));
        text = redacted.data();
        size = redacted.size();
    }
    const size_t fullLength = end;
    size_t keep = size;
    if (keep > maxBytes) {
        keep = maxBytes;
        // Never inside a UTF-8 sequence: back up over continuation bytes.
        while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
            --keep;
    }
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(keep + 48);
    size_t plainFrom = 0; // start of the bytes not yet copied
    for (size_t i = 0; i < keep; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out.append(text + plainFrom, i - plainFrom);
            const char escaped[4] = {'\\', 'x', hex[c >> 4], hex[c & 0xF]};
            out.append(escaped, 4);
            plainFrom = i + 1;
        }
    }
    out.append(text + plainFrom, keep - plainFrom);
    if (keep < size)
        out.append("…(" + std::to_string(fullLength) + " bytes)");
    return out;
}

std::string peerReplyForLog(const std::string& reply, size_t maxBytes)
{
    std::string line = std::to_string(reply.size()) + " bytes";
    if (reply.empty())
        return line;
    return line + ": " + peerLineForLog(reply, maxBytes);
}

void setLogDayLimit(std::uint64_t bytes)
{
    g_logDayLimit.store(bytes > 0 ? bytes : kDefaultLogDayLimitBytes, std::memory_order_relaxed);
}

std::uint64_t logDayLimit()
{
    return g_logDayLimit.load(std::memory_order_relaxed);
}

void setVerboseDebugOutput(bool on)
{
    g_verboseDebugOutput.store(on, std::memory_order_relaxed);
    // Qt's own debug and info messages follow the same choice (the
    // environment's QT_LOGGING_RULES still overrides it).
    QLoggingCategory::setFilterRules(on ? QString() : QStringLiteral("*.debug=false\n*.info=false"));
}

bool verboseDebugOutput()
{
    return g_verboseDebugOutput.load(std::memory_order_relaxed);
}

namespace {

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

CLogTally::CLogTally(std::string tag, std::string what, unsigned fullPerPeriod, std::int64_t periodMs)
    : m_tag(std::move(tag))
    , m_what(std::move(what))
    , m_fullPerPeriod(fullPerPeriod)
    , m_periodMs(periodMs)
{
}

bool CLogTally::count(std::uint64_t n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::int64_t now = steadyMs();
    if (m_periodStart < 0) {
        m_periodStart = now;
    } else if (now - m_periodStart >= m_periodMs) {
        writeLocked(now);
        m_periodStart = now;
        m_full = 0;
    }
    if (n == 1 && m_full < m_fullPerPeriod) {
        ++m_full;
        return true;
    }
    m_counted += n;
    return false;
}

void CLogTally::flush()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    writeLocked(steadyMs());
}

void CLogTally::writeLocked(std::int64_t now)
{
    if (m_counted == 0)
        return;
    const std::int64_t seconds = m_periodStart >= 0 ? std::max<std::int64_t>(0, (now - m_periodStart) / 1000) : 0;
    writeLogUtf8Redacted(m_tag, std::to_string(m_counted) + " " + m_what + " in " + std::to_string(seconds) + " s");
    m_counted = 0;
}
