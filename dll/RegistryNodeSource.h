// Node-data answers taken from the process-wide registries of links,
// conversions and replays, for the library interface to install with
// LogColumns::SetNodeSource.
#pragma once

#include "dll/LogColumns.h"

namespace tavorin {

// Answers from the sample transformer serving a name (a live link first,
// then a file conversion, then a replay). An empty name gets nothing back
// at once, without any registry being asked: replays ask with it from inside
// their own tick.
LogColumnsNodeSource RegistryNodeSource();

}  // namespace tavorin
