// The long run of a simulated gateway with IMU nodes behind it (a few of
// its frames dropped), fed through a serial link's receive path in process:
// every sample the buffer and the listeners got is printed, one line each
// with every value in all its digits. Two builds decode alike when their
// outputs are the same: `simdecode [frames] > before.txt`, then after.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/DataBuffer.h"
#include "data/Sample.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/StreamListener.h"
#include "io/AsyncThread.h"
#include "io/QDPConnection.h"
#include "io/ManualTimerQueue.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"

using namespace tavorin;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Collects what the device writes until the main loop takes it. The sink given to Start is
// ignored, so nothing ever flows from the link back to the device.
class CaptureTransport final : public sim::SimTransport {
public:
    void Start(sim::ByteSink) override {}
    void Write(const Bytes& bytes) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    void Stop() override {}
    Bytes Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        Bytes taken;
        // The swap leaves the stream empty, so each call returns just the bytes written since the
        // last one.
        taken.swap(stream);
        return taken;
    }

private:
    std::mutex mutex;
    Bytes stream;
};

// A link without a port: connecting and writing do nothing, and main hands payloads straight to
// the parser instead of going through HandleIncoming.
class DumpLink : public QDPConnection {
public:
    DumpLink(const ConnectionSettings& settings, LinkEnvironment environment)
        : QDPConnection(settings, std::move(environment))
    {
    }
    ~DumpLink() override { QDPConnection::Disconnect(false, false); }
    using QDPConnection::Disconnect;
    void Connect(bool) override {}
    void Disconnect(bool) override { StopQDPConnection(false, L""); }
    bool UpdateSettings(const ConnectionSettings&) override { return true; }
    bool HandleIncoming(const Bytes&, const boost::system::error_code&) override { return true; }
    bool WriteMessage(const std::shared_ptr<HeaderMap>&, const Bytes&) override { return true; }
};

// Renders one sample as text for comparison. Optional values appear only when their valid flag is
// set, so a changed flag shows up as well as a changed value. 17 significant digits are enough to
// tell any two different doubles apart. For GPS only its presence is printed.
std::string sampleLine(const Sample& s)
{
    // Holds one piece at a time, not the whole line; snprintf would cut a longer piece, so long
    // lists are added value by value.
    char line[512];
    std::string out;
    const auto add = [&](const char* format, auto... values) {
        std::snprintf(line, sizeof line, format, values...);
        out += line;
    };
    add("t%d:%.17g n%u lost%u seq%u idx%u slot%u", s.timestampValid, s.timestamp, s.sampleNr, s.lostSamples,
        s.seqNr, s.index, s.slot);
    const auto triple = [&](const char* name, bool valid, const std::array<double, 3>& v) {
        if (valid) {
            add(" %s:%.17g,%.17g,%.17g", name, v[0], v[1], v[2]);
        }
    };
    triple("acc", s.accelValid, s.accel);
    triple("mag", s.compassValid, s.compass);
    triple("gyr", s.gyroValid, s.gyro);
    triple("accH", s.accelHighGValid, s.accelHighG);
    triple("eul", s.eulerValid, s.euler);
    if (s.orientationValid) {
        add(" q:%.17g,%.17g,%.17g,%.17g", s.orientation.w, s.orientation.x, s.orientation.y,
            s.orientation.z);
    }
    if (s.pressureValid) {
        add(" p:%.17g", s.pressure);
    }
    if (s.temperatureValid) {
        add(" T:%.17g", s.temperature);
    }
    if (s.rssiValid) {
        add(" rssi:%.17g", s.rssi);
    }
    if (s.rtcValid) {
        add(" rtc:%u", s.rtc);
    }
    for (double v : s.ima) {
        add(" ima:%.17g", v);
    }
    for (const auto& [k, v] : s.adc) {
        add(" adc%u:%.17g", k, v);
    }
    for (const auto& [k, v] : s.io) {
        add(" io%u:%.17g", k, v);
    }
    for (const auto& [k, v] : s.custom) {
        add(" c%u:", k);
        for (double x : v) {
            add("%.17g,", x);
        }
    }
    for (const auto& [k, v] : s.status) {
        add(" st%u:%d,%.17g,%u", unsigned(k), v.itemForm, v.value, v.raw);
    }
    for (const auto& a : s.axisData) {
        add(" ax%u/%u:", unsigned(a.configType), unsigned(a.sensorID));
        for (double x : a.values) {
            add("%.17g,", x);
        }
    }
    if (s.gps) {
        add(" gps");
    }
    return out;
}

