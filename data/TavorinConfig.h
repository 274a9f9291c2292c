// One node's configuration: at most one record per kind, a presence bit
// field that also carries the request and restore-defaults flags, and for
// requests a block of request arguments. Copies share one state; GetDeepCopy
// makes an independent one.
//
// Item bytes: 0 the length (0 from 256 on), then the presence field (bit 0
// isRequest, bit 1 isDefault, bit k + 2 a record of kind k), then the records
// in ascending kind order, or for a request without records the argument
// block (a 2-byte length, then bare descriptor headers).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/DBF.h"
#include "data/TextFormFwd.h"
#include "data/ValueType.h"
#include "data/config/AxisConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/ConfigType.h"

namespace tavorin {

class AbstractConfig;
class ADC2Config;
class AccelConfig;
class AccelConfigExt;
class ADCConfig;
class CompassConfig;
class CorrelationConfig;
class DetectionConfig;
class DualAxisConfig;
class GenericSensorConfig;
class GlobalSamplingConfig;
class GyroConfig;
class HeartBeatConfig;
class IMAConfig;
class LoggingConfig;
class OtherAxisCapability;
class OtherAxisConfig;
class QuadAxisConfig;
class RTCConfig;
class RadioConfig;
class RaskBoardConfig;
class SingleAxisCapability;
class SingleAxisConfig;
class StatusConfig;
class TavorinConfigData;
class TemperatureConfig;
class TripleAxisConfig;

class TavorinConfig {
public:
    // Empty, presence field of firstLen 5.
    TavorinConfig();
    // Decodes a configuration item (byte 0 the length byte); firstLen is 5
    // for data items and 7 for blocks read from a node's flash. A record that
    // cannot be decoded is logged and kept as its bytes (to the item's end
    // when its own end is unknown), which are written back unchanged; the
    // item is never read beyond its end.
    TavorinConfig(const std::vector<unsigned char>& item, unsigned firstLen);
    // Decodes the text form; the presence field, with its firstLen, comes
    // from the text alone.
    explicit TavorinConfig(const std::wstring& text);

    std::vector<unsigned char> GetBytes() const;
    std::wstring ToString() const;
    // The readable summary (false) or the records' text forms, one a line.
    std::wstring ToReadableString(bool textForms) const;

    // An independent container with new records; it keeps the request
    // arguments only where the byte form does (a request without records).
    TavorinConfig GetDeepCopy() const;
    // A container of its own holding the same records: what is added to it
    // later leaves this one as it is. (A plain copy shares the container.)
    TavorinConfig GetContainerCopy() const;
    // Takes over new copies of the other's records and its last-received
    // sensors; flags and bits set here stay. A record with a value outside
    // its text bounds is kept as it is, with a warning once per kind.
    void Merge(const TavorinConfig& other);

    bool GetIsRequest() const;
    bool GetIsDefault() const;
    void SetIsRequest(bool isRequest);
    void SetIsDefault(bool isDefault);
    const DBF& GetDBF() const;
    const std::vector<unsigned char>& GetRequestData() const;

    // Adds or replaces the record of its kind. A generic sensor record keeps
    // the held descriptors it does not replace (same sensor, descriptor type
    // and instance mask), appended after its own, shared.
    void AddConfig(const std::shared_ptr<AbstractConfig>& record);
    // Marks a kind as requested; a sensor id of 0-255 also appends a bare
    // descriptor header to the request arguments.
    void AddConfig(ConfigType kind, int sensorId, AxisConfigDescriptorType descriptorType);

    bool HasConfigs() const;
    std::shared_ptr<AbstractConfig> GetConfig(ConfigType kind) const;
    // For generic sensor kinds, whether a descriptor of the sensor (any with
    // -1) and descriptor type is held; for other kinds, whether a record is.
    bool HasConfig(ConfigType kind, int sensorId = -1,
                   AxisConfigDescriptorType descriptorType = AXIS_CONFIGURATION) const;
    // Instance numbers (1-8) of the sensor's descriptors, in first-met order.
    std::vector<unsigned> GetInstances(ConfigType kind, unsigned sensorId,
                                       AxisConfigDescriptorType descriptorType) const;
    // The preferred held sensor of a quantity; 0xFFFFFFFF when none.
    unsigned GetSensorID(const ValueType& valueType) const;
    std::vector<unsigned> GetSensorIDs(const ValueType& valueType) const;
    // Whether the last received record of the kind carried the sensor; true
    // when none was received.
    bool IsLastReceived(ConfigType kind, unsigned sensorId) const;

    // Typed getters: std::runtime_error "<Class> not found" without a record,
    // std::bad_cast when the record held is of another class.
    const RadioConfig& GetRadioConfig() const;
    const GlobalSamplingConfig& GetGlobalSamplingConfig() const;
    const AccelConfig& GetAccelConfig() const;
    const CompassConfig& GetCompassConfig() const;
    const StatusConfig& GetStatusConfig() const;
    const HeartBeatConfig& GetHeartBeatConfig() const;
    const TemperatureConfig& GetTemperatureConfig() const;
    const CorrelationConfig& GetCorrelationConfig() const;
    const LoggingConfig& GetLoggingConfig() const;
    const IMAConfig& GetIMAConfig() const;
    const RTCConfig& GetRTCConfig() const;
    const GyroConfig& GetGyroConfig() const;
    const ADCConfig& GetADCConfig() const;
    const DetectionConfig& GetDetectionConfig() const;
    const ADC2Config& GetADC2Config() const;
    const AccelConfigExt& GetAccelConfigExt() const;
    const RaskBoardConfig& GetRaskBoardConfig() const;
    // Kinds 4, 12, 14, 20 and 22 only ("Unknown GenericSensorConfig type").
    const GenericSensorConfig& GetGenericSensorConfig(ConfigType kind) const;

    // The first descriptor of the sensor (and for single axis the instance:
    // -1 any, 1-8 by mask) of configuration or capability type.
    const DualAxisConfig& GetDualAxisConfig(unsigned sensorId) const;
    const TripleAxisConfig& GetTripleAxisConfig(unsigned sensorId) const;
    const QuadAxisConfig& GetQuadAxisConfig(unsigned sensorId) const;
    const OtherAxisConfig& GetOtherAxisConfig(unsigned sensorId) const;
    const OtherAxisCapability& GetOtherAxisCapability(unsigned sensorId) const;
    const SingleAxisConfig& GetSingleAxisConfig(unsigned sensorId, int instance) const;
    const SingleAxisCapability& GetSingleAxisCapability(unsigned sensorId, int instance) const;

    // The sampling channels the records describe, and the smallest sampling
    // modulo among the transmitted quantities (1 when none). Both fill a
    // cache shared by the copies: callers sharing a container between
    // threads serialise these calls.
    std::map<unsigned, Channel> GetChannelMap() const;
    unsigned GetLowestModulo() const;

    // The record kind's name ("RadioConfig", ..., "0xFF" for none); empty for
    // a value that is no kind.
    static std::wstring GetName(ConfigType type);
    // The kind of a name; 23 for a name that is no kind.
    static ConfigType GetConfigType(const std::wstring& name);
    static boost::program_options::options_description GetOptionDescription();
    static boost::program_options::options_description GetOptionDescription(ConfigType kind);

private:
    explicit TavorinConfig(unsigned firstLen);
    // Keeps the records just read as undecoded bytes when what they write
    // would read as the request arguments of the one requested kind.
    void KeepRecordsAsReceived(ConfigType argumentKind, std::size_t recordsStart);

    std::shared_ptr<TavorinConfigData> data_;
};

}  // namespace tavorin
