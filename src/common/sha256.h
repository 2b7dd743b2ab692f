#pragma once
// SHA-256 of a sequence of bytes, as the manifest of a kept set of tables
// records it: 64 lower-case hexadecimal digits.

#include <string>
#include <string_view>

namespace tvi {

std::string sha256Hex(std::string_view bytes);

}  // namespace tvi
