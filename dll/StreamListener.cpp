#include "dll/StreamListener.h"

namespace tavorin {

// Defined here so that the interface's type information lives in the library.
StreamListener::~StreamListener() = default;

}  // namespace tavorin
