// The sampling channels a node configuration describes and the smallest
// sampling modulo among the quantities it transmits.
#include <functional>

#include "data/TavorinConfig.h"
#include "data/TavorinConfigData.h"
#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/SamplerConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/VyraDAQAutoRail.h"
#include "data/config/VyraDAQSettings.h"
#include "data/config/VyraDAQUserGPIO.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

// Sensor ID of the single-axis descriptors whose settings are searched for GPIO and wakeup
// entries.
constexpr std::uint8_t kDataAcquisitionSensor = 2;
constexpr std::uint8_t kMonitoringSensor = 10;
constexpr std::uint8_t kMonitoringWordSize = 16;
constexpr std::uint8_t kMonitoringOn = 1;
// A monitoringChannel with this value names no channel, so it is ruled out before it could become
// a key of the map.
constexpr std::uint8_t kNoMonitoringChannel = 255;

// Collects the lowest modulo: 0 until a value is offered.
class LowestModulo {
public:
    // Binds to the caller's variable instead of keeping a copy, so each accepted offer is visible
    // there at once and the caller may also write the variable between offers.
    explicit LowestModulo(unsigned& value) : value_(value) {}
    void Offer(unsigned modulo)
    {
        // 0 stands for nothing offered yet and must be tested first, since no unsigned value is
        // below it. Offers of 8, 4 and 16 starting from 0 leave 8, then 4, then still 4.
        if (value_ == 0 || modulo < value_) {
            value_ = modulo;
        }
    }

private:
    unsigned& value_;
};

// Calls `visit` for each configuration descriptor of the kind's record.
void forEachConfiguration(const TavorinConfig& source, ConfigType kind,
                          const std::function<void(const AxisConfig&)>& visit)
{
    // Guards the fetch below: the record is asked for only when it holds at least one
    // configuration descriptor.
    if (!source.HasConfig(kind, -1, AXIS_CONFIGURATION)) {
        return;
    }
    for (const auto& descriptor : source.GetGenericSensorConfig(kind).descriptors) {
        // The chain may hold null entries and descriptors of other types; both are passed over. A
        // visitor that returns early skips just its own descriptor, not the rest of the chain.
        if (descriptor && descriptor->GetDescriptorType() == AXIS_CONFIGURATION) {
            visit(*descriptor);
        }
    }
}

}  // namespace

// Adds one channel to the cached map, joining it with what already has the same number. The map is
// mutable, which is why a const method can fill it. Joining is not idempotent: adding the same
// entry twice leaves the mask as it was but doubles nValues and the factors, so the map has to be
// cleared before a new pass.
void TavorinConfigData::MergeChannelMap(const std::pair<unsigned, Channel>& entry) const
{
    const auto found = channelMap.find(entry.first);
    if (found == channelMap.end()) {
        channelMap.emplace(entry);
        return;
    }
    Channel& held = found->second;
    const Channel& added = entry.second;
    // Differing settings are only logged. The join goes ahead and the entry that came first keeps
    // its type, sensor and word size.
    if (held.configType != added.configType || held.dataType != added.dataType ||
        held.sensorID != added.sensorID || held.wordSize != added.wordSize) {
        TAVORIN_LOG(-1, L"Merging Channels with different settings!");
    }
    // Masks are united while value counts add up: masks 1 and 2 with one value each become mask 3
    // with two values. The cast narrows the int that the bitwise operation yields.
    held.instanceMask = static_cast<std::uint8_t>(held.instanceMask | added.instanceMask);
    held.nValues += added.nValues;
    // Factors are appended, so their order follows the order in which UpdateChannelMapAndModulo
    // visits the records. Reordering its blocks would reorder the factors of a shared channel.
    held.conversionFactors.insert(held.conversionFactors.end(), added.conversionFactors.begin(),
                                  added.conversionFactors.end());
}

