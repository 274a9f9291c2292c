// Small firmware update files and HEX texts for tests, built in place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/Bytes.h"
#include "data/Encoding.h"
#include "data/FirmwareUpdateFile.h"
#include "data/Strings.h"

namespace tavorin::test {

using Bytes = std::vector<unsigned char>;

inline Bytes HexBytes(const std::string& text)
{
    return utils::fromHex(utils::str2wstr(text));
}

inline Bytes U32(std::uint32_t value)
{
    Bytes bytes(4);
    utils::setUnsigned(bytes.data(), value, 32);
    return bytes;
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const auto& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// The header after the magic, with the optional fields its layout carries.
inline Bytes FwuHeader(std::uint32_t fileVersion, std::uint32_t layoutVersion, std::uint32_t count,
                       std::uint32_t firmwareID = 2, std::uint8_t advice = 0)
{
    Bytes bytes = Join({U32(fileVersion), U32(layoutVersion), U32(11), U32(0xFFFFFFFF)});
    if (layoutVersion > 0x103FF) {
        bytes.push_back(advice);
    }
    if (layoutVersion > 0x104FF) {
        const Bytes id = U32(firmwareID);
        bytes.insert(bytes.end(), id.begin(), id.end());
    }
    const Bytes targets = U32(count);
    bytes.insert(bytes.end(), targets.begin(), targets.end());
    return bytes;
}

// After the magic: one target 0.11.3 on board 0x123456, boot time 2, named
// "main", an empty loader, an image of DE AD BE EF at 0x08000000 and an
// empty binary file (86 bytes).
inline Bytes ExampleFwuBody()
{
    return HexBytes(
        "00010800 00010800 0000000B FFFFFFFF 00 00000002 00000001"
        "00000B03 00123456 00000000 00000002 00000004 6D61696E"
        "00000000 00000000"
        "00000800 00000001 00 08000000 00000004 DEADBEEF"
        "00000000 00000000");
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

inline Bytes WithMagic(const Bytes& body)
{
    Bytes bytes(FirmwareUpdateFile::magic.begin(), FirmwareUpdateFile::magic.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

inline Bytes FwuBytes(FirmwareUpdateFile& file)
{
    Bytes body;
    file.GetBytes(body);
    return WithMagic(body);
}

inline std::shared_ptr<HexFile> Image(std::initializer_list<std::pair<std::uint32_t, Bytes>> segments,
                                      HexRecordType type = HexData)
{
    auto image = std::make_shared<HexFile>();
    for (const auto& [address, data] : segments) {
        image->AddSegment(address, type, data);
    }
    return image;
}

}  // namespace tavorin::test