// Keeps a line for each sample delivered and counts the raw payload calls, which main uses to know
// how far the link has got. The members are mutable because the overridden callbacks are const,
// and the mutex guards them as callbacks may come from another thread than main's.
class Collect : public StreamListener {
public:
    using StreamListener::Received;
    void Received(const std::wstring&, unsigned node, const std::shared_ptr<std::vector<TavorinConfig>>&,
                  const std::shared_ptr<std::vector<TavorinCommands>>&,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Sample& s : *samples) {
            // "L" marks samples from the listener and "B", in main, those from the buffer, so the
            // two paths stay apart in the output.
            lines.push_back("L" + std::to_string(node) + " " + sampleLine(s));
        }
    }
    void Received(const std::wstring&, const Bytes&) const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++raw;
        changed.notify_all();
    }
    void WaitForRaw(std::uint64_t count) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        // There is no timeout: the wait ends only once at least `count` raw calls have come, so
        // main relies on one for each payload it feeds.
        changed.wait(lock, [&] { return raw >= count; });
    }
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::uint64_t raw = 0;
    mutable std::vector<std::string> lines;
};

// Settings shared by the simulated nodes and the link's transformer, with only the samples per
// frame varying.
TavorinConfig motionConfig(unsigned frameSize)
{
    TavorinConfig config;
    auto radio = std::make_shared<RadioConfig>();
    // Has to leave room for the slots main hands out, which are the addresses 1 to 24.
    radio->nSlots = 40;
    config.AddConfig(radio);
    auto sampling = std::make_shared<GlobalSamplingConfig>();
    sampling->frameSize = frameSize;
    config.AddConfig(sampling);
    config.AddConfig(std::make_shared<AccelConfig>());
    config.AddConfig(std::make_shared<CompassConfig>());
    config.AddConfig(std::make_shared<GyroConfig>());
    return config;
}

}  // namespace

