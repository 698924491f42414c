/*
 * Keeps certificates as files in a per-user folder, one folder per store. A certificate lies in a
 * .der file named by its SHA-1 thumbprint, and an optional .link file beside it records which
 * provider key belongs to it. cert_store::open checks the name and sets dir_, which the other
 * methods need: while it is empty they fail or return an empty list. Writes go through a temporary
 * file and a rename, so a reader meets the old content or the new, not a mixture.
 */
#include "keyhold/CertStore.h"

#include <openssl/sha.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace keyhold {

namespace {

constexpr size_t kMaxStoreName = 64;
constexpr size_t kMaxStoredFile = 1024 * 1024;

// Lower case matters: is_thumbprint accepts no upper-case digits, so file names made from this
// text are found again by list().
std::string hex_of(const unsigned char* data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 15]);
    }
    return text;
}

bool from_hex(const std::string& text, std::string& out)
{
    if (text.size() % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const std::string pair = text.substr(i, 2);
        char* end = nullptr;
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2)
            return false;
        out.push_back(static_cast<char>(value));
    }
    return true;
}

// A new folder is private; an existing one must be a folder.
bool make_private_dir(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    struct stat info {};
    // A folder that is already there keeps its permissions. stat follows symbolic links, so a link
    // to a folder passes here.
    return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every missing folder of an absolute path, private to the user.
bool make_private_path(const std::string& path)
{
    // Starts after the leading slash, so "/a/b" makes "/a" and then "/a/b". Parents come first
    // because mkdir creates a single level.
    size_t at = 1;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        if (!make_private_dir(path.substr(0, end)))
            return false;
        at = end + 1;
    }
    return true;
}

// Accepts exactly 40 lower-case hex digits. This also rules out slashes and dots, so the text can
// be joined to dir_ as a plain file name.
bool is_thumbprint(const std::string& text)
{
    if (text.size() != 2 * SHA_DIGEST_LENGTH)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool write_file_whole(const std::string& path, const std::string& content)
{
    // The temporary file sits in the same folder because rename replaces a file atomically only
    // within one file system.
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // write may take just part of the data, so the loop carries on from done. A result of 0
        // counts as failure, or the loop might never end.
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    // The call stands left of "&& ok" so that it runs even after a failed write, and close
    // likewise. Syncing before the rename keeps the final name from pointing at content that has
    // not reached the disk.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool read_file_whole(const std::string& path, std::string& content)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    content.clear();
    char chunk[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // The sign is tested first, since a negative n cast to size_t would be huge. A file of
        // exactly 1 MiB is accepted and one byte more is refused.
        if (n < 0 || content.size() + static_cast<size_t>(n) > kMaxStoredFile)
            ok = false;
        if (n <= 0 || !ok)
            break;
        content.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// Container and provider are written in hex so that a line break in them cannot break the line
// format: container "ab" becomes "container=6162".
std::string link_text(const key_link& link)
{
    std::ostringstream text;
    text << "container=" << hex_of(reinterpret_cast<const unsigned char*>(link.container.data()), link.container.size())
         << "\nprovider=" << hex_of(reinterpret_cast<const unsigned char*>(link.provider.data()), link.provider.size())
         << "\ntype=" << link.provider_type << "\nflags=" << link.flags << "\nkeyspec=" << link.key_spec << "\n";
    return text.str();
}

// Lines may come in any order, and unknown keys are ignored. A missing number leaves its field as
// it was, but without a valid container and provider the result is false.
bool parse_link(const std::string& text, key_link& link)
{
    std::istringstream lines(text);
    std::string line;
    bool container = false;
    bool provider = false;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "container")
            container = from_hex(value, link.container);
        else if (key == "provider")
            provider = from_hex(value, link.provider);
        else if (key == "type")
            link.provider_type = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "flags")
            link.flags = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "keyspec")
            link.key_spec = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    }
    return container && provider;
}

} // namespace

