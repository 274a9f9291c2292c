/*
 * Sorts received configurations, commands and service responses into the transformer's tables and
 * then hands them to its node validator. A batch is taken apart with configurations before
 * commands, and validation of the node is started at the end. Received records reach the tables
 * before the validator, so the validator runs against updated tables. Outgoing configurations
 * change no table here; they make the validator drop what it holds for the kinds being written.
 */
#include "data/TransformListener.h"

#include "data/NodeValidator.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/config/RadioConfig.h"

namespace tavorin {
namespace {

constexpr unsigned kKinds = 23;
constexpr unsigned kFlashGroup = 2;
constexpr unsigned kLoggingGroup = 3;
constexpr unsigned char kVersionType = 3;
constexpr unsigned char kSerialType = 2;
// The nodes' slot count follows the gateway's: their radio records are
// fetched again after the gateway had time to pass the change on.
constexpr unsigned long kRadioRecheckDelayMs = 3000;

// A hardwareID of 0 is never taken for a gateway, whatever IsGateway would answer.
bool isGateway(const DeviceInfo& info) { return info.hardwareID != 0 && info.IsGateway(true); }

// Null when the envelope holds another command class or none, so callers test the result before
// using it.
template <class Command>
std::shared_ptr<Command> commandOf(const TavorinCommands& envelope)
{
    return std::dynamic_pointer_cast<Command>(envelope.GetCommand());
}

}  // namespace

TransformListener::TransformListener(TransformSample& transformer) : transformer(transformer) {}

void TransformListener::Received(const std::wstring& /*source*/, unsigned addrID,
                                 const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                                 const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                                 const std::shared_ptr<std::vector<Sample>>& /*samples*/) const
{
    if (configurations) {
        for (const TavorinConfig& configuration : *configurations) {
            ReceivedConfig(addrID, std::make_shared<TavorinConfig>(configuration));
        }
    }
    if (commands) {
        for (const TavorinCommands& envelope : *commands) {
            ReceivedCommand(addrID, std::make_shared<TavorinCommands>(envelope));
        }
    }
    // Runs even when both lists are null, so a reception that brings only samples also starts
    // validation of its node.
    transformer.getNodeValidator()->startValidating(addrID);
}

void TransformListener::ReceivedConfig(unsigned addrID, const std::shared_ptr<TavorinConfig>& configuration) const
{
    if (!configuration) {
        return;
    }
    VerifyConfig(configuration);
    const auto& validator = transformer.getNodeValidator();
    if (isGateway(transformer.getDeviceInfo(addrID)) && configuration->HasConfig(CONFIG_RADIO)) {
        // The last configuration has to be read before updateConfig merges the new one, or both
        // slot counts would come from the same record. A change from 4 to 8 slots reaches the
        // loop; the gateway's first radio record has nothing to compare with and does not.
        const TavorinConfig last = transformer.getLastConfig(addrID);
        if (last.HasConfig(CONFIG_RADIO) &&
            last.GetRadioConfig().nSlots != configuration->GetRadioConfig().nSlots) {
            for (const unsigned node : transformer.getAvailableAddrIDs()) {
                if (!isGateway(transformer.getDeviceInfo(node))) {
                    validator->clearSensorConfig(node, CONFIG_RADIO, kRadioRecheckDelayMs);
                }
            }
        }
    }
    transformer.updateConfig(addrID, configuration);
    transformer.clearCachedInfo(addrID);
    validator->ReceivedConfig(addrID, configuration);
}

void TransformListener::ReceivedCommand(unsigned addrID, const std::shared_ptr<TavorinCommands>& commands) const
{
    if (!commands) {
        return;
    }
    VerifyCommand(commands);
    // Requests and empty envelopes stop here: they change no table and are not passed to the
    // validator.
    if (!commands->GetIsResponse() || !commands->GetCommand()) {
        return;
    }
    const unsigned group = commands->GetGroup();
    const unsigned type = commands->GetType();
    if (group == kFlashGroup && type == FlashFormat) {
        const auto formatted = commandOf<FlashFormatResponse>(*commands);
        // A format that the node reports as failed leaves the known flash items in place.
        if (formatted && formatted->result) {
            transformer.clearFlashItems(addrID);
        }
    } else if (group == kFlashGroup && type == FlashListEx) {
        if (const auto listing = commandOf<FlashListExResponse>(*commands)) {
            transformer.addFlashItems(addrID, *listing);
        }
    } else if (group == kLoggingGroup && (type == LoggingStart || type == LoggingStop)) {
        transformer.setLogging(addrID, type == LoggingStart);
    } else if (group == kLoggingGroup && type == LoggingState) {
        if (const auto state = commandOf<LoggingStateResponse>(*commands)) {
            transformer.setLogging(addrID, state->loggingActive);
        }
    }
    transformer.getNodeValidator()->ReceivedCommand(addrID, commands);
}

void TransformListener::SendConfig(const std::wstring& /*source*/, unsigned addrID,
                                   const std::shared_ptr<TavorinConfig>& configuration) const
{
    VerifyConfig(configuration);
    if (!configuration) {
        return;
    }
    const auto& validator = transformer.getNodeValidator();
    // One configuration may carry several kinds, so each is looked up in turn. Those present are
    // cleared with a delay of 0, unlike the 3000 ms used after a gateway's slot change.
    for (unsigned value = 0; value < kKinds; ++value) {
        const auto kind = static_cast<ConfigType>(value);
        if (!configuration->GetConfig(kind)) {
            continue;
        }
        validator->clearSensorConfig(addrID, kind, 0);
        // A node's radio change also changes its global sampling.
        if (kind == CONFIG_RADIO && !transformer.getDeviceInfo(addrID).IsGateway(true)) {
            validator->clearSensorConfig(addrID, CONFIG_GLOBAL_SAMPLING, 0);
        }
    }
}

void TransformListener::SendCommand(const std::wstring& /*source*/, unsigned /*addrID*/,
                                    const std::shared_ptr<TavorinCommands>& commands) const
{
    VerifyCommand(commands);
}

void TransformListener::ReceivedServiceResponse(const std::wstring& /*source*/, unsigned addrID,
                                                const std::shared_ptr<ServiceResponse>& response) const
{
    if (!response) {
        return;
    }
    // Both the type number and the class must match before a table is written; a response that
    // fails either test still reaches the validator below.
    if (response->GetGroup() == SERVICE_DEVICE && response->GetType() == kVersionType) {
        if (const auto version = std::dynamic_pointer_cast<ServiceResponseGetVersion>(response)) {
            transformer.setServiceInfo(addrID, *version);
        }
    } else if (response->GetGroup() == SERVICE_DEVICE && response->GetType() == kSerialType) {
        if (const auto serial = std::dynamic_pointer_cast<ServiceResponseGetSerialNr>(response)) {
            transformer.setSerialInfo(addrID, *serial);
        }
    }
    // The null configuration merges nothing, but it creates the node's entry if there is none and
    // derives its channel map, sensor choice and battery history length anew.
    transformer.updateConfig(addrID, nullptr);
    transformer.getNodeValidator()->ReceivedServiceResponse(addrID, response);
}

// SendConfig calls this before its own null check, so a body added here has to accept a null
// pointer.
void TransformListener::VerifyConfig(const std::shared_ptr<TavorinConfig>& /*configuration*/) const {}

void TransformListener::VerifyCommand(const std::shared_ptr<TavorinCommands>& /*commands*/) const {}

}  // namespace tavorin
