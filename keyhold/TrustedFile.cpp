/*
 * Decides whether a file may be used, judging its type, its owner, its write permissions and the
 * folder that holds it. resolve_trusted_module follows links one at a time and applies the rule at
 * each step, returning the final path. read_trusted_file accepts no link as the file itself,
 * checks the file again once it is open, and reads it up to a size limit. Both give a short reason
 * on failure, worded to fit the line report_ignored_file prints.
 */
#include "keyhold/TrustedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace keyhold {

namespace {

// The part of the rule a file and its folder share: owned by the user or by
// root, writable by nobody else.
bool safe_owner_and_mode(const struct stat& info, std::string& reason)
{
    if (info.st_uid != ::getuid() && info.st_uid != 0) {
        reason = "owned by another user";
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reason = "writable by others";
        return false;
    }
    return true;
}

bool trusted_file_status(const struct stat& info, std::string& reason)
{
    if (S_ISLNK(info.st_mode)) {
        reason = "a link";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    return safe_owner_and_mode(info, reason);
}

// "a.conf" gives ".", "/a.conf" gives "/", and "/etc/k/a.conf" gives "/etc/k".
std::string folder_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

bool trusted_folder(const std::string& path, std::string& reason)
{
    const std::string folder = folder_of(path);
    struct stat info {};
    // lstat looks at the folder entry itself, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(folder.c_str(), &info) != 0) {
        reason = "in a folder that cannot be read";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reason = "in a folder that is a link or no folder";
        return false;
    }
    if (!safe_owner_and_mode(info, reason)) {
        // The shared check's text becomes the ending: "in a folder owned by another user".
        reason = "in a folder " + reason;
        return false;
    }
    return true;
}

// Links followed before a module path is given up as a loop.
constexpr int kMaxModuleLinks = 8;

} // namespace

bool resolve_trusted_module(const std::string& path, std::string& resolved, std::string& reason)
{
    std::string current = path;
    // Nine rounds for eight links: the last round is there to examine what the eighth link points
    // to. A ninth link ends the loop.
    for (int hop = 0; hop <= kMaxModuleLinks; ++hop) {
        struct stat info {};
        // Only absolute paths are accepted. A relative or empty one is reported as missing without
        // touching the disk.
        if (current.empty() || current[0] != '/' || ::lstat(current.c_str(), &info) != 0) {
            reason = "missing";
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            if (!trusted_file_status(info, reason) || !trusted_folder(current, reason))
                return false;
            resolved = current;
            return true;
        }
        // A link's own mode bits mean nothing; who may replace it does.
        if (info.st_uid != ::getuid() && info.st_uid != 0) {
            reason = "a link owned by another user";
            return false;
        }
        if (!trusted_folder(current, reason))
            return false;
        char target[4096];
        // readlink adds no terminator, so one byte is held back for it.
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        if (n <= 0) {
            reason = "a link that cannot be read";
            return false;
        }
        target[n] = '\0';
        // A relative target counts from the link's own folder: "../b/m.so" in /opt/a becomes
        // /opt/a/../b/m.so.
        current = target[0] == '/' ? std::string(target) : folder_of(current) + "/" + target;
    }
    reason = "reached through too many links";
    return false;
}

bool read_trusted_file(const std::string& path, size_t max_size, std::string& content, std::string& reason)
{
    content.clear();
    struct stat link_info {};
    if (::lstat(path.c_str(), &link_info) != 0) {
        reason = "missing";
        return false;
    }
    if (!trusted_file_status(link_info, reason) || !trusted_folder(path, reason))
        return false;
    // O_NOFOLLOW makes the open fail if a link has taken the file's place, and O_NONBLOCK keeps it
    // from hanging on a named pipe. O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = "cannot be opened";
        return false;
    }
    // The file opened may have been put in place after the check above.
    struct stat info {};
    // fstat describes the opened descriptor, so the file judged here is the one that is read.
    bool ok = ::fstat(fd, &info) == 0 && trusted_file_status(info, reason);
    if (ok && static_cast<unsigned long long>(info.st_size) > max_size) {
        reason = "too large";
        ok = false;
    }
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data arrived, so it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = "cannot be read";
            ok = false;
        } else if (n == 0) {
            break;
        } else if (content.size() + static_cast<size_t>(n) > max_size) {
            reason = "too large"; // it grew after it was looked at
            ok = false;
        } else {
            content.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    // The caller gets the whole file or an empty string, not the part read before a failure.
    if (!ok)
        content.clear();
    return ok;
}

void report_ignored_file(const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "keyhold: ignored %s: %s\n", path.c_str(), reason.c_str());
}

} // namespace keyhold
