// The message digest of the Windows crypto provider (CALG_MD5, RFC 1321),
// over Qt's implementation.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

std::array<uint8_t, 16> md5Digest(std::string_view bytes);
