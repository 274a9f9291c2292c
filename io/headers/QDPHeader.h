// The data sub-header: marks where a message's item list begins. It has no
// bytes of its own; its type (QDP or QDP2) gives the width of the items'
// length prefix. Also the decoder of that item list and of the source
// information record of recorded logs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

class IOConfigSpecificCommand;
class LogWriterSourceInfo;
class TavorinCommands;
class TavorinConfig;
class TransformSample;
struct Sample;

class DataProtocolHeader final : public SubProtocolHeader {
public:
    // The version is read from data[0], the item list's first byte.
    DataProtocolHeader(TavorinProtocol type, const std::uint8_t* data);
    DataProtocolHeader(TavorinProtocol type, std::uint8_t version);

    // Appends nothing: the tag alone marks the item list.
    void getBytes(std::vector<std::uint8_t>& out) const override;

    // The map's entry of `type` (QDP or QDP2), or empty after a level-1 line.
    static std::shared_ptr<SubProtocolHeader> getHeader(const HeaderMap& headers, TavorinProtocol type);

    // The item list of bytes[pos, end) of the node the addressing header
    // names; returns the position where the walk stopped.
    static unsigned parse(const std::vector<std::uint8_t>& bytes, unsigned pos, unsigned end, HeaderMap& headers,
                          TransformSample& ts, std::vector<Sample>& samples, std::vector<TavorinConfig>& configs,
                          std::vector<TavorinCommands>& commands);
    static unsigned parse(const std::vector<std::uint8_t>& bytes, unsigned pos, unsigned end, TavorinProtocol type,
                          unsigned addrID, unsigned sn, TransformSample& ts, std::vector<Sample>& samples,
                          std::vector<TavorinConfig>& configs, std::vector<TavorinCommands>& commands);

    // What an item list's sample blocks need: whether it has any, and
    // whether one cannot be sized with what is known of the node now (a
    // channel the node's identity maps, not known yet); and whether it
    // carries a configuration. Changes nothing.
    struct Blocks {
        bool samples = false;
        bool unsized = false;
        bool configurations = false;
    };
    static Blocks probeBlocks(const std::vector<std::uint8_t>& bytes, unsigned pos, unsigned end,
                              const HeaderMap& headers, TransformSample& ts);

    // The frame an IO response or event belongs to; 0 when it has none.
    static unsigned getFrameNrFromIOCommand(const IOConfigSpecificCommand& command, const TransformSample& ts);

    // The byte form of a log's source information; empty when it holds nothing.
    static std::vector<std::uint8_t> encodeInfo(const LogWriterSourceInfo& info);
    // Fills info from the form at bytes[start, end); returns where to go on.
    static unsigned decodeInfo(const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end,
                               LogWriterSourceInfo& info);

private:
    // Calls onItem(kind, start, size) for each item of bytes[pos, end) of a
    // QDP or QDP2 list (the kind is the item's first byte); returns where it
    // stopped.
    template <class LongPackets, class OnItem>
    static unsigned walkItems(const std::vector<std::uint8_t>& bytes, unsigned pos, unsigned end, TavorinProtocol type,
                              const LongPackets& longPackets, const OnItem& onItem);
};

}  // namespace tavorin
