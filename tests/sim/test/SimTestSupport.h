// Shared pieces of the simulated device's tests: a transport that keeps what
// the device writes, frames built as the link builds them, and readers of
// what comes back.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/Encoding.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"
#include "io/headers/SerialProtocolHeader.h"
#include "sim/SimDevice.h"

namespace tavorin::sim::test {

// A reliable request of the gateway to node 5.
inline const char* const kReliableRequest = "01 2F 04 00 0C 02 00 00 05 00 00 04 00 41 06 02 92 B6 63 03";

inline std::vector<std::uint8_t> Hex(const std::string& text)
{
    return utils::fromHex(std::wstring(text.begin(), text.end()));
}

// Keeps every write; the test hands received bytes to the device itself.
class CaptureTransport final : public SimTransport {
public:
    explicit CaptureTransport(bool framed = true) : framed_(framed) {}
    void Start(ByteSink) override {}
    void Stop() override {}
    bool Framed() const override { return framed_; }
    void Write(const std::vector<std::uint8_t>& bytes) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            writes_.push_back(bytes);
        }
        written_.notify_all();
    }
    // Whether what was written so far (joined) makes `done` hold within a
    // generous bound: a test waits for what it asserts, not for a count of
    // writes, whose content a busy machine can change.
    bool WaitUntil(const std::function<bool(const std::vector<std::uint8_t>& written)>& done)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return written_.wait_for(lock, std::chrono::seconds(20), [&] {
            std::vector<std::uint8_t> joined;
            for (const auto& write : writes_) {
                joined.insert(joined.end(), write.begin(), write.end());
            }
            return done(joined);
        });
    }
    // Everything written since the last call, joined.
    std::vector<std::uint8_t> Take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::uint8_t> joined;
        for (const auto& write : writes_) {
            joined.insert(joined.end(), write.begin(), write.end());
        }
        writes_.clear();
        return joined;
    }
    std::vector<std::vector<std::uint8_t>> TakeWrites()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(writes_);
    }

private:
    bool framed_;
    std::mutex mutex_;
    std::condition_variable written_;
    std::vector<std::vector<std::uint8_t>> writes_;
};

// A configuration holding one default global sampling record.
inline TavorinConfig DefaultSampling()
{
    TavorinConfig config;
    config.AddConfig(std::make_shared<GlobalSamplingConfig>());
    return config;
}

// The payloads of the valid frames of a byte stream, and their versions.
struct ParsedStream {
    std::vector<std::vector<std::uint8_t>> payloads;
    std::vector<ProtocolVersion> versions;
    unsigned rejected = 0;
};

inline ParsedStream ParseFrames(const std::vector<std::uint8_t>& stream)
{
    ParsedStream parsed;
    ScanFrames(
        stream,
        [&](unsigned start, unsigned end, ProtocolVersion version) {
            parsed.payloads.emplace_back(stream.begin() + start, stream.begin() + end);
            parsed.versions.push_back(version);
        },
        [&](unsigned) { ++parsed.rejected; });
    return parsed;
}

// The samples of every data frame in `stream`, decoded as the link decodes
// them, each handed to `take` with the address of the node that sent it.
template <typename Take>
void DecodeDataFrames(const std::vector<std::uint8_t>& stream, TransformSample& ts, Take take)
{
    for (const auto& payload : ParseFrames(stream).payloads) {
        auto headers = std::make_shared<HeaderMap>();
        const auto size = static_cast<unsigned>(payload.size());
        const unsigned pos = GeneralProtocolHeader::parse(nullptr, payload, 0, size, headers);
        std::vector<Sample> samples;
        std::vector<TavorinConfig> configs;
        std::vector<TavorinCommands> commands;
        DataProtocolHeader::parse(payload, pos, size, *headers, ts, samples, configs, commands);
        take(AddressingProtocolHeader::getHeader(*headers)->source, samples);
    }
}

// A device whose node 5 streams one three-value channel from the start.
inline std::unique_ptr<SimDevice> StreamingDevice(SimDevice::Options options = {})
{
    options.streamAtOnce = true;
    auto device = std::make_unique<SimDevice>(options);
    SimNodeSpec node;
    node.address = 5;
    node.config = DefaultSampling();
    node.channels = {{0, Channel(16, 3)}};
    device->AddNode(node);
    return device;
}

// The payload of a golden frame, to build other versions of it.
inline std::vector<std::uint8_t> PayloadOf(const std::vector<std::uint8_t>& frame)
{
    const auto parsed = ParseFrames(frame);
    return parsed.payloads.empty() ? std::vector<std::uint8_t>{} : parsed.payloads.front();
}

}  // namespace tavorin::sim::test

