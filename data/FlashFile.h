// One record of the flash record stream (own binary logs, nodes' flash
// files) decoded; the file's transformer learns each node's configuration,
// commands, service responses and gyroscope bias tables from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

class LogWriterSourceInfo;
class ServiceResponse;
class TavorinCommands;
class TavorinConfig;
class TransformSample;
struct Sample;

class FlashFile {
public:
    static constexpr std::uint32_t kNoType = 0xFFFFFFFF;

    // pos is where the record's type byte lies in `bytes`; nodeID is the
    // node to assume when the record names none. Problems are logged; the
    // object then holds what was decoded so far.
    FlashFile(const std::vector<std::uint8_t>& bytes, unsigned pos, TransformSample& ts, unsigned nodeID);
    ~FlashFile();
    FlashFile(const FlashFile&) = delete;
    FlashFile& operator=(const FlashFile&) = delete;

    // Takes the sample number from the record's IO events while it has none.
    void GetSNFromIOCommand(const TransformSample& ts);
    // A gyroscope bias table of `size` bytes rendered as text; entries that
    // would lie beyond the table are rendered empty.
    std::string parseGyroBiasTable(const std::uint8_t* table, std::size_t size) const;

    unsigned nodeID;
    std::wstring portName;
    std::uint32_t sn = 0;
    std::uint32_t fileType = kNoType;
    TavorinProtocol protocol = Invalid;
    std::shared_ptr<std::vector<Sample>> samples;
    std::shared_ptr<std::vector<TavorinConfig>> configs;
    std::shared_ptr<std::vector<TavorinCommands>> commands;
    std::shared_ptr<ServiceResponse> serviceResponse;
    std::shared_ptr<LogWriterSourceInfo> sourceInfo;

private:
    // Each returns the read position after the record's content.
    std::size_t ParseNodeData(const std::vector<std::uint8_t>& bytes, std::size_t pos, TransformSample& ts);
    std::size_t ParseMessage(const std::vector<std::uint8_t>& bytes, std::size_t pos, TransformSample& ts);
    std::size_t ParseConfigFile(const std::vector<std::uint8_t>& bytes, std::size_t pos, TransformSample& ts);
    void DecodeServiceResponse(const std::vector<std::uint8_t>& bytes, std::size_t headerEnd,
                               const HeaderMap& headers, TransformSample& ts);
    // Appends one rendered table per bias block from q on; returns where
    // the blocks end.
    std::size_t ParseBiasBlocks(const std::vector<std::uint8_t>& bytes, std::size_t q, TransformSample& ts) const;
};

}  // namespace tavorin
