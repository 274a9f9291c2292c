// Node-data answers taken through the library interface from the
// process-wide registries of links, conversions, loss filling and replays:
// the library's default LogColumns node source.
#pragma once

#include "dll/LogColumns.h"

namespace tavorin {

// Answers from the sample transformer serving a name (a live link first,
// then a file conversion, then a replay). An empty name gets nothing back
// at once, without any registry being asked.
LogColumnsNodeSource RegistryNodeSource();

}  // namespace tavorin
