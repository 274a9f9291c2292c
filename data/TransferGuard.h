// Which commands end a node's running file transfer: the node closes its
// files on them. Their senders check FlashAPI::TransfersPending first.
#pragma once

#include <memory>

#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"

namespace tavorin {

// Closes or formats the node's flash files, stops its logging to them or
// stores or restores its configuration.
inline bool EndsTransfers(const TavorinCommands& command)
{
    const std::shared_ptr<TavorinCommand> inner = command.GetCommand();
    return std::dynamic_pointer_cast<LoggingStopRequest>(inner) || std::dynamic_pointer_cast<LoggingCloseRequest>(inner) ||
           std::dynamic_pointer_cast<FlashFormatRequest>(inner) || std::dynamic_pointer_cast<FlashCloseRequest>(inner) ||
           std::dynamic_pointer_cast<ServiceStoreConfigRequest>(inner) ||
           std::dynamic_pointer_cast<ServiceRestoreConfigRequest>(inner);
}

// Writes (or resets) the node's configuration; a request only reads it.
inline bool EndsTransfers(const TavorinConfig& configuration)
{
    return configuration.GetIsDefault() || !configuration.GetIsRequest();
}

}  // namespace tavorin
