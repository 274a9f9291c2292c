// The channel settings of the data-acquisition product: a list of small
// tagged entries (an ID byte and a payload of the ID's layout) that a
// single-axis descriptor of sensor 2 carries, and the list of capability
// entries that its capability descriptor carries. The entries of each ID are
// in the family headers VyraDAQInputStage, VyraDAQHardwareGain,
// VyraDAQAutoRail, VyraDAQUserGPIO and VyraDAQMetadata.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {

// The IDs of the channel entries; the channel commands use the same numbers.
enum class VyraDAQDescriptorID : std::uint8_t {
    InputStage = 0,
    SEHVFrontEnd = 1,
    DLVFrontEnd = 2,
    DCAFrontEnd = 3,
    HardwareGain = 4,
    HardwareBias = 5,
    CurrentSource = 6,
    UserPower = 7,
    TEDS = 8,
    AutoRail = 9,
    WakeupSource = 10,
    TriggerSource = 11,
    LedBehavior = 12,
    ADC = 13,
    UserGPIO = 14,
    UserCalibration = 15,
    Metadata = 16,
    // An entry whose ID the program does not know, kept whole.
    Unknown = 17,
};

// Base of the channel configuration entries. An entry is its ID byte and a
// payload; the base alone writes the ID byte and " --descrID=<id>".
class VyraDAQChannelConfig {
public:
    using Family = VyraDAQChannelConfig;

    VyraDAQDescriptorID descrID = VyraDAQDescriptorID::Unknown;

    explicit VyraDAQChannelConfig(VyraDAQDescriptorID descrID);
    // The entry's ID byte at `data`; IDs of 18 and above, and no bytes, read
    // as Unknown.
    VyraDAQChannelConfig(const unsigned char* data, unsigned length);
    // The `descrID` key (default 17; its low 8 bits).
    explicit VyraDAQChannelConfig(const std::wstring& text);
    virtual ~VyraDAQChannelConfig() = default;

    virtual void GetBytes(std::vector<unsigned char>& bytes) const;
    virtual std::wstring ToString() const;
    // Whether the text form would read this back inside its bounds,
    // answered from the fields; Unknown where only the text can tell.
    virtual text::Bounds TextBounds(std::string& /*refusal*/) const { return text::Bounds::Unknown; }

    VyraDAQDescriptorID GetDescrID() const { return descrID; }
    // The whole length of an entry of this ID, ID byte included. The
    // parameter counts for three IDs: the GPIO mode (user GPIO), the
    // metadata byte count (metadata) and the entry's length (unknown).
    unsigned GetLength(unsigned parameter) const;

    static boost::program_options::options_description GetOptionDescription();

protected:
    VyraDAQChannelConfig(const VyraDAQChannelConfig&) = default;
    VyraDAQChannelConfig& operator=(const VyraDAQChannelConfig&) = default;
};

// Base of the channel capability entries: the same shape as the
// configuration entries, their own lengths.
class VyraDAQChannelCapability {
public:
    using Family = VyraDAQChannelCapability;

    VyraDAQDescriptorID descrID = VyraDAQDescriptorID::Unknown;

    explicit VyraDAQChannelCapability(VyraDAQDescriptorID descrID);
    // The entry's ID byte at `data`, unchanged; no bytes read as Unknown.
    VyraDAQChannelCapability(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapability(const std::wstring& text);
    virtual ~VyraDAQChannelCapability() = default;

    virtual void GetBytes(std::vector<unsigned char>& bytes) const;
    virtual std::wstring ToString() const;
    // Whether the text form would read this back inside its bounds,
    // answered from the fields; Unknown where only the text can tell.
    virtual text::Bounds TextBounds(std::string& /*refusal*/) const { return text::Bounds::Unknown; }

    VyraDAQDescriptorID GetDescrID() const { return descrID; }
    // The parameter counts for the unknown entry only: its length.
    unsigned GetLength(unsigned parameter) const;

    static boost::program_options::options_description GetOptionDescription();

protected:
    VyraDAQChannelCapability(const VyraDAQChannelCapability&) = default;
    VyraDAQChannelCapability& operator=(const VyraDAQChannelCapability&) = default;
};

// What every entry class shares: its byte form, text form and option table
// follow the class's table of fields (data/config/VyraDAQEntryForm.h).
template <class Entry, class Family>
class VyraDAQEntry : public Family {
public:
    // Appends exactly GetLength bytes for the ID the entry holds; what does
    // not fit them (an ID from text that is not the class's own, values
    // beyond the entry) is left out with a level -1 line.
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    static boost::program_options::options_description GetOptionDescription();

protected:
    using Family::Family;

    // The entry's own fields from its bytes, read only within `length` (a
    // field beyond it logs at level 0 and throws std::runtime_error), or from
    // its text form.
    void Read(const unsigned char* data, unsigned length);
    void Read(const std::wstring& text);
};

// The configuration entries of one channel, in ascending ID order.
class VyraDAQSettings : public SpecificSensorSettings {
public:
    std::vector<std::shared_ptr<VyraDAQChannelConfig>> descriptors;

    VyraDAQSettings() = default;
    // Reads the entries from position `offset` up to `totalLength` of the
    // holder's descriptor at `data`. An entry that does not fit ends the list
    // with a level 0 line, keeping the entries before it; a second entry of
    // an ID is dropped with a level -1 line. Up to `fill` zero bytes at the
    // end may be the holder's padding (a header that counts its length in
    // 4-byte words): they are not read when they would make an incomplete
    // entry or follow another entry (an all-zero entry has the lowest ID,
    // which no entry of a list written in order follows). Never throws.
    VyraDAQSettings(const unsigned char* data, unsigned offset, unsigned totalLength, unsigned fill = 0);
    // Throws std::runtime_error when the list's own options cannot be
    // parsed; an entry that cannot be read is logged and left out.
    explicit VyraDAQSettings(const std::wstring& text);

    // Appends the entries in list order; `descriptorOffset` is not used. An
    // entry that cannot be written throws and leaves `bytes` unchanged.
    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    // Always empty.
    std::wstring ToSimpleString() const;
    static boost::program_options::options_description GetOptionDescription();
};

// The capability entries of one channel, in ascending ID order.
class VyraDAQCapabilities : public SpecificSensorSettings {
public:
    std::vector<std::shared_ptr<VyraDAQChannelCapability>> descriptors;

    VyraDAQCapabilities() = default;
    // As VyraDAQSettings reads its entries.
    VyraDAQCapabilities(const unsigned char* data, unsigned offset, unsigned totalLength, unsigned fill = 0);
    explicit VyraDAQCapabilities(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    // Always empty.
    std::wstring ToSimpleString() const;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
