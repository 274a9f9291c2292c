// Finding, or creating in order, one entry of a data-acquisition channel's
// settings list; used by the C interface's channel update and the GUI's sensor dialogs.
#pragma once

#include <memory>
#include <vector>

#include "data/config/VyraDAQSettings.h"

namespace tavorin {

// The entry of `descrID` in a list kept in ascending ID order; a missing one
// is created with its defaults and inserted in order. An empty list gives an
// empty pointer and stays empty.
std::shared_ptr<VyraDAQChannelConfig> GetVyraChannelConfigPtr(std::vector<std::shared_ptr<VyraDAQChannelConfig>>& list,
                                                              VyraDAQDescriptorID descrID);

}  // namespace tavorin
