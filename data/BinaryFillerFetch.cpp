// Fetching the missing frames from the nodes' flash. Least form until the
// flash request exchange exists: nothing is fetched.
#include "data/BinaryFiller.h"

namespace tavorin {

bool BinaryFiller::RequestData() { return false; }

}  // namespace tavorin
