// How a node's IO ports are set up (other-axis sensor 1): a list of
// entries, each for one port (its mode descriptors) or common to all ports
// (a node-wide setting).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/IOCommonDescriptor.h"
#include "data/config/IOModeDescriptor.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {

enum class IOConfigurationDescriptorType : std::uint32_t {
    Specific = 0,
    Common = 1,
    // The readers' starting value; never kept in a list.
    Undetermined = 2,
};

// The header of one entry: its length byte (the entry's bytes, this one
// included), then the kind in bit 7 of the next byte.
class IOConfigurationDescriptor {
public:
    IOConfigurationDescriptorType confDescriptorType;
    // The length byte as received; 0 for entries not read from bytes.
    std::uint8_t ioLength = 0;

    explicit IOConfigurationDescriptor(IOConfigurationDescriptorType type);
    // Reads the header when `length` is at least 2; otherwise logs and the
    // kind stays undetermined.
    IOConfigurationDescriptor(const unsigned char* data, unsigned length);
    // The kind of an entry's text form: specific when it has the key
    // ioSpecificDescriptor, else common.
    explicit IOConfigurationDescriptor(const std::wstring& text);
    virtual ~IOConfigurationDescriptor() = default;

    // The header appends nothing and has empty texts.
    virtual void GetBytes(std::vector<unsigned char>& bytes) const;
    virtual std::wstring ToString() const;
    virtual std::wstring ToSimpleString() const;

    IOConfigurationDescriptorType GetConfDescriptorType() const { return confDescriptorType; }
    std::uint8_t GetIOLength() const { return ioLength; }
    static boost::program_options::options_description GetOptionDescription();

protected:
    IOConfigurationDescriptor(const IOConfigurationDescriptor&) = default;
    IOConfigurationDescriptor& operator=(const IOConfigurationDescriptor&) = default;

    // Writes the length of the entry appended at `start` into its first
    // byte. An entry longer than the byte can count is taken back out of
    // `bytes` and refused with a level-0 line and a std::runtime_error.
    static void SetEntryLength(std::vector<unsigned char>& bytes, std::size_t start, const char* className);
};

// One port: its number in bits 6-0 of the second byte, then its mode
// descriptors back to back. A port without descriptors is disabled.
class IOConfigurationDescriptorSpecific : public IOConfigurationDescriptor {
public:
    // 0 to 127 on the wire; ports are shown numbered from 1.
    std::uint8_t ioID = 0;
    std::vector<std::shared_ptr<IOModeDescriptor>> modeDescriptors;

    explicit IOConfigurationDescriptorSpecific(std::uint8_t ioID);
    // Reads an entry of `length` bytes (its length byte). An unknown mode id
    // is logged and skipped as one byte; a descriptor that runs past the
    // entry is logged and ends the entry's descriptors.
    IOConfigurationDescriptorSpecific(const unsigned char* data, unsigned length);
    explicit IOConfigurationDescriptorSpecific(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    // The mode descriptors' readable forms joined by "; ".
    std::wstring ToSimpleString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

// A node-wide setting: the setting's id byte carries the common mark.
class IOConfigurationDescriptorCommon : public IOConfigurationDescriptor {
public:
    // Empty when the received setting was unknown; such an entry writes
    // nothing.
    std::shared_ptr<IOCommonDescriptor> commonDescriptor;

    IOConfigurationDescriptorCommon();
    IOConfigurationDescriptorCommon(const unsigned char* data, unsigned length);
    // Without ioCommonDescriptor it holds a default gateway setting.
    explicit IOConfigurationDescriptorCommon(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

// The entries back to back, no count and no terminator; each entry is of
// the kind of its class.
class IOConfiguration : public SpecificSensorSettings {
public:
    // In wire order; copies of the configuration share them.
    std::vector<std::shared_ptr<IOConfigurationDescriptor>> descriptors;

    IOConfiguration() = default;
    // Reads the entries from `offset` up to `length` of a descriptor's
    // bytes. An entry that cannot be read is logged and ends the list; the
    // entries before it are kept.
    IOConfiguration(const unsigned char* data, unsigned offset, unsigned length);
    // Throws std::runtime_error when the outer text cannot be parsed; an
    // entry that fails is logged and left out.
    explicit IOConfiguration(const std::wstring& text);

    // Appends every entry. An entry longer than 255 bytes is refused: then
    // nothing is appended and std::runtime_error is thrown.
    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    // One line per port, in port order: "  I/O port <n>: <settings>".
    std::wstring ToSimpleString() const;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
