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

// A buffer that holds "BEGIN CERTIFICATE" is PEM: the body of its first
// certificate block, between "-----BEGIN CERTIFICATE-----" and the next
// "-----END CERTIFICATE-----", is Base64-decoded into the buffer (line ends
// and blanks in it skipped). Text outside the block is ignored: a description
// before it (as "openssl x509 -text" or a PKCS#12 dump write), other blocks,
// the rest of a chain. Any other buffer is DER and stays as it is. False for
// a PEM text without such a block or whose block does not decode to at least
// one byte (the buffer is then unchanged).
bool pem_to_der(std::vector<unsigned char>& buffer);

} // namespace keyhold
