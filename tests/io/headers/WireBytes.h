// Helpers of the wire-header tests: bytes from hex text and checks on the
// captured diagnostic lines.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/Encoding.h"
#include "data/Strings.h"
#include "support/TextShape.h"

namespace tavorin::test {

using Bytes = std::vector<std::uint8_t>;

// "02 00 12" -> {0x02, 0x00, 0x12}.
inline Bytes hex(const std::string& text) { return utils::fromHex(utils::str2wstr(text)); }

}  // namespace tavorin::test