int main(int argc, char** argv)
{
    const unsigned steps = argc > 1 ? static_cast<unsigned>(std::stoul(argv[1])) : 2000;
    constexpr unsigned kGateway = 0x8001;
    sim::SimDevice::Options options;
    options.streamAtOnce = true;
    options.record = false;
    std::uint64_t now = 1'700'000'000'000ULL;
    // The device's time is this variable, not the wall clock, so two runs with the same step count
    // see the same times. Captured by reference, `now` is declared before the device and outlives
    // it.
    options.clock = [&now] { return now; };
    sim::SimDevice device(options);
    auto transport = std::make_shared<CaptureTransport>();

    const auto timers = std::make_shared<test::ManualTimerQueue>();
    LinkEnvironment environment;
    environment.timers = timers;
    environment.transport.retryThread = false;
    ConnectionSettings settings(L"sim-long-run", CONNECTION_SERIAL);
    auto link = QDPConnection::Make<DumpLink>(settings, environment);
    auto listener = std::make_shared<Collect>();
    // Added before any payload is fed, since the waits below count raw calls from the first one.
    link->AddListener(listener);
    auto& ts = *link->GetTransformer();

    sim::SimNodeSpec gateway;
    gateway.address = kGateway;
    gateway.identity = sim::NodeIdentity::Gateway(1);
    gateway.config.AddConfig(std::make_shared<RadioConfig>());
    device.AddNode(gateway);
    std::vector<unsigned> nodes;
    for (unsigned address = 1; address <= 24; ++address) {
        // Legacy IMU nodes with 1, 2 or 4 samples per frame; every fourth a
        // newer node with a custom channel.
        const bool legacy = address % 4 != 0;
        // Addresses 1, 2 and 3 get 4, 2 and 1 samples per frame, address 4 is a newer node with 4,
        // and address 5 gets 2 again.
        const unsigned frameSize = legacy ? (address % 3 == 0 ? 1 : (address % 3 == 1 ? 4 : 2)) : 4;
        sim::SimNodeSpec node;
        node.address = address;
        node.identity = sim::NodeIdentity::Node(legacy ? 6 : 32, address);
        node.config = motionConfig(frameSize);
        node.routed = true;
        node.slot = address;
        if (legacy) {
            node.channels = {{0, Channel(16, 3, CONFIG_ACCEL)},
                             {1, Channel(16, 3, CONFIG_COMPASS)},
                             {2, Channel(16, 3, CONFIG_GYRO)},
                             {11, Channel(16, 4)}};
        } else {
            // The same channel is registered with CustomChannelAdd below under the node's serial
            // number; the two must be kept alike.
            node.channels = {{0, Channel(16, 3, static_cast<ConfigType>(24))}};
        }
        const ServiceResponseGetSerialNr serial(node.identity.serial.data(), 0,
                                                static_cast<unsigned>(node.identity.serial.size()));
        const ServiceResponseGetVersion version(node.identity.version.data(), 0,
                                                static_cast<unsigned>(node.identity.version.size()));
        if (!legacy) {
            TransformSample::CustomChannelAdd(serial.serialNr, 0, Channel(16, 3, static_cast<ConfigType>(24)));
        }
        // The transformer is told serial, version and configuration by hand, before the first
        // payload: this link sends no requests, so no node could answer them.
        ts.setSerialInfo(address, serial);
        ts.setServiceInfo(address, version);
        ts.updateConfig(address, std::make_shared<TavorinConfig>(node.config));
        device.AddNode(node);
        nodes.push_back(address);
    }
    device.Attach(transport);

    std::uint64_t fed = 0;
    std::vector<std::string> buffered;
    for (unsigned step = 0; step < steps; ++step) {
        // Drops fall at fixed steps, so each run loses the same frames: step 50 asks for 3, step
        // 147 for 1 and step 244 for 2.
        if (step % 97 == 50) {
            device.Faults().At(sim::Direction::Send, sim::FrameKind::Data).dropNext = 1 + step % 3;
        }
        device.Step(1);
        // Moved on after the step, so the first step runs at the starting time; 2000 steps advance
        // the clock by 40,000.
        now += 20;
        const Bytes stream = transport->Take();
        sim::ScanFrames(stream, [&](unsigned start, unsigned end, ProtocolVersion) {
            // ScanFrames gives the bounds of each payload within the stream, and the copy lets the
            // parser count from index 0.
            const Bytes payload(stream.begin() + start, stream.begin() + end);
            link->ParseFastMAC4(payload, 0, static_cast<unsigned>(payload.size()));
            ++fed;
        });
        // The buffers are read after steps 24, 49, 74 and so on. Waiting for the listener first
        // ties each reading to the number of payloads fed rather than to thread timing.
        if (step % 25 == 24) {
            listener->WaitForRaw(fed);
            for (const unsigned node : nodes) {
                for (const Sample& s : DataBuffer::GetSamples(L"sim-long-run", node, 0xFFFFFFFF, false)) {
                    buffered.push_back("B" + std::to_string(node) + " " + sampleLine(s));
                }
            }
        }
    }
    // Picks up what came after the last regular reading: with 2010 steps that was step 1999, which
    // leaves ten steps for here.
    listener->WaitForRaw(fed);
    for (const unsigned node : nodes) {
        for (const Sample& s : DataBuffer::GetSamples(L"sim-long-run", node, 0xFFFFFFFF, false)) {
            buffered.push_back("B" + std::to_string(node) + " " + sampleLine(s));
        }
    }
    device.Detach();
    // Buffered samples are printed first, by reading and then by node; the listener's lines follow
    // in the order they arrived.
    for (const auto& line : buffered) {
        std::puts(line.c_str());
    }
    {
        std::lock_guard<std::mutex> lock(listener->mutex);
        for (const auto& line : listener->lines) {
            std::puts(line.c_str());
        }
    }
    // Goes to stderr so that the counts stay out of the redirected output that is compared.
    std::fprintf(stderr, "payloads %" PRIu64 ", buffered %zu, listened %zu\n", fed, buffered.size(),
                 listener->lines.size());
    // The link is disconnected and let go before the I/O contexts are stopped. Its destructor
    // disconnects once more, so Disconnect has to bear a second call.
    link->Disconnect(false, false);
    timers->DropAll();
    link.reset();
    AsyncThread::StopIOContexts();
    AsyncThread::KillIOContexts();
    return 0;
}
