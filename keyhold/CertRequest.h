// PKCS#10 certificate requests for a provider's key, and the X.500 name
// texts they are made from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct X509_name_st X509_NAME;

namespace keyhold {

// Parses "CN=Name, O=Org" (RDNs separated by ',' or ';', values optionally
// in double quotes, attribute names as short names or dotted OIDs with or
// without "OID.") into a name whose RDNs are in the reverse order of the
// text. Bytes are taken as Latin-1 characters. Null when the text is not a
// name.
X509_NAME* parse_x500_subject(const std::string& text);

// Builds the request and writes its Base64 text: the statuses of
// helper_gen_csr.
int32_t generate_csr(const char* pin, const char* container, uint32_t key_spec, const char* provider,
                     const char* subject, char* output, uint32_t* length);

constexpr size_t kMaxSubjectLength = 255;
constexpr size_t kMaxContainerLength = 259;

} // namespace keyhold
