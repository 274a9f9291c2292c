// The C interface's update of one data-acquisition channel and the node's
// bipolar supplies.
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "data/TavorinConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/VyraDAQAutoRail.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "data/config/VyraDAQMetadata.h"
#include "data/config/VyraDAQUserGPIO.h"
#include "dll/TavorinAPI.h"
#include "dll/TavorinC.h"
#include "dll/TavorinListener.h"
#include "dll/VyraChannelEdit.h"

namespace tavorin {
namespace {

// The instance check and the descriptor fetch both use this number, so they have to stay on the
// same sensor.
constexpr unsigned kDataAcquisitionSensor = 2;
constexpr unsigned kPowerManagementSensor = 0;

// Returns the base class pointer for each Entry, so that the instantiations share one function
// type and fit into one table.
template <class Entry>
std::shared_ptr<VyraDAQChannelConfig> makeDefault()
{
    return std::make_shared<Entry>();
}

// Indexed by ID; IDs beyond build the unknown entry.
using DefaultMaker = std::shared_ptr<VyraDAQChannelConfig> (*)();
// The position is the ID, so the order must follow the values of VyraDAQDescriptorID: an entry put
// in the middle would shift the class built for the IDs after it. The unknown entry has to stay
// last, because larger IDs are clamped to the last position.
const DefaultMaker kDefaultEntries[] = {
    &makeDefault<VyraDAQChannelConfigInputStage>,    &makeDefault<VyraDAQChannelConfigSEHVFrontEnd>,
    &makeDefault<VyraDAQChannelConfigDLVFrontEnd>,   &makeDefault<VyraDAQChannelConfigDCAFrontEnd>,
    &makeDefault<VyraDAQChannelConfigHardwareGain>,  &makeDefault<VyraDAQChannelConfigHardwareBias>,
    &makeDefault<VyraDAQChannelConfigCurrentSource>, &makeDefault<VyraDAQChannelConfigUserPower>,
    &makeDefault<VyraDAQChannelConfigTEDS>,          &makeDefault<VyraDAQChannelConfigAutoRail>,
    &makeDefault<VyraDAQChannelConfigWakeupSource>,  &makeDefault<VyraDAQChannelConfigTriggerSource>,
    &makeDefault<VyraDAQChannelConfigLedBehavior>,   &makeDefault<VyraDAQChannelConfigADC>,
    &makeDefault<VyraDAQChannelConfigUserGPIO>,      &makeDefault<VyraDAQChannelConfigUserCalibration>,
    &makeDefault<VyraDAQChannelConfigMetadata>,      &makeDefault<VyraDAQChannelConfigUnknown>,
};

unsigned idOf(VyraDAQDescriptorID descrID) { return static_cast<unsigned>(descrID); }

// The entry of the ID as its own class; an entry of another class under
// that ID would be a fault of the list.
template <class Entry>
std::shared_ptr<Entry> entryOf(std::vector<std::shared_ptr<VyraDAQChannelConfig>>& list, VyraDAQDescriptorID descrID)
{
    // The lookup adds a missing entry to the list, so asking for one can change it. An empty list
    // gives null, which ends in the same exception as an entry of another class.
    auto entry = std::dynamic_pointer_cast<Entry>(GetVyraChannelConfigPtr(list, descrID));
    if (!entry) {
        throw std::runtime_error("channel settings entry " + std::to_string(idOf(descrID)) + " of another kind");
    }
    return entry;
}

// Steps 5 and 6 of the update: the input mode's entries.
void applyInputMode(std::vector<std::shared_ptr<VyraDAQChannelConfig>>& list, std::uint32_t inputMode,
                    std::int32_t coupling, float current)
{
    // Held as shared pointers: a later lookup may insert into the vector and move its elements,
    // but the entries themselves stay where they are.
    const auto inputStage = entryOf<VyraDAQChannelConfigInputStage>(list, VyraDAQDescriptorID::InputStage);
    const auto currentSource = entryOf<VyraDAQChannelConfigCurrentSource>(list, VyraDAQDescriptorID::CurrentSource);
    // Switched off before the mode is looked at, so that leaving mode 2 also ends its current;
    // only that case switches it on again.
    currentSource->enableCurrentSource = false;
    // The lookup sits inside the lambda so that modes 0 and 3 neither create nor change this
    // entry.
    const auto highVoltageInput = [&list](bool enable200InputImp) {
        entryOf<VyraDAQChannelConfigSEHVFrontEnd>(list, VyraDAQDescriptorID::SEHVFrontEnd)->enable200InputImp =
            enable200InputImp;
    };
    // Only the low byte counts: 1 gives true, 256 gives false.
    const bool couplingFlag = (coupling & 0xFF) != 0;
    // Modes 0 and 1 follow the caller's coupling; modes 2, 3 and 4 fix selectACDC themselves and
    // ignore it.
    switch (inputMode) {
    case 0:
        inputStage->selectACDC = couplingFlag;
        inputStage->activeFrontEndSelect = 2;
        break;
    case 1:
        inputStage->selectACDC = couplingFlag;
        inputStage->activeFrontEndSelect = 1;
        highVoltageInput(false);
        break;
    case 2:
        inputStage->selectACDC = true;
        inputStage->activeFrontEndSelect = 1;
        highVoltageInput(false);
        currentSource->enableCurrentSource = true;
        // A given 4 is stored as 0.004. The other modes leave the stored value alone and only
        // switch the source off.
        currentSource->current = current / 1000.0f;
        break;
    case 3:
        inputStage->selectACDC = false;
        inputStage->activeFrontEndSelect = 3;
        break;
    case 4:
        inputStage->selectACDC = false;
        inputStage->activeFrontEndSelect = 1;
        highVoltageInput(true);
        break;
    // An unlisted mode keeps the input stage as it was, but the current source is already off by
    // now.
    default:
        break;
    }
}

// A record of one descriptor in a container that is not a request.
TavorinConfig recordOf(ConfigType kind, std::uint8_t configRevision, const std::shared_ptr<AxisConfig>& descriptor)
{
    auto record = std::make_shared<GenericSensorConfig>(kind);
    // The caller passes the revision of the configuration from which the descriptor was copied.
    record->configRevision = configRevision;
    record->descriptors.push_back(descriptor);
    TavorinConfig container;
    container.SetIsRequest(false);
    container.AddConfig(record);
    return container;
}

}  // namespace

// Walks the list up to the first larger ID, which is also the place to insert. With IDs 0, 4 and 6
// and a wanted 5, the walk stops at 6 and the new entry goes before it, giving 0, 4, 5, 6. The
// list must be ascending and free of null entries: behind a larger ID an existing entry would be
// missed and a second one added.
std::shared_ptr<VyraDAQChannelConfig> GetVyraChannelConfigPtr(std::vector<std::shared_ptr<VyraDAQChannelConfig>>& list,
                                                              VyraDAQDescriptorID descrID)
{
    if (list.empty()) {
        return nullptr;
    }
    const unsigned wanted = idOf(descrID);
    auto at = list.begin();
    for (; at != list.end(); ++at) {
        const unsigned id = idOf((*at)->GetDescrID());
        if (id == wanted) {
            return *at;
        }
        if (id > wanted) {
            break;
        }
    }
    constexpr std::size_t kinds = sizeof kDefaultEntries / sizeof kDefaultEntries[0];
    // The table has 18 makers, so ID 4 builds the hardware gain entry while ID 40 is clamped to
    // 17, the unknown entry.
    auto entry = kDefaultEntries[std::min<std::size_t>(wanted, kinds - 1)]();
    // When no larger ID was found, the position is the end and this appends.
    list.insert(at, entry);
    return entry;
}

}  // namespace tavorin

