// Base64 of the standard alphabet with '=' padding and no line breaks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace keyhold {

std::string base64_encode(const unsigned char* data, size_t length);

// Room an encoding of length bytes needs with its terminating zero byte.
size_t base64_room(size_t length);

// Strict decoding: only the alphabet, at most two '=' and nothing after
// them. False on any other character.
bool base64_decode(const std::string& text, std::vector<unsigned char>& out);

} // namespace keyhold
