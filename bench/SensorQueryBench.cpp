// The sensor dialog's queries that other windows make often, on the store
// logic without a window: the time-of-flight view asks for its settings for
// every sample it shows, the logging dialog for each node's logged sensors.
// 63 nodes on one port; the queried node holds every record kind.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/TavorinConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SamplingConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TOFConfiguration.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/sensors/SensorQueries.h"

namespace {

using namespace tavorin;

constexpr unsigned kNodes = 63;
// Has to lie between 1 and kNodes: the logging benchmark dereferences the look-up's result without
// testing it for null.
constexpr unsigned kQueried = 40;
constexpr int kCalls = 10000;

// Makes a record that both samples and logs, everything else at its defaults. It fits any record
// type that has these two flags.
template <class Record>
std::shared_ptr<Record> Logged()
{
    auto record = std::make_shared<Record>();
    record->enableSampling = true;
    record->enableLogging = true;
    return record;
}

// The counterpart of Logged for one sensor inside a generic record. The channel is given by the
// caller, so that sensors of different kinds can be kept apart.
template <class Descriptor>
std::shared_ptr<Descriptor> LoggedDescriptor(std::uint8_t sensor, std::uint8_t channel)
{
    auto descriptor = std::make_shared<Descriptor>(sensor, 1, 0);
    descriptor->samplingChannel = channel;
    descriptor->enableLogging = true;
    return descriptor;
}

// Wraps settings of a special kind in a descriptor. The settings may be null, and the descriptor's
// own logging flag is left alone: for GNSS and time of flight, Logged has set the flags in the
// settings.
std::shared_ptr<OtherAxisConfig> OtherAxis(std::uint8_t sensor, std::shared_ptr<SpecificSensorSettings> settings)
{
    auto descriptor = std::make_shared<OtherAxisConfig>(sensor, 1, 0);
    descriptor->specificSensorSettings = std::move(settings);
    return descriptor;
}

// Every fixed record, five motion sensors, two single-value sensors, a DAQ
// channel, and the IO, GNSS and time-of-flight settings, all logging.
TavorinConfig EveryRecordKind()
{
    TavorinConfig config;
    config.AddConfig(std::make_shared<RadioConfig>());
    config.AddConfig(std::make_shared<GlobalSamplingConfig>());
    config.AddConfig(Logged<AccelConfig>());
    config.AddConfig(Logged<CompassConfig>());
    config.AddConfig(Logged<GyroConfig>());
    config.AddConfig(std::make_shared<StatusConfig>());
    config.AddConfig(Logged<HeartBeatConfig>());
    config.AddConfig(Logged<TemperatureConfig>());
    config.AddConfig(std::make_shared<CorrelationConfig>());
    config.AddConfig(std::make_shared<LoggingConfig>());
    config.AddConfig(Logged<IMAConfig>());
    config.AddConfig(Logged<RTCConfig>());
    config.AddConfig(Logged<ADCConfig>());
    config.AddConfig(Logged<DetectionConfig>());
    config.AddConfig(Logged<AccelConfigExt>());
    auto adc2 = std::make_shared<ADC2Config>();
    adc2->groups.resize(4);
    adc2->inputs.resize(8);
    // Only the last of the four groups samples and logs, so a search from the front passes three
    // groups before it finds one.
    adc2->groups.back().enableSampling = true;
    adc2->groups.back().enableLogging = true;
    config.AddConfig(adc2);
    auto board = std::make_shared<RaskBoardConfig>();
    board->nonDiffBoard.resize(2);
    config.AddConfig(board);

    auto triple = std::make_shared<GenericSensorConfig>(CONFIG_TRIPLE_AXIS);
    // The sensor numbers have a gap on purpose of coverage: 0 to 3 get the channels 10 to 13, and
    // 13 gets 23.
    for (const std::uint8_t sensor : {0, 1, 2, 3, 13}) {
        triple->descriptors.push_back(LoggedDescriptor<TripleAxisConfig>(sensor, static_cast<std::uint8_t>(10 + sensor)));
    }
    config.AddConfig(triple);
    auto single = std::make_shared<GenericSensorConfig>(CONFIG_SINGLE_AXIS);
    // Channels 30 to 32, clear of those of the triple-axis sensors.
    for (const std::uint8_t sensor : {0, 1, 2}) {
        single->descriptors.push_back(LoggedDescriptor<SingleAxisConfig>(sensor, static_cast<std::uint8_t>(30 + sensor)));
    }
    config.AddConfig(single);

    auto gnss = Logged<GPSConfiguration>();
    auto tof = Logged<TOFConfiguration>();
    tof->sensorCount = 4;
    auto other = std::make_shared<GenericSensorConfig>(CONFIG_OTHER_AXIS);
    // Sensors 0 and 1 carry no specific settings, so a query over this list meets null pointers.
    // The time-of-flight entry stands last, which makes a search from the front go through all the
    // others.
    other->descriptors = {OtherAxis(0, nullptr), OtherAxis(1, nullptr), OtherAxis(2, gnss), OtherAxis(10, tof)};
    config.AddConfig(other);
    return config;
}

sensor_queries::PortConfigs Store()
{
    sensor_queries::PortConfigs store;
    for (unsigned node = 1; node <= kNodes; ++node) {
        // Each node is built by a call of its own, so no two nodes share a record.
        store["/dev/ttyUSB0"][node] = EveryRecordKind();
    }
    // The queried node number exists on a second port too, so a look-up has to match the port as
    // well as the node.
    store["/dev/ttyUSB1"][kQueried] = EveryRecordKind();
    return store;
}

// Figures per call of the query, the port and node look-up included.
void Report(benchmark::State& state, std::uint64_t allocationsBefore)
{
    // Called after the loop, when iterations() is the number of queries made. With 10 000 calls,
    // 20 000 allocations since the starting count are reported as 2 per call.
    const auto calls = static_cast<double>(state.iterations());
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(tavorin::bench::Allocations() - allocationsBefore) / calls);
    // The rate flag divides the calls by the measured time and the invert flag turns the result
    // over: 10 000 calls in 0.02 s are 500 000 per second, shown as 2 microseconds per call.
    state.counters["time/call"] = benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TimeOfFlightSettings(benchmark::State& state)
{
    const sensor_queries::PortConfigs store = Store();
    const wxString port = "/dev/ttyUSB0";
    // One object is reused for all calls, so the loop measures copying into it and not its
    // construction.
    TOFConfiguration out;
    // Taken once the store, the port name and the output exist, so that their allocations are not
    // charged to the queries.
    const auto before = tavorin::bench::Allocations();
    for (auto _ : state) {
        const TavorinConfig* config = sensor_queries::FindNode(store, port, kQueried);
        // The look-up is tested first, so the copy is never tried on a null pointer.
        benchmark::DoNotOptimize(config != nullptr && sensor_queries::CopyTOFSettings(*config, out));
        // Nothing reads the copied settings; this makes the compiler treat the memory as used, so
        // it cannot drop the writes.
        benchmark::ClobberMemory();
    }
    Report(state, before);
}
BENCHMARK(BM_TimeOfFlightSettings)->Iterations(kCalls)->Unit(benchmark::kMicrosecond);

void BM_LoggingSensorsString(benchmark::State& state)
{
    const sensor_queries::PortConfigs store = Store();
    const wxString port = "/dev/ttyUSB0";
    ServiceVersionNumber firmware;
    // The query depends on a firmware version, so one is given; the other fields keep their
    // defaults.
    firmware.major = 1;
    // The first call takes the fixed sensor lists once.
    benchmark::DoNotOptimize(sensor_queries::LoggingSensorsString(*sensor_queries::FindNode(store, port, kQueried), firmware));
    // Read after the warm-up call above, so the allocations made once for the fixed lists stay out
    // of the figure per call.
    const auto before = tavorin::bench::Allocations();
    for (auto _ : state) {
        const TavorinConfig* config = sensor_queries::FindNode(store, port, kQueried);
        benchmark::DoNotOptimize(sensor_queries::LoggingSensorsString(*config, firmware));
    }
    Report(state, before);
}
// The fixed number of iterations makes the allocation figures of different runs averages over the
// same number of calls.
BENCHMARK(BM_LoggingSensorsString)->Iterations(kCalls)->Unit(benchmark::kMicrosecond);

}  // namespace