extern "C" {

// Reads the node's configuration, edits copies of it and sends two records, first the channel and
// then the supplies. The result is true only when both sends succeed. An unusable port text, an
// unlisted channel or unsuitable channel settings give false before anything is sent, but a false
// caused by the supplies can follow a channel record that was already sent. Exceptions are logged
// by Guarded and also give false.
bool updateVyraSettings(const char* port, int32_t node, int32_t channel, int32_t instanceMask,
                        int32_t enableSampling, int32_t gain, float bias, float supplyVoltage0,
                        float supplyVoltage1, float current, int32_t coupling, uint32_t inputMode)
{
    using namespace tavorin;
    return capi::Guarded(L"updateVyraSettings", false, [&]() -> bool {
        std::wstring name;
        if (!capi::PortOf(port, name)) {
            return false;
        }
        const auto id = static_cast<unsigned>(node);
        const TavorinConfig config = GetConfiguration(name, id);
        const auto instances = config.GetInstances(CONFIG_SINGLE_AXIS, kDataAcquisitionSensor, AXIS_CONFIGURATION);
        if (std::find(instances.begin(), instances.end(), static_cast<unsigned>(channel)) == instances.end()) {
            return false;
        }

        // Copies only: the stored configuration changes when the node answers.
        auto descriptor = std::make_shared<SingleAxisConfig>(config.GetSingleAxisConfig(kDataAcquisitionSensor, channel));
        const auto stored = std::dynamic_pointer_cast<VyraDAQSettings>(descriptor->specificSensorSettings);
        if (!stored) {
            return false;
        }
        // Rebuilt from the stored settings' ToString result, so that the edits below go into new
        // entries and not into those the configuration holds.
        auto settings = std::make_shared<VyraDAQSettings>(stored->ToString());
        // Checked here because the lookup creates nothing in an empty list; the first entryOf
        // would throw instead of giving a plain false.
        if (settings->descriptors.empty()) {
            return false;
        }
        applyInputMode(settings->descriptors, inputMode, coupling, current);
        // The gain is cut to its low 16 bits: 65537 becomes 1 and -1 becomes 65535.
        entryOf<VyraDAQChannelConfigHardwareGain>(settings->descriptors, VyraDAQDescriptorID::HardwareGain)->gain =
            static_cast<std::uint16_t>(gain & 0xFFFF);
        entryOf<VyraDAQChannelConfigHardwareBias>(settings->descriptors, VyraDAQDescriptorID::HardwareBias)->bias = bias;
        descriptor->specificSensorSettings = settings;
        descriptor->enableSampling = (enableSampling & 0xFF) != 0;
        // Zero means that the stored mask stays. Otherwise the low byte is taken, so 263 becomes
        // 7.
        if (instanceMask != 0) {
            descriptor->instanceMask = static_cast<std::uint8_t>(instanceMask & 0xFF);
        }
        const bool channelSent = SendConfiguration(
            name,
            recordOf(CONFIG_SINGLE_AXIS, config.GetGenericSensorConfig(CONFIG_SINGLE_AXIS).configRevision, descriptor),
            id);

        // Sent whatever the channel record gave.
        auto power = std::make_shared<OtherAxisConfig>(config.GetOtherAxisConfig(kPowerManagementSensor));
        const auto storedPower = std::dynamic_pointer_cast<PowerManagementSettings>(power->specificSensorSettings);
        // Unlike missing channel settings this throws, which leaves a log line; the channel record
        // has been handed over by then.
        if (!storedPower) {
            throw std::runtime_error("power management settings missing");
        }
        auto supplies = std::make_shared<PowerManagementSettings>(storedPower->ToString());
        for (const auto& entry : supplies->configs) {
            // Instances 0 and 1 belong to the two voltage arguments. Other entries are sent back
            // as they were read.
            if (entry->instance > 1 || entry->GetDescrID() != PowerManagementDescriptorID::BiPolar) {
                continue;
            }
            // The reference cast throws std::bad_cast when an entry with this ID has another
            // class, and Guarded turns that into false.
            auto& bipolar = dynamic_cast<PowerManagementConfigBiPolar&>(*entry);
            const float voltage = entry->instance == 0 ? supplyVoltage0 : supplyVoltage1;
            // One argument sets both rails symmetrically: 5 gives 5 and -5.
            bipolar.posOutputVoltage = voltage;
            bipolar.negOutputVoltage = -voltage;
        }
        power->specificSensorSettings = supplies;
        const bool powerSent = SendConfiguration(
            name, recordOf(CONFIG_OTHER_AXIS, config.GetGenericSensorConfig(CONFIG_OTHER_AXIS).configRevision, power),
            id);
        return channelSent && powerSent;
    });
}

}  // extern "C"
