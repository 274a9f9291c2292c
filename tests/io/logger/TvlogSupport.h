// Shared pieces of the own binary log writer's tests: settings, a table fake
// of the node-data source, packets and readers of what was written.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/Bytes.h"
#include "data/DeviceInfo.h"
#include "dll/LogColumns.h"
#include "io/ConnectionHandler.h"
#include "io/logger/TvlogWriter.h"
#include "support/LogFixture.h"

namespace tavorin::test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Supplies what a writer test needs around the writer: settings for one log file, packets to feed
// in, and readers that turn the written file back into bytes or single records. TableNodeSource
// takes the place of the LogColumns node source while it lives, so node questions are answered
// from a table the test fills and may change between writes. Tests compare a file after the
// writer's Close, since records can stay buffered until then.
inline LogWriterSettings tvlogSettings(const fs::path& logfile, ExistBehaviour behaviour,
                                       const std::wstring& description = L"")
{
    LogWriterSettings settings;
    settings.fileSettings.enableLogging = true;
    settings.fileSettings.logfile = logfile.wstring();
    settings.fileSettings.existBehaviour = behaviour;
    settings.sourceInfo = LogFixture::EmptyInfo();
    settings.sourceInfo.description = description;
    return settings;
}

inline Bytes fileBytes(const fs::path& path)
{
    // A file that cannot be opened gives an empty vector, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline Bytes join(const std::vector<Bytes>& parts)
{
    Bytes joined;
    for (const Bytes& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// A data record of `size` bytes whose frame number is `index`.
inline Bytes packet(unsigned index, std::size_t size = 100)
{
    // 18 bytes of the size are the record's own overhead, so the default of 100 carries 82 payload
    // bytes. A size below 18 would wrap around, as std::size_t is unsigned. The payload repeats
    // the low byte of the index, so it recurs after 256 packets.
    return ConnectionHandler::CreateFlashDumpStr(1, index, false, QDP, Bytes(size - 18, static_cast<std::uint8_t>(index)));
}

// The records behind `start`; fails the test on a record that does not end
// exactly at the end of the file.
inline std::vector<Bytes> records(const Bytes& file, std::size_t start)
{
    std::vector<Bytes> found;
    std::size_t at = start;
    while (at + 5 <= file.size()) {
        const std::uint32_t length = utils::getUnsigned(file.data() + at, 32);
        // The length counts its own four bytes, so a value below 5 is no record, and a length of 0
        // would keep the loop on the same spot for ever.
        if (length < 5 || at + length > file.size()) {
            break;
        }
        found.emplace_back(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + length));
        at += length;
    }
    EXPECT_EQ(at, file.size()) << "bytes left after the last whole record";
    return found;
}

inline bool hasMagic(const Bytes& file)
{
    // The size test comes first because the range below would otherwise run past the end of a
    // short file.
    return file.size() >= 5 && std::string(file.begin(), file.begin() + 5) == "TVLOG";
}

// An empty payload becomes a default-constructed response, which stands for a node that has not
// answered that question.
inline DeviceInfo deviceOf(const LogFixtureNode& node)
{
    const ServiceResponseGetVersion version =
        node.version.empty() ? ServiceResponseGetVersion()
                             : ServiceResponseGetVersion(node.version.data(), 0, static_cast<unsigned>(node.version.size()));
    const ServiceResponseGetSerialNr serial =
        node.serial.empty() ? ServiceResponseGetSerialNr()
                            : ServiceResponseGetSerialNr(node.serial.data(), 0, static_cast<unsigned>(node.serial.size()));
    return DeviceInfo(node.node, node.routed ? DEVICE_CONNECTION_ROUTED : DEVICE_CONNECTION_SERIAL, version, serial);
}

// Answers node questions from a table while it lives; counts how often the
// node ids were asked for.
class TableNodeSource {
public:
    // The callbacks capture this, so the object must stay at its address while installed; that is
    // why copying is deleted. SetNodeSource hands back the source it replaces, which the
    // destructor puts back.
    TableNodeSource()
    {
        LogColumnsNodeSource source;
        source.nodeIDs = [this](const std::wstring&) {
            ++idQueries;
            std::lock_guard<std::mutex> lock(mutex_);
            std::vector<std::uint32_t> ids;
            for (const auto& node : nodes_) {
                ids.push_back(node.node);
            }
            return ids;
        };
        source.deviceInfo = [this](const std::wstring&, std::uint32_t id) {
            const LogFixtureNode node = find(id);
            return deviceOf(node);
        };
        source.configuration = [this](const std::wstring&, std::uint32_t id) { return find(id).config; };
        previous_ = LogColumns::SetNodeSource(source);
    }
    ~TableNodeSource() { LogColumns::SetNodeSource(previous_); }
    TableNodeSource(const TableNodeSource&) = delete;
    TableNodeSource& operator=(const TableNodeSource&) = delete;

    void Set(std::vector<LogFixtureNode> nodes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        nodes_ = std::move(nodes);
    }

    std::atomic<unsigned> idQueries{0};

private:
    // Returns a copy made under the lock, so a later Set cannot change it under the caller. An
    // unknown id gives a default node instead of an error.
    LogFixtureNode find(std::uint32_t id) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& node : nodes_) {
            if (node.node == id) {
                return node;
            }
        }
        return {};
    }

    mutable std::mutex mutex_;
    std::vector<LogFixtureNode> nodes_;
    LogColumnsNodeSource previous_;
};

// Synthetic identities: a layout-1 version payload and a serial number.
inline LogFixtureNode identifiedNode(unsigned id)
{
    LogFixtureNode node;
    node.node = id;
    node.version = {0x40, 0x00, 0x00, 0x00, 0x21, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x02, 0x03};
    // The last byte is the id cut to eight bits, so ids 1 and 257 would share a serial number.
    node.serial = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(id)};
    return node;
}

// Whole seconds, so two changes within one second look the same; -1 when the file cannot be
// queried.
inline std::int64_t modificationTime(const fs::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return -1;
    }
    return status.st_mtim.tv_sec;
}

}  // namespace tavorin::test
