// libFuzzer entry point for Keyhold's PFX reader: a PKCS#12 file as
// pkcs12_file_parse reads it, opened with a password ("fuzz", as the seeds'
// is) and with none, into the library's entry list. Any bytes must never
// crash, hang or leak.

#include "keyhold/Pkcs12List.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> raw(data, data + size);
    for (const char* password : {"fuzz", ""}) {
        if (keyhold::parse_pkcs12_bytes(raw, password) == keyhold::pkcs12_parse_result::ok) {
            for (const keyhold::pkcs12_entry& entry : keyhold::pkcs12_list())
                keyhold::cut_utf8(entry.subject_name, 16);
        }
    }
    keyhold::pkcs12_list().clear();
    return 0;
}
