#include "keyhold/CertificateFile.h"

#include "keyhold/Base64.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace keyhold {

namespace {

constexpr char kBeginMarker[] = "-----BEGIN CERTIFICATE-----";
constexpr char kEndMarker[] = "-----END CERTIFICATE-----";

bool starts_with(const char* text, size_t length, const char* part, size_t part_length)
{
    return length >= part_length && std::memcmp(text, part, part_length) == 0;
}

} // namespace

bool read_whole_file(const char* file_name, std::vector<unsigned char>& content)
{
    if (file_name == nullptr)
        return false;
    // Opening never waits: a FIFO or a device would block the open until a
    // writer came; they are refused below, as is anything but a regular file.
    const int fd = ::open(file_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= off_t(kMaxCertificateFileSize);
    if (ok) {
        content.assign(static_cast<size_t>(info.st_size), 0);
        size_t done = 0;
        while (ok && done < content.size()) {
            const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ok = false;
            else
                done += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return ok;
}

bool pem_to_der(std::vector<unsigned char>& buffer)
{
    if (buffer.empty())
        return true; // no text, no PEM
    // Read as a text up to its first zero byte, as the marker search does.
    const auto* begin = reinterpret_cast<const char*>(buffer.data());
    const size_t text_length = strnlen(begin, buffer.size());
    if (std::string_view(begin, text_length).find("BEGIN CERTIFICATE") == std::string_view::npos)
        return true;
    // One pass: the markers go, and then line ends and blanks between them
    // (a marker split by a line end is not one).
    std::string body;
    body.reserve(text_length);
    for (size_t at = 0; at < text_length;) {
        const char c = begin[at];
        if (c == '-' && starts_with(begin + at, text_length - at, kBeginMarker, sizeof kBeginMarker - 1)) {
            at += sizeof kBeginMarker - 1;
        } else if (c == '-' && starts_with(begin + at, text_length - at, kEndMarker, sizeof kEndMarker - 1)) {
            at += sizeof kEndMarker - 1;
        } else {
            if (c != '\n' && c != '\r' && c != ' ')
                body.push_back(c);
            ++at;
        }
    }
    std::vector<unsigned char> der;
    if (!base64_decode(body, der) || der.empty())
        return false;
    buffer.swap(der);
    return true;
}

} // namespace keyhold
