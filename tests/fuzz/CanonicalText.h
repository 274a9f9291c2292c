// Text forms of descriptor chains and channel lists for comparison. A list
// read from text keeps every entry of an ID and puts a later one in front of
// or behind the earlier ones depending on what stands there, so entries of
// one ID may change places each time a text is read; here they stand
// ordered by their own text, at every level of nesting.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/config/GenericSensorConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/VyraDAQSettings.h"
#include "data/config/VyraDAQUserGPIO.h"

namespace tavorin::fuzz {

SingleAxisConfig Canonical(const SingleAxisConfig& config);

inline std::shared_ptr<VyraDAQChannelConfig> Canonical(const std::shared_ptr<VyraDAQChannelConfig>& entry)
{
    if (const auto* gpio = dynamic_cast<const VyraDAQChannelConfigUserGPIO*>(entry.get())) {
        auto copy = std::make_shared<VyraDAQChannelConfigUserGPIO>(*gpio);
        copy->analogIn = Canonical(gpio->analogIn);
        return copy;
    }
    return entry;
}

inline std::shared_ptr<VyraDAQChannelCapability> Canonical(const std::shared_ptr<VyraDAQChannelCapability>& entry)
{
    return entry;
}

template <class List>
std::shared_ptr<List> Canonical(const List& list)
{
    using Entry = typename decltype(list.descriptors)::value_type;
    std::vector<std::pair<std::wstring, Entry>> keyed;
    for (const auto& entry : list.descriptors) {
        if (entry) {
            Entry canonical = Canonical(entry);
            const unsigned id = static_cast<unsigned>(canonical->GetDescrID());
            keyed.emplace_back(std::to_wstring(1000 + id) + canonical->ToString(), canonical);
        }
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto sorted = std::make_shared<List>();
    for (auto& [key, entry] : keyed) {
        sorted->descriptors.push_back(std::move(entry));
    }
    return sorted;
}

inline SingleAxisConfig Canonical(const SingleAxisConfig& config)
{
    SingleAxisConfig copy = config;
    if (const auto* list = dynamic_cast<const VyraDAQSettings*>(config.specificSensorSettings.get())) {
        copy.specificSensorSettings = Canonical(*list);
    }
    return copy;
}

inline std::wstring CanonicalText(const GenericSensorConfig& chain)
{
    GenericSensorConfig copy = chain;
    for (auto& descriptor : copy.descriptors) {
        if (const auto* config = dynamic_cast<const SingleAxisConfig*>(descriptor.get())) {
            descriptor = std::make_shared<SingleAxisConfig>(Canonical(*config));
        } else if (const auto* capability = dynamic_cast<const SingleAxisCapability*>(descriptor.get())) {
            auto canonical = std::make_shared<SingleAxisCapability>(*capability);
            if (const auto* list = dynamic_cast<const VyraDAQCapabilities*>(capability->specificSensorSettings.get())) {
                canonical->specificSensorSettings = Canonical(*list);
            }
            descriptor = canonical;
        }
    }
    return copy.ToString();
}

template <class List>
std::wstring CanonicalText(const List& list)
{
    return Canonical(list)->ToString();
}

}  // namespace tavorin::fuzz
