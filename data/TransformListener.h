// Feeds the items a source receives into its transformer's node tables.
#pragma once

#include "dll/StreamListener.h"

namespace tavorin {

// The least form until the listener's handling exists: it reacts to nothing.
class TransformListener : public StreamListener {};

}  // namespace tavorin