std::string keyhold_data_dir()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A relative path is passed over here and for HOME alike. With neither usable the result is
    // empty, which open() treats as failure.
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/')
            return {};
        base = std::string(home) + "/.local/share";
    }
    return base + "/velta/keyhold";
}

bool is_valid_store_name(const char* name)
{
    if (name == nullptr)
        return false;
    const size_t length = strnlen(name, kMaxStoreName + 1);
    // Refusing a leading dot excludes "." and "..", and the character check below excludes
    // slashes, so a name stays one folder under the store root.
    if (length == 0 || length > kMaxStoreName || name[0] == '.' || name[0] == ' ')
        return false;
    // Stopping at length matters for strchr, which would also match the terminating zero.
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                             || std::strchr(" _.-()", c) != nullptr;
        if (!allowed)
            return false;
    }
    return true;
}

std::string sha1_thumbprint(const std::vector<unsigned char>& der)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(der.data(), der.size(), digest);
    return hex_of(digest, sizeof digest);
}

bool cert_store::open(const char* name, bool create)
{
    // Cleared first, so a failed open leaves the object closed rather than still on the previous
    // store.
    dir_.clear();
    const std::string root = keyhold_data_dir();
    if (root.empty() || !is_valid_store_name(name))
        return false;
    const std::string dir = root + "/store/" + name;
    if (create && !make_private_path(dir))
        return false;
    struct stat info {};
    // Unlike the stat in make_private_dir, lstat does not follow a link, so a store folder that is
    // itself a symbolic link is refused.
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    dir_ = dir;
    return true;
}

bool cert_store::add_replace(const std::vector<unsigned char>& der, const key_link* link)
{
    if (dir_.empty() || der.empty())
        return false;
    // Equal bytes give an equal thumbprint, so adding a certificate again replaces its files. The
    // link is settled before the .der file because list() goes by .der names: a new certificate
    // then shows up with its link already in place. A null link drops one left from before.
    const std::string base = dir_ + "/" + sha1_thumbprint(der);
    if (link == nullptr)
        ::unlink((base + ".link").c_str());
    else if (!write_file_whole(base + ".link", link_text(*link)))
        return false;
    return write_file_whole(base + ".der", std::string(der.begin(), der.end()));
}

std::vector<stored_certificate> cert_store::list() const
{
    std::vector<stored_certificate> found;
    DIR* dir = dir_.empty() ? nullptr : ::opendir(dir_.c_str());
    if (dir == nullptr)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The 40 digits and ".der" make 44 characters, which leaves out .link files and leftover
        // .tmp files.
        if (name.size() != 2 * SHA_DIGEST_LENGTH + 4 || name.compare(name.size() - 4, 4, ".der") != 0)
            continue;
        stored_certificate certificate;
        certificate.thumbprint = name.substr(0, name.size() - 4);
        std::string content;
        // An entry that cannot be read, or is too large, is left out without failing the whole
        // list.
        if (!is_thumbprint(certificate.thumbprint) || !read_file_whole(dir_ + "/" + name, content))
            continue;
        certificate.der.assign(content.begin(), content.end());
        std::string link;
        // A link file that is absent or does not parse still lets the certificate be listed,
        // without a usable link.
        if (read_file_whole(dir_ + "/" + certificate.thumbprint + ".link", link))
            certificate.has_link = parse_link(link, certificate.link);
        found.push_back(std::move(certificate));
    }
    ::closedir(dir);
    return found;
}

bool cert_store::remove(const std::string& thumbprint)
{
    if (dir_.empty() || !is_thumbprint(thumbprint))
        return false;
    const std::string base = dir_ + "/" + thumbprint;
    ::unlink((base + ".link").c_str());
    // Success depends on the .der file alone, as many certificates have no link to delete. If this
    // step fails, the certificate stays listed but its link is gone.
    return ::unlink((base + ".der").c_str()) == 0;
}

} // namespace keyhold
