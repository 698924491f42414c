// Base64 of the standard alphabet with '=' padding and no line breaks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace keyhold {

std::string base64_encode(const unsigned char* data, size_t length);

// Room an encoding of length bytes needs with its terminating zero byte.
size_t base64_room(size_t length);

// Whether line ends and blanks between the digits are skipped (the body of a
// PEM block) or refused.
enum class Base64Blanks { Refuse, Skip };

// Strict decoding: only the alphabet, at most two '=' and nothing after
// them. False on any other character.
bool base64_decode(std::string_view text, std::vector<unsigned char>& out,
                   Base64Blanks blanks = Base64Blanks::Refuse);

} // namespace keyhold
