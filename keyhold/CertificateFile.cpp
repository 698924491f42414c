#include "keyhold/CertificateFile.h"

#include "keyhold/Base64.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace keyhold {

namespace {

constexpr char kBeginMarker[] = "-----BEGIN CERTIFICATE-----";
constexpr char kEndMarker[] = "-----END CERTIFICATE-----";

// The text without every occurrence of part, in one pass.
std::string without_all(const std::string& text, const std::string& part)
{
    std::string kept;
    kept.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, from)) {
        kept.append(text, from, at - from);
        from = at + part.size();
    }
    kept.append(text, from, std::string::npos);
    return kept;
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
    std::string text(begin, text_length);
    if (text.find("BEGIN CERTIFICATE") == std::string::npos)
        return true;
    // The markers go first, then line ends and blanks: a marker split by a
    // line end is not one. Each step is one pass over the text.
    text = without_all(without_all(text, kBeginMarker), kEndMarker);
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return c == '\n' || c == '\r' || c == ' '; }),
               text.end());
    std::vector<unsigned char> der;
    if (!base64_decode(text, der) || der.empty())
        return false;
    buffer.swap(der);
    return true;
}

} // namespace keyhold
