// Builds own binary logs for the tests of the readers and the writer: the
// magic, a source information record, per-node identification and
// configuration records and data records at chosen frame numbers, written
// plain or compressed by the file name's suffix.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "data/TavorinConfig.h"
#include "dll/LogSettings.h"
#include "io/headers/SubProtocolHeader.h"

namespace tavorin::test {

// One node as the writer of a live recording describes it.
struct LogFixtureNode {
    unsigned node = 1;
    bool routed = false;
    // Raw version and serial-number responses; an empty one gives no record.
    std::vector<std::uint8_t> version;
    std::vector<std::uint8_t> serial;
    TavorinConfig config;
};

class LogFixture {
public:
    // The magic alone.
    LogFixture();
    // The magic; then the source information record when its encoding is
    // not empty.
    explicit LogFixture(const LogWriterSourceInfo& info);
    // Without a magic, like a node's file or a continued append.
    static LogFixture Bare();

    // Version and serial-number records (each when known), then the
    // configuration record.
    LogFixture& Node(const LogFixtureNode& node);
    LogFixture& Nodes(const std::vector<LogFixtureNode>& nodes);
    // A data record of the node at the frame number, carrying `items`.
    LogFixture& Data(unsigned node, unsigned frame, const std::vector<std::uint8_t>& items, bool routed = false,
                     TavorinProtocol protocol = QDP);
    // Any bytes, for example a broken record.
    LogFixture& Raw(const std::vector<std::uint8_t>& bytes);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // Compressed by the name's suffix (".gz", ".bz2", ".z").
    void Write(const std::filesystem::path& path) const;

    // Source information without any field, not even the version text.
    static LogWriterSourceInfo EmptyInfo();
    // The records one node gets, in the writer's order.
    static std::vector<std::uint8_t> NodeRecords(const LogFixtureNode& node);

private:
    struct NoMagic {};
    explicit LogFixture(NoMagic) {}
    std::vector<std::uint8_t> bytes_;
};

// What a crash or a bad medium does to a compressed log.
enum class CompressedDamage {
    // Only the first half of the file is there.
    CutInHalf,
    // The checksum at the end no longer matches.
    ChecksumFlipped,
    // A few bytes in the middle of the file are inverted.
    BytesFlippedMidStream,
};
// Damages the compressed file in place; its suffix says where the checksum lies.
void damageCompressed(const std::filesystem::path& path, CompressedDamage damage);

}  // namespace tavorin::test