// Rebuilds both cached values from scratch in one pass over the records. A channel enters the map
// when its quantity is sampled, even if it is not transmitted; a modulo counts only when the
// quantity is also transmitted and the node as a whole transmits. The pointer is dereferenced
// unchecked, so source must not be null.
void TavorinConfigData::UpdateChannelMapAndModulo(const TavorinConfig* source) const
{
    channelMap.clear();
    lowestModulo = 0;
    // Works directly on the member, so the blocks below that assign lowestModulo themselves stay
    // consistent with later offers.
    LowestModulo lowest(lowestModulo);
    const TavorinConfig& config = *source;
    const auto has = [&config](ConfigType kind) { return config.HasConfig(kind, -1, AXIS_CONFIGURATION); };

    // The presence test comes first so that the global record is read only if there is one.
    // Without it, or with either flag off, no sampling modulo is offered, yet the channels are
    // still collected.
    const bool transmitting = has(CONFIG_GLOBAL_SAMPLING) && config.GetGlobalSamplingConfig().globalEnable &&
                              config.GetGlobalSamplingConfig().transmitEnable;

    // The fixed motion records lie in the stream by their own layout: no
    // channel, only their modulo.
    const auto offerSampling = [&](const SamplingConfig& record) {
        if (transmitting && record.enableSampling && record.enableTransmit) {
            lowest.Offer(record.mod);
        }
    };
    if (has(CONFIG_ACCEL)) {
        offerSampling(config.GetAccelConfig());
    }
    if (has(CONFIG_COMPASS)) {
        offerSampling(config.GetCompassConfig());
    }
    if (has(CONFIG_GYRO)) {
        offerSampling(config.GetGyroConfig());
    }
    if (has(CONFIG_ADC)) {
        offerSampling(config.GetADCConfig());
    }

    if (has(CONFIG_ADC2)) {
        const ADC2Config& adc = config.GetADC2Config();
        // One record can describe several channels, so its own map is merged entry by entry; the
        // moduli come from the sampling groups instead, each with its own enable flags.
        for (const auto& entry : adc.GetChannelMap()) {
            MergeChannelMap(entry);
        }
        for (const auto& group : adc.groups) {
            if (transmitting && group.enableSampling && group.enableTransmit) {
                lowest.Offer(group.mod);
            }
        }
    }

    if (has(CONFIG_ACCEL_EXT)) {
        const AccelConfigExt& accel = config.GetAccelConfigExt();
        if (accel.enableSampling) {
            MergeChannelMap(accel.GetChannel());
            if (transmitting && accel.enableTransmit) {
                lowest.Offer(accel.mod);
            }
        }
    }

    for (const ConfigType kind : {CONFIG_SINGLE_AXIS, CONFIG_DUAL_AXIS, CONFIG_TRIPLE_AXIS, CONFIG_QUAD_AXIS}) {
        forEachConfiguration(config, kind, [&](const AxisConfig& descriptor) {
            // The pointer form of the cast yields null for a configuration descriptor without a
            // sampling block, which is then skipped.
            const auto* sampler = dynamic_cast<const SamplerConfig*>(&descriptor);
            if (sampler == nullptr || !sampler->enableSampling) {
                return;
            }
            // Sensors of different kinds may name the same channel number; they are joined here in
            // the order of the kind list.
            MergeChannelMap(sampler->GetChannel());
            if (transmitting && sampler->enableTransmit) {
                lowest.Offer(sampler->mod);
            }
        });
    }

    // The data-acquisition channels of sensor 2 add their GPIO inputs and
    // monitoring channels.
    forEachConfiguration(config, CONFIG_SINGLE_AXIS, [&](const AxisConfig& descriptor) {
        const auto* single = dynamic_cast<const SingleAxisConfig*>(&descriptor);
        if (single == nullptr || single->GetSensorID() != kDataAcquisitionSensor) {
            return;
        }
        // Settings that are absent or of another type both give null here, so one test covers the
        // two cases.
        const auto* settings = dynamic_cast<const VyraDAQSettings*>(single->specificSensorSettings.get());
        if (settings == nullptr) {
            return;
        }
        for (const auto& entry : settings->descriptors) {
            if (!entry) {
                continue;
            }
            if (entry->GetDescrID() == VyraDAQDescriptorID::UserGPIO) {
                // The descriptor ID decides the type. The reference form of the cast throws
                // std::bad_cast if the two disagree, so an entry with this ID must be of this
                // class.
                const auto& gpio = dynamic_cast<const VyraDAQChannelConfigUserGPIO&>(*entry);
                if (!gpio.enableUserGPIO || !gpio.analogIn.enableSampling) {
                    continue;
                }
                // Taken as a copy, because the mask may be replaced below without touching the
                // configuration record.
                auto channel = gpio.analogIn.GetChannel();
                if (channel.second.instanceMask != single->instanceMask) {
                    TAVORIN_LOG(-3, L"VyraDAQ GPIO has wrong instanceMask: " << unsigned{channel.second.instanceMask}
                                                                             << L"!=" << unsigned{single->instanceMask});
                    // The mask of the enclosing single-axis descriptor wins, so that the GPIO
                    // values are assigned to the same instances as the sensor they belong to.
                    channel.second.instanceMask = single->instanceMask;
                }
                MergeChannelMap(channel);
                if (transmitting && gpio.analogIn.enableTransmit) {
                    lowest.Offer(gpio.analogIn.mod);
                }
            } else if (entry->GetDescrID() == VyraDAQDescriptorID::WakeupSource) {
                const auto& wakeup = dynamic_cast<const VyraDAQChannelConfigWakeupSource&>(*entry);
                // Both conditions are needed: monitoring switched on and a real channel number.
                // This branch adds a channel but offers no modulo.
                if (wakeup.monitoringMode != kMonitoringOn || wakeup.monitoringChannel == kNoMonitoringChannel) {
                    continue;
                }
                // The wakeup entry supplies just the channel number, so the rest is put together
                // here: one 16-bit value under the monitoring sensor's ID, with the mask of the
                // enclosing descriptor.
                Channel channel(kMonitoringWordSize, 1, CONFIG_SINGLE_AXIS, single->instanceMask, kMonitoringSensor, 0);
                // One factor for the one value; 1.0 leaves the reading unscaled.
                channel.conversionFactors = {1.0};
                MergeChannelMap({wakeup.monitoringChannel, channel});
            }
        }
    });

    // The GNSS and time-of-flight settings carry their own sampling block.
    forEachConfiguration(config, CONFIG_OTHER_AXIS, [&](const AxisConfig& descriptor) {
        const auto* other = dynamic_cast<const OtherAxisConfig*>(&descriptor);
        // Here the sampling block is looked for in the sensor's specific settings, not in the
        // descriptor itself as for the axis kinds above.
        const auto* sampler =
            other == nullptr ? nullptr : dynamic_cast<const SamplerConfig*>(other->specificSensorSettings.get());
        if (sampler == nullptr || !sampler->enableSampling) {
            return;
        }
        MergeChannelMap(sampler->GetChannel());
        if (transmitting && sampler->enableTransmit) {
            lowest.Offer(sampler->mod);
        }
    });

    if (has(CONFIG_IMA)) {
        const IMAConfig& ima = config.GetIMAConfig();
        // Version 0 adds no channel, but its messages still count for the modulo below.
        if (ima.enableSampling && ima.imaVersion > 0) {
            MergeChannelMap(ima.GetChannel());
        }
        if (transmitting && ima.enableSampling && ima.enableTransmit) {
            // One message carries valuesPerMessage values taken interval
            // periods apart.
            const unsigned product = unsigned{ima.valuesPerMessage} * unsigned{ima.interval} *
                                     unsigned{config.GetGlobalSamplingConfig().freq};
            // The subtraction wraps on purpose. With lowestModulo 0 it gives the largest unsigned
            // value, so the product is taken; otherwise the test means product < lowestModulo.
            // With 4 values, interval 2 and freq 100 the product is 800, which replaces 1000 but
            // not 800 or 500.
            if (lowestModulo - 1 >= product) {
                lowestModulo = product;
            }
        }
    }

    if (has(CONFIG_RTC)) {
        const RTCConfig& rtc = config.GetRTCConfig();
        // An external trigger is enough for a channel, while the modulo below requires periodic
        // sampling as well.
        if (rtc.enableSampling || rtc.externalTrigger) {
            if (rtc.rtcVersion > 0) {
                MergeChannelMap(rtc.GetChannel());
            }
            if (transmitting && rtc.enableSampling && rtc.enableTransmit) {
                lowest.Offer(rtc.mod);
            }
        }
    }

    if (has(CONFIG_STATUS)) {
        const StatusConfig& status = config.GetStatusConfig();
        // One enabled reading is enough to add the status channel.
        if (status.enableBattery || status.enablePowerInput || status.enableTemperature ||
            status.enablePowerConsumption) {
            MergeChannelMap(status.GetChannel());
        }
        // Status readings come every interval seconds, whether or not the
        // node transmits samples.
        if (lowestModulo == 0 && has(CONFIG_GLOBAL_SAMPLING)) {
            // Used only as a fallback when nothing above gave a modulo, so this block has to stay
            // last. The interval in seconds becomes a count of sampling periods: 60 s at freq 128
            // gives 7680.
            lowestModulo = unsigned{status.interval} * unsigned{config.GetGlobalSamplingConfig().freq};
        }
    }
}

}  // namespace tavorin
