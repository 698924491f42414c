// Bytes of key material: wiped when they go, never copied by accident.
#pragma once

#include <openssl/crypto.h>

#include <vector>

namespace keyhold {

struct secret_bytes {
    std::vector<unsigned char> bytes;
    secret_bytes() = default;
    secret_bytes(const secret_bytes&) = delete;
    secret_bytes& operator=(const secret_bytes&) = delete;
    // A moved-from vector has no guaranteed content, so it is cleared explicitly.
    secret_bytes(secret_bytes&& other) noexcept : bytes(std::move(other.bytes)) { other.bytes.clear(); }
    secret_bytes& operator=(secret_bytes&& other) noexcept
    {
        if (this != &other) {
            // Without this the old buffer could be freed with its key bytes intact.
            wipe();
            bytes = std::move(other.bytes);
            other.bytes.clear();
        }
        return *this;
    }
    ~secret_bytes() { wipe(); }
    void wipe()
    {
        // Cleansing must precede clear, which sets the size to 0; OPENSSL_cleanse is not optimised
        // away as a plain memset can be.
        if (!bytes.empty())
            OPENSSL_cleanse(bytes.data(), bytes.size());
        bytes.clear();
    }
};

} // namespace keyhold
