// Reading certificate and PFX files, and PEM text to DER.
#pragma once

#include <cstddef>
#include <vector>

namespace keyhold {

// Certificate and PFX files are small; a larger file, or as many bytes handed
// over in memory, is refused rather than read and decoded.
constexpr size_t kMaxCertificateFileSize = 16 * 1024 * 1024;

// The whole file; false when there is no name or it cannot be read.
bool read_whole_file(const char* file_name, std::vector<unsigned char>& content);

// A buffer that holds "BEGIN CERTIFICATE" is PEM: its markers, line ends and
// blanks are removed and the rest Base64-decoded into the buffer. Any other
// buffer is DER and stays as it is. False for a PEM text that does not decode
// to at least one byte (the buffer is then unchanged).
bool pem_to_der(std::vector<unsigned char>& buffer);

} // namespace keyhold
