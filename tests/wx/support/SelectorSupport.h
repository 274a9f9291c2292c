// Selectors of the GUI tests, from plain numbers.
#pragma once

#include <cstdint>

#include "wx/tracking/GraphSpec.h"

namespace tavorin::test {

inline GraphSpec Selector(std::uint32_t type, std::uint32_t index, std::uint32_t subIndex = 0,
                          std::uint32_t group = 0, std::uint32_t function = 0)
{
    return GraphSpec(static_cast<ValueType>(type), index, subIndex, static_cast<GroupFunction>(group),
                     static_cast<ValueFunction>(function));
}

}  // namespace tavorin::test
