// The 2-byte header of every variable-length record: a revision and the
// record's total length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/AbstractConfig.h"
#include "dll/DebugLog.h"

namespace tavorin {

// Byte 0 bits 7-4: revision; bits 3-0 of byte 0 and byte 1: the record's
// total length, 12 bits, header included.
class GenericConfig : public AbstractConfig {
public:
    // Only the low 4 bits reach the byte form.
    std::uint8_t configRevision = 0;

    GenericConfig() = default;
    // Takes the revision; the caller guarantees the 2 header bytes.
    explicit GenericConfig(const unsigned char* bytes);
    explicit GenericConfig(const std::wstring& text);
    ~GenericConfig() override = default;

    // The most bytes the 12-bit length field of the header can describe.
    static constexpr unsigned kMaxTotalLength = 4095;

    static unsigned GetLength(const unsigned char* bytes);
    static unsigned GetHeaderSize() { return 2; }

    // Appends the header with a zero length; the record sets it afterwards.
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    // " --configRevision=<n>", without a class word.
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();

protected:
    GenericConfig(const GenericConfig&) = default;
    // The header keys' part of a record's TextBounds.
    text::Bounds HeaderTextBounds(std::string& refusal) const;
    GenericConfig& operator=(const GenericConfig&) = default;

    // Writes the total length of the record appended at `start` into its
    // header. A record of 4096 bytes or more cannot be described: it is
    // taken back out of `bytes` and refused with a level-0 line naming
    // `owner` and a std::runtime_error.
    static void SetTotalLength(std::vector<unsigned char>& bytes, std::size_t start, const char* owner);
    // The total length in the header at `bytes`. One beyond `inputLength` is
    // refused from `source`: "<owner> totalLength > input: <total> > <input>"
    // at level 0 and a std::runtime_error "<owner> totalLength > input".
    static unsigned TotalLengthWithin(const unsigned char* bytes, unsigned inputLength, const char* owner,
                                      const debug::Source& source);
};

}  // namespace tavorin