namespace tavorin::sim::test {

// The big-endian checksum a loader expects for the chunks, as sent.
inline std::vector<std::uint8_t> ImageChecksum(const std::vector<std::vector<std::uint8_t>>& chunks)
{
    std::vector<std::uint8_t> image;
    for (const auto& chunk : chunks) {
        image.insert(image.end(), chunk.begin(), chunk.end());
    }
    const auto crc = LoaderChecksum(image.data(), image.size());
    return {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
}

// A frame around a payload as a link writes it, without fill.
inline std::vector<std::uint8_t> Wrap(const std::vector<std::uint8_t>& payload, ProtocolVersion version)
{
    std::vector<std::uint8_t> frame = {0x01, 0x2F, static_cast<std::uint8_t>(version)};
    const auto length = static_cast<unsigned>(payload.size());
    if (version == PROTOCOL_VERSION_3) {
        frame.push_back(static_cast<std::uint8_t>(length));
    } else {
        frame.push_back(static_cast<std::uint8_t>(length >> 8));
        frame.push_back(static_cast<std::uint8_t>(length));
    }
    frame.insert(frame.end(), payload.begin(), payload.end());
    const std::size_t fcsAt = frame.size();
    frame.resize(fcsAt + (version == PROTOCOL_VERSION_3 ? 1 : 2), 0);
    frame.push_back(0x03);
    const unsigned fcs = SerialHeader::calcFCS(frame.data());
    if (version == PROTOCOL_VERSION_3) {
        frame[fcsAt] = static_cast<std::uint8_t>(fcs);
    } else {
        frame[fcsAt] = static_cast<std::uint8_t>(fcs >> 8);
        frame[fcsAt + 1] = static_cast<std::uint8_t>(fcs);
    }
    return frame;
}

// A device on a capturing transport, with a clock the test moves.
class SimDeviceFixture : public ::testing::Test {
protected:
    void Make(SimDevice::Options options = {})
    {
        options.clock = [this] { return now; };
        device = std::make_unique<SimDevice>(options);
        device->Attach(transport);
    }
    static SimNodeSpec Spec(unsigned address, TavorinConfig config = DefaultSampling())
    {
        SimNodeSpec node;
        node.address = address;
        node.config = std::move(config);
        node.identity = NodeIdentity::Node(32, address);
        return node;
    }
    void AddNode(unsigned address, TavorinConfig config = DefaultSampling())
    {
        device->AddNode(Spec(address, std::move(config)));
    }
    // The payloads the device sent in answer to `frame`.
    std::vector<std::vector<std::uint8_t>> Exchange(const std::vector<std::uint8_t>& frame)
    {
        device->Receive(frame);
        return ParseFrames(transport->Take()).payloads;
    }
    // A link's frame: addressing from the host to `dest`, then `extra`.
    static std::vector<std::uint8_t> HostFrame(unsigned dest, const std::shared_ptr<SubProtocolHeader>& extra,
                                               const std::vector<std::uint8_t>& body)
    {
        auto headers = std::make_shared<HeaderMap>();
        (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(0, dest, false, 0);
        (*headers)[extra->type] = extra;
        return SerialHeader::Create(headers, body, 4, PROTOCOL_VERSION_4);
    }
    static std::vector<std::uint8_t> CommandFrame(unsigned dest, const std::shared_ptr<TavorinCommand>& command)
    {
        return HostFrame(dest, std::make_shared<DataProtocolHeader>(QDP, 0), TavorinCommands(command).GetBytes());
    }
    static std::vector<std::uint8_t> ServiceFrame(unsigned dest, ServiceGroup group, std::uint8_t type)
    {
        return HostFrame(dest, std::make_shared<ServiceProtocolHeader>(group, type, std::vector<std::uint8_t>{}, 7, 1),
                         {});
    }
    // The bytes a transport carries: the headers of `inner`, then the body.
    static std::vector<std::uint8_t> Carried(const std::shared_ptr<SubProtocolHeader>& inner,
                                             const std::vector<std::uint8_t>& body)
    {
        HeaderMap headers;
        headers[inner->type] = inner;
        auto bytes = GeneralProtocolHeader::getBytes(headers);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }
    // One unfragmented transport message.
    static std::vector<std::uint8_t> TransportFrame(unsigned dest, const std::vector<std::uint8_t>& carried,
                                                    bool reliable, std::uint8_t seqID)
    {
        const auto size = static_cast<std::uint16_t>(carried.size());
        return HostFrame(dest, std::make_shared<TransportProtocolHeader>(false, reliable, seqID, size, 1, 0, 0, 0),
                         carried);
    }
    // A transport message cut into frames of `frameSize` bytes, the last
    // filled with zero.
    static std::vector<std::vector<std::uint8_t>> FragmentFrames(unsigned dest,
                                                                 const std::vector<std::uint8_t>& carried,
                                                                 bool reliable, std::uint8_t seqID, unsigned frameSize)
    {
        const auto count = static_cast<unsigned>((carried.size() + frameSize - 1) / frameSize);
        const auto size = static_cast<std::uint16_t>(carried.size());
        std::vector<std::vector<std::uint8_t>> frames;
        for (unsigned k = 0; k < count; ++k) {
            const auto from = carried.begin() + k * frameSize;
            std::vector<std::uint8_t> part(from, from + std::min<std::ptrdiff_t>(frameSize, carried.end() - from));
            part.resize(frameSize, 0);
            const auto header = std::make_shared<TransportProtocolHeader>(
                true, reliable, seqID, size, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(k / 4),
                static_cast<std::uint8_t>(k % 4), 0);
            frames.push_back(HostFrame(dest, header, part));
        }
        return frames;
    }
    // The items after the data tag of a payload.
    static std::vector<std::uint8_t> Items(const std::vector<std::uint8_t>& payload)
    {
        auto headers = std::make_shared<HeaderMap>();
        const unsigned start =
            GeneralProtocolHeader::parse(nullptr, payload, 0, static_cast<unsigned>(payload.size()), headers);
        return {payload.begin() + start, payload.end()};
    }

    std::uint64_t now = 1'000'000;
    std::shared_ptr<CaptureTransport> transport = std::make_shared<CaptureTransport>();
    std::unique_ptr<SimDevice> device;
};

}  // namespace tavorin::sim::test
