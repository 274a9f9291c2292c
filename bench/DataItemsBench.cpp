// One core decoding a recorded stream of frames of 40 nodes through the
// receive walk and the data header: frames/s, samples/s and the heap
// allocations each sample costs; again while three threads ask the
// transformer for what the GUI asks.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "AllocationCount.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/StatusConfig.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"

namespace {

using namespace tavorin;

// The yardstick: the default slot count and sampling frequency.
constexpr unsigned kNodes = 40;
constexpr unsigned kSamplesPerBlock = 4;
// Over 40 nodes this makes 2560 frames, or 10,240 samples, for one pass over the stream.
constexpr unsigned kFramesPerNode = 64;
// Node n gets this base plus n, so node 5 has 0x5A5E0005 and no two nodes share a serial number.
constexpr std::uint64_t kSerialBase = 0x5A5E0000;

std::shared_ptr<TavorinConfig> nodeConfig()
{
    auto radio = std::make_shared<RadioConfig>();
    radio->nSlots = kNodes;
    auto global = std::make_shared<GlobalSamplingConfig>();
    global->freq = 200;
    global->frameSize = kSamplesPerBlock;
    auto config = std::make_shared<TavorinConfig>();
    config->AddConfig(radio);
    config->AddConfig(global);
    return config;
}

Channel axes(std::uint8_t sensor)
{
    Channel channel(16, 3, CONFIG_TRIPLE_AXIS, 1, sensor);
    channel.sensorResolution = 16;
    channel.conversionFactors = {0.001, 0.001, 0.001};
    return channel;
}

// Three triple-axis channels and one status item per sample.
void defineChannels(std::uint64_t serial)
{
    // The definitions are filed under the serial number, not the node address, and the call takes
    // no transformer. The channels are added in the order in which frame() lays out the values of
    // a sample.
    TransformSample::CustomChannelAdd(serial, 0, axes(0));
    TransformSample::CustomChannelAdd(serial, 1, axes(1));
    TransformSample::CustomChannelAdd(serial, 2, axes(2));
    Channel status(16, 0, CONFIG_STATUS);
    status.conversionFactors = TransformSample::GetStatusConversionValues(STATUS_CONFIG_V1);
    TransformSample::CustomChannelAdd(serial, 3, status);
}

std::vector<std::uint8_t> frame(unsigned node, unsigned sn)
{
    HeaderMap headers;
    headers[AP] = std::make_shared<AddressingProtocolHeader>(node, 0, false, 0);
    headers[FEP] = std::make_shared<FrameEncapsulationHeader>(sn, false, 0, 0);
    headers[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    std::vector<std::uint8_t> bytes = GeneralProtocolHeader::getBytes(headers);
    const unsigned sampleSize = 3 * 6 + 2;
    // The length counts itself and the byte after it: 2 + 4 * 20 = 82. It is a single byte, so 12
    // samples (242) would still fit and 13 (262) would be cut off by the cast.
    bytes.push_back(static_cast<std::uint8_t>(2 + kSamplesPerBlock * sampleSize));
    bytes.push_back(0x1E);
    for (unsigned k = 0; k < kSamplesPerBlock; ++k) {
        for (unsigned value = 0; value < 9; ++value) {
            // Nine values are three axes for each of three channels. The sample's index goes
            // first, so value 3 of sample 2 is 0x02 0x15.
            bytes.push_back(static_cast<std::uint8_t>(k));
            bytes.push_back(static_cast<std::uint8_t>(value * 7));
        }
        bytes.push_back(0x0C);  // battery voltage, 3.2 V
        bytes.push_back(0x80);
    }
    return bytes;
}

struct Stream {
    std::shared_ptr<TransformSample> ts = std::make_shared<TransformSample>(L"bench", ConnectionType{});
    std::vector<std::vector<std::uint8_t>> frames;

    Stream()
    {
        for (unsigned node = 1; node <= kNodes; ++node) {
            const std::uint64_t serial = kSerialBase + node;
            std::uint8_t raw[8];
            for (int i = 0; i < 8; ++i) {
                // Highest byte first: node 5 gives 00 00 00 00 5A 5E 00 05.
                raw[i] = static_cast<std::uint8_t>(serial >> (56 - 8 * i));
            }
            ts->setSerialInfo(node, ServiceResponseGetSerialNr(raw, 0, 8));
            ts->updateConfig(node, nodeConfig());
            defineChannels(serial);
        }
        // Nodes take turns within each round, so successive frames come from different nodes. The
        // numbers run without a gap from 41 (round 1, node 1) to 2600 (round 64, node 40).
        for (unsigned sn = 1; sn <= kFramesPerNode; ++sn) {
            for (unsigned node = 1; node <= kNodes; ++node) {
                frames.push_back(frame(node, sn * kNodes + node));
            }
        }
    }
};

void decodeStream(benchmark::State& state, Stream& stream)
{
    std::size_t samplesOut = 0;
    std::size_t frameCount = 0;
    std::vector<Sample> samples;
    std::vector<TavorinConfig> configs;
    std::vector<TavorinCommands> commands;
    const auto before = bench::Allocations();
    for (auto _ : state) {
        for (const auto& bytes : stream.frames) {
            // A new map for each frame, so its allocations count towards the cost per sample. The
            // first parse fills it and returns where the data item starts; the second needs both.
            auto headers = std::make_shared<HeaderMap>();
            const auto end = static_cast<unsigned>(bytes.size());
            const unsigned pos = GeneralProtocolHeader::parse(nullptr, bytes, 0, end, headers);
            // Keeps the vector's storage, so that its growth is not paid for again with each
            // frame.
            samples.clear();
            DataProtocolHeader::parse(bytes, pos, end, *headers, *stream.ts, samples, configs, commands);
            samplesOut += samples.size();
            ++frameCount;
        }
    }
    const auto allocations = bench::Allocations() - before;
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frameCount), benchmark::Counter::kIsRate);
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samplesOut), benchmark::Counter::kIsRate);
    state.counters["allocs/sample"] =
        samplesOut == 0 ? 0.0 : static_cast<double>(allocations) / static_cast<double>(samplesOut);
    // 40 nodes of 200 samples/s.
    state.counters["x reference load"] = benchmark::Counter(static_cast<double>(samplesOut) / (kNodes * 200.0),
                                                            benchmark::Counter::kIsRate);
}

void BM_DecodeFrames(benchmark::State& state)
{
    Stream stream;
    decodeStream(state, stream);
}

void BM_DecodeFramesWithReaders(benchmark::State& state)
{
    Stream stream;
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        // The readers start at nodes 1, 2 and 3 and go round all 40, with 1 following 40. The
        // index r is captured by value because the loop changes it.
        readers.emplace_back([&stream, &stop, r] {
            unsigned node = 1 + static_cast<unsigned>(r);
            while (!stop.load()) {
                benchmark::DoNotOptimize(stream.ts->getLastConfig(node));
                benchmark::DoNotOptimize(stream.ts->getDeviceInfo(node));
                benchmark::DoNotOptimize(stream.ts->getChannelMap(node));
                node = node % kNodes + 1;
            }
        });
    }
    decodeStream(state, stream);
    // The readers hold references to stream and stop, so they must be joined before both go out of
    // scope; destroying a joinable std::thread would also end the program.
    stop = true;
    for (auto& reader : readers) {
        reader.join();
    }
}

BENCHMARK(BM_DecodeFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFramesWithReaders)->Unit(benchmark::kMillisecond);

}  // namespace
