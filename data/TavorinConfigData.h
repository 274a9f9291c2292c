// The state the copies of one TavorinConfig share.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/DBF.h"
#include "data/config/ConfigChannel.h"
#include "data/config/ConfigType.h"

namespace tavorin {

class AbstractConfig;
class ADC2Config;
class RaskBoardConfig;
class TavorinConfig;

class TavorinConfigData {
public:
    explicit TavorinConfigData(unsigned firstLen) : dbf(firstLen) {}

    // At most one record per kind; the order drives the byte and text forms.
    std::map<ConfigType, std::shared_ptr<AbstractConfig>> configs;
    // The bytes of the records that could not be decoded, by kind: written
    // back unchanged in their place, so that no later record shifts. A kind
    // is in configs or here, never in both.
    std::map<ConfigType, std::vector<unsigned char>> undecoded;
    // The bytes each record held was read from, until it is replaced: a
    // merge compares them instead of writing the record again.
    std::map<ConfigType, std::vector<unsigned char>> sourceBytes;
    // Per generic sensor kind: the sensors of the configuration descriptors
    // the last record received carried, in descriptor order.
    std::map<ConfigType, std::vector<unsigned>> lastReceived;
    DBF dbf;
    // Per kind, the byte form of the last merged record whose bounds only
    // its text form could check; the kinds warned about.
    std::map<ConfigType, std::vector<unsigned char>> boundsChecked;
    std::uint32_t boundsWarned = 0;
    // Bare descriptor headers of a request.
    std::vector<unsigned char> requestData;
    // Derived from the records; empty and 0 mean not computed.
    mutable std::map<unsigned, Channel> channelMap;
    mutable unsigned lowestModulo = 0;

    // Empties the derived values; every change of the records calls it.
    void Forget() const
    {
        channelMap.clear();
        lowestModulo = 0;
    }

    // A record of the kind from its text form; empty for a kind without one.
    std::shared_ptr<AbstractConfig> ParseSensorConfig(ConfigType kind, const std::wstring& text) const;
    // Warns once per kind when a merged record holds a value outside its
    // text bounds; the record is kept as the node sent it. The record's
    // fields answer; a record that cannot tell is checked through its text
    // form, unless its bytes equal those last checked of its kind: `source`
    // the bytes it was read from, when known, else `scratch` takes its
    // byte form.
    void CheckTextBounds(const AbstractConfig& record, const std::vector<unsigned char>* source,
                         std::vector<unsigned char>& scratch);
    // The readable lines of the analog inputs the two records describe.
    std::wstring AdcRaskSimpleString(unsigned freq, const ADC2Config& adc, const RaskBoardConfig& boards) const;

    // Computes the channel map and the lowest modulo from source's records
    // into this state's cache.
    void UpdateChannelMapAndModulo(const TavorinConfig* source) const;
    void MergeChannelMap(const std::pair<unsigned, Channel>& entry) const;
};

// The generic sensor kinds, whose records are chains of descriptors.
inline bool IsGenericSensorKind(ConfigType kind)
{
    return kind == CONFIG_TRIPLE_AXIS || kind == CONFIG_SINGLE_AXIS || kind == CONFIG_QUAD_AXIS ||
           kind == CONFIG_DUAL_AXIS || kind == CONFIG_OTHER_AXIS;
}

}  // namespace tavorin
