// Fuzz target for the fixed-length node records. An even first byte hands
// the rest to every record's byte reader, given exactly the record's length
// so that a read beyond it is caught; the record is then written, read back,
// printed and read from its text. An odd first byte hands the rest to every
// record's text reader.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "data/Strings.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/StatusConfig.h"

namespace {

using namespace tavorin;
using Bytes = std::vector<unsigned char>;

template <class Record>
unsigned lengthOf(const unsigned char* bytes)
{
    if constexpr (std::is_invocable_v<decltype(&Record::GetLength), const unsigned char*>) {
        return Record::GetLength(bytes);
    } else {
        return Record::GetLength();
    }
}

// What else a record answers; some answers may throw for wire values the
// record carries but cannot interpret.
void query(const RadioConfig& record) { record.ToSimpleString(); }
void query(const GlobalSamplingConfig& record) { record.ToSimpleString(); }
void query(const AccelConfig& record)
{
    record.ToSimpleString(200);
    record.GetRangeFactor();
    record.GetMaxRate();
}
void query(const AccelConfigExt& record)
{
    query(static_cast<const AccelConfig&>(record));
    record.GetChannel();
}
void query(const GyroConfig& record)
{
    record.ToSimpleString(200);
    record.GetRangeFactor();
}
void query(const CompassConfig& record)
{
    record.ToSimpleString(200);
    record.GetMaxRate();
    try {
        record.GetRangeFactor();
    } catch (const std::runtime_error&) {
    }
}
void query(const StatusConfig& record) { record.GetChannel(); }
void query(const IMAConfig& record)
{
    record.ToSimpleString(0);
    record.GetChannel();
}
void query(const RTCConfig& record)
{
    record.ToSimpleString(200);
    record.GetChannel();
}
void query(const ADCConfig& record)
{
    ADCChannel first;
    ADCChannel second;
    record.Get(first, second);
}
void query(const AbstractConfig&) {}

Bytes bytesOf(const AbstractConfig& record)
{
    Bytes bytes;
    record.GetBytes(bytes);
    return bytes;
}

template <class Record>
void readBytes(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size < lengthOf<Record>(data)) {
        return;
    }
    const Bytes bytes(data, data + lengthOf<Record>(data));
    Bytes written;
    try {
        const Record record(bytes.data());
        written = bytesOf(record);
        query(record);
        try {
            const Record fromText(record.ToString());
            bytesOf(fromText);
            query(fromText);
        } catch (const std::runtime_error&) {
            // Wire values beyond the text form's bounds.
        }
    } catch (const std::runtime_error&) {
        return;  // a record version this system does not read
    }
    // What a record writes has the record's length and reads back to itself.
    if (written.size() != bytes.size() || bytesOf(Record(written.data())) != written) {
        __builtin_trap();
    }
}

template <class Record>
void readText(const std::wstring& text)
{
    try {
        const Record record(text);
        const Bytes bytes = bytesOf(record);
        record.ToString();
        query(record);
        if (bytes.size() != lengthOf<Record>(bytes.data())) {
            __builtin_trap();
        }
    } catch (const std::runtime_error&) {
    }
}

template <class... Records>
struct Each {
    static void ReadBytes(const std::uint8_t* data, std::size_t size) { (readBytes<Records>(data, size), ...); }
    static void ReadText(const std::wstring& text) { (readText<Records>(text), ...); }
};

using AllRecords = Each<RadioConfig, GlobalSamplingConfig, AccelConfig, AccelConfigExt, GyroConfig, CompassConfig,
                        StatusConfig, CorrelationConfig, DetectionConfig, IMAConfig, ADCConfig, LoggingConfig,
                        RTCConfig>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    if (data[0] % 2 == 0) {
        AllRecords::ReadBytes(data + 1, size - 1);
    } else {
        AllRecords::ReadText(utils::str2wstr(std::string(reinterpret_cast<const char*>(data + 1), size - 1)));
    }
    return 0;
}
