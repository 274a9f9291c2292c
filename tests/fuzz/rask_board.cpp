// Fuzz target for the vibration-monitor board record, read from bytes
// (first byte even) or from text (odd); the rest is the record. Checks:
// RoundTrip.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RoundTrip.h"
#include "data/config/RaskBoardConfig.h"

namespace {

using namespace tavorin;

struct Board {
    static RaskBoardConfig Read(const std::uint8_t* data, std::size_t size)
    {
        return RaskBoardConfig(data, static_cast<unsigned>(size));
    }
    static RaskBoardConfig Parse(const std::wstring& text) { return RaskBoardConfig(text); }
    static std::vector<unsigned char> Write(const RaskBoardConfig& record)
    {
        std::vector<unsigned char> bytes;
        record.GetBytes(bytes);
        return bytes;
    }
    static void Use(const RaskBoardConfig& record)
    {
        record.voltageIEPE.ToSimpleString();
        for (const auto& board : record.nonDiffBoard) {
            for (const auto& channel : board.channelConfig) {
                channel.ToSimpleString();
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::readOne<Board>(data, size);
}
