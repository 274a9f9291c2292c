// Node-wide IO settings that apply to all ports at once, carried by the
// common entries of an IO configuration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"

namespace tavorin {

enum class IOCommonModeID : std::uint32_t {
    // The synchronisation and output supply of the KorGW gateways.
    KorGWSync = 0,
};

struct IOCommonDescriptorText;

// A setting on the wire is its id byte (bit 7 set by the entry as the
// common mark) and the setting's fields: 4 bytes for id 0, 1 for others.
class IOCommonDescriptor {
public:
    explicit IOCommonDescriptor(IOCommonModeID commonID);
    // Reads the id from byte 0 of `length` bytes (without the common mark);
    // none is read from 0 bytes (logged, the id stays 1).
    IOCommonDescriptor(const unsigned char* data, unsigned length);
    // Reads `commonID` (0 when absent).
    explicit IOCommonDescriptor(const std::wstring& text);
    virtual ~IOCommonDescriptor() = default;

    // Appends the id byte.
    virtual void GetBytes(std::vector<unsigned char>& bytes) const;
    // " --commonID=<id>", without a class word.
    virtual std::wstring ToString() const;

    IOCommonModeID GetCommonModeID() const { return commonID; }
    int GetDescrLength() const { return descrLength; }
    // Derives the setting's length from an id.
    void SetDescrLength(IOCommonModeID id);
    static boost::program_options::options_description GetOptionDescription();

protected:
    IOCommonDescriptor(const IOCommonDescriptor&) = default;
    IOCommonDescriptor& operator=(const IOCommonDescriptor&) = default;

    // A reader that finds no id leaves it at 1, which no class takes.
    IOCommonModeID commonID = IOCommonModeID{1};
    int descrLength = 0;

    // Replaces an id read or parsed that is not this class's own, with a
    // warning when one was given.
    void TakeOwnID(IOCommonModeID own, const char* className, bool given);

    friend struct IOCommonDescriptorText;
};

// Bytes after the id: the revision (3 bits) over a reserved field (5 bits);
// the output-supply flag; a reserved byte.
class IOCommonDescriptorKorGWSync : public IOCommonDescriptor {
public:
    // 3 bits travel.
    std::uint8_t syncRev = 0;
    // 5 bits travel.
    std::uint8_t syncReserved = 0;
    // The ports' output supply is 6.6 V instead of 5 V.
    bool select6v6Over5v = false;

    IOCommonDescriptorKorGWSync();
    // `length` must be the setting's 4 bytes; other lengths are logged and
    // give the defaults.
    IOCommonDescriptorKorGWSync(const unsigned char* data, unsigned length);
    // A foreign `commonID` is replaced by 0 with a warning.
    explicit IOCommonDescriptorKorGWSync(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
