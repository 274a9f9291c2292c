// The data-acquisition node the C interface's tests talk to: an
// accelerometer and status channel that stream, four analog channels of
// sensor 2 and a power-management descriptor with two bipolar supplies.
#pragma once

#include <memory>
#include <vector>

#include "data/TavorinConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin::test {

inline std::shared_ptr<VyraDAQChannelConfigInputStage> inputStage(bool selectACDC, std::uint8_t frontEnd)
{
    auto entry = std::make_shared<VyraDAQChannelConfigInputStage>();
    entry->selectACDC = selectACDC;
    entry->activeFrontEndSelect = frontEnd;
    return entry;
}

inline std::shared_ptr<VyraDAQChannelConfigHardwareGain> hardwareGain(std::uint16_t gain)
{
    auto entry = std::make_shared<VyraDAQChannelConfigHardwareGain>();
    entry->gain = gain;
    return entry;
}

inline std::shared_ptr<VyraDAQChannelConfigCurrentSource> currentSource(bool on, float current)
{
    auto entry = std::make_shared<VyraDAQChannelConfigCurrentSource>();
    entry->enableCurrentSource = on;
    entry->current = current;
    return entry;
}

inline std::shared_ptr<PowerManagementConfigBiPolar> bipolar(std::uint8_t instance, float voltage)
{
    auto entry = std::make_shared<PowerManagementConfigBiPolar>();
    entry->instance = instance;
    entry->enableSupply = true;
    entry->posOutputVoltage = voltage;
    entry->negOutputVoltage = -voltage;
    return entry;
}

// Channel 1: input stage and gain; 2: also a current source that is off;
// 3: the high-voltage front end and a bias; 4: an input stage and a current
// source that is on, and no gain.
inline std::shared_ptr<GenericSensorConfig> analogChannels()
{
    const std::vector<std::vector<std::shared_ptr<VyraDAQChannelConfig>>> lists{
        {inputStage(false, 2), hardwareGain(1)},
        {inputStage(false, 2), hardwareGain(1), currentSource(false, 0)},
        {inputStage(false, 1), std::make_shared<VyraDAQChannelConfigSEHVFrontEnd>(), hardwareGain(2),
         std::make_shared<VyraDAQChannelConfigHardwareBias>()},
        {inputStage(true, 3), currentSource(true, 2.5f)},
    };
    auto record = std::make_shared<GenericSensorConfig>(CONFIG_SINGLE_AXIS);
    for (std::size_t k = 0; k < lists.size(); ++k) {
        auto channel = std::make_shared<SingleAxisConfig>(2, 1, 0);
        channel->instanceMask = static_cast<std::uint8_t>(1u << k);
        channel->samplingChannel = 255;
        channel->enableSampling = false;
        auto settings = std::make_shared<VyraDAQSettings>();
        settings->descriptors = lists[k];
        channel->specificSensorSettings = settings;
        record->descriptors.push_back(channel);
    }
    return record;
}

inline std::shared_ptr<GenericSensorConfig> powerManagement()
{
    auto supplies = std::make_shared<PowerManagementSettings>();
    auto unipolar = std::make_shared<PowerManagementConfigUniPolar>();
    unipolar->outputVoltage = 24.0f;
    supplies->configs = {bipolar(0, 1.0f), bipolar(1, 2.0f), unipolar};
    auto descriptor = std::make_shared<OtherAxisConfig>(0, 1, 0);
    descriptor->specificSensorSettings = supplies;
    auto record = std::make_shared<GenericSensorConfig>(CONFIG_OTHER_AXIS);
    record->descriptors.push_back(descriptor);
    return record;
}

// Radio and sampling, the accelerometer on channel 2, status on channel 3,
// the analog channels and, unless left out, the power management.
inline TavorinConfig DataAcquisitionNode(bool withPowerManagement = true)
{
    TavorinConfig config = *accelerometerConfig();
    auto status = std::make_shared<StatusConfig>();
    status->interval = 1;
    config.AddConfig(status);
    config.AddConfig(analogChannels());
    if (withPowerManagement) {
        config.AddConfig(powerManagement());
    }
    return config;
}

}  // namespace tavorin::test
