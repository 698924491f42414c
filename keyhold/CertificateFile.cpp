#include "keyhold/CertificateFile.h"

#include "keyhold/Base64.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace keyhold {

namespace {

constexpr std::string_view kBeginMarker = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEndMarker = "-----END CERTIFICATE-----";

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
    const std::string_view text(reinterpret_cast<const char*>(buffer.data()),
                                strnlen(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
    if (text.find("BEGIN CERTIFICATE") == std::string_view::npos)
        return true;
    // The first certificate block, from its BEGIN line to its END line (a
    // marker split by a line end is not one). Whatever stands outside it, a
    // description before it, other blocks or more certificates of a chain
    // after it, is not part of it.
    const size_t begin = text.find(kBeginMarker);
    if (begin == std::string_view::npos)
        return false;
    const size_t body = begin + kBeginMarker.size();
    const size_t end = text.find(kEndMarker, body);
    if (end == std::string_view::npos)
        return false;
    std::vector<unsigned char> der;
    if (!base64_decode(text.substr(body, end - body), der, Base64Blanks::Skip) || der.empty())
        return false;
    buffer.swap(der);
    return true;
}

} // namespace keyhold
