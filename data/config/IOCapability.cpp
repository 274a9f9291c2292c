/*
 * Reads and writes a list of IO port capabilities, as 17-byte entries or as nested option text. A
 * single table ties each capability's name to its member and, by position, to its bit, and the
 * byte reader, the byte writer and the text form all loop over it. The list constructor steps
 * through the data one entry at a time and relies on an entry's ioLength of 0 to learn that the
 * rest was too short.
 */
#include "data/config/IOCapability.h"

#include <iterator>

#include "data/config/NestedTexts.h"

namespace tavorin {
namespace {

using D = IOCapabilityDescriptor;

constexpr unsigned kIOCapabilityIDByte = 0;
constexpr unsigned kIOCapabilityFlagsByte = 1;

// The capabilities in bit order from bit 0 of the first flag byte.
struct Capability {
    // Serves as both the option name and its help text.
    const char* key;
    bool D::*member;
};
// The index in this table is the bit number on the wire, so entries must not be reordered and a
// new capability belongs at the end. The 30 entries fill bytes 1 to 3 and the low six bits of byte
// 4.
constexpr Capability kCapabilities[] = {
    {"capADC", &D::capADC},
    {"capDAC", &D::capDAC},
    {"capOutput10v", &D::capOutput10v},
    {"capOutput6v6", &D::capOutput6v6},
    {"capOutput5v", &D::capOutput5v},
    {"capOutput5v50imp", &D::capOutput5v50imp},
    {"capOutput3v3", &D::capOutput3v3},
    {"capOutput3v350imp", &D::capOutput3v350imp},
    {"capOutputNeg5v50imp", &D::capOutputNeg5v50imp},
    {"capOutputNeg10v", &D::capOutputNeg10v},
    {"capOutputPolarityInverse", &D::capOutputPolarityInverse},
    {"capInputLowThreshold", &D::capInputLowThreshold},
    {"capInputHighThreshold", &D::capInputHighThreshold},
    {"capInputPolarityInverse", &D::capInputPolarityInverse},
    {"capInput50imp", &D::capInput50imp},
    {"capSyncInput", &D::capSyncInput},
    {"capSyncOutput", &D::capSyncOutput},
    {"capTriggerInputStartLog", &D::capTriggerInputStartLog},
    {"capTriggerInputStopLog", &D::capTriggerInputStopLog},
    {"capTriggerInputResetFrameCounter", &D::capTriggerInputResetFrameCounter},
    {"capTriggerInputSendTimestamp", &D::capTriggerInputSendTimestamp},
    {"capTriggerInputEdge", &D::capTriggerInputEdge},
    {"capTriggerInputLevel", &D::capTriggerInputLevel},
    {"capTriggerInputHoldOff", &D::capTriggerInputHoldOff},
    {"capTriggerOutputPulse", &D::capTriggerOutputPulse},
    {"capTriggerOutputLevel", &D::capTriggerOutputLevel},
    {"capTriggerOutputToggle", &D::capTriggerOutputToggle},
    {"capTriggerOutputStartLog", &D::capTriggerOutputStartLog},
    {"capTriggerOutputStopLog", &D::capTriggerOutputStopLog},
    {"capTriggerOutputResetFrameCounter", &D::capTriggerOutputResetFrameCounter},
};

const text::Form<IOCapabilityDescriptor>& entryForm()
{
    // The field list is built by a lambda that is called on the spot, so the flags can come from
    // the table and their text order follows the bit order.
    static const text::Form<D> form{"IOCapabilityDescriptor", [] {
        std::vector<text::Field<D>> fields{text::Unsigned("ioID", &D::ioID, 0, "ioID").Cut()};
        for (const Capability& capability : kCapabilities) {
            fields.push_back(text::Flag(capability.key, capability.member, false, capability.key));
        }
        return fields;
    }()};
    return form;
}

const text::Form<IOCapability>& ioCapabilityListForm()
{
    // The builder turns the text of one nested entry into a shared descriptor, by way of the
    // descriptor's own text constructor.
    static const text::Form<IOCapability> form{"IOCapability", {
        nested::List("ioCapability", &IOCapability::descriptors, nested::ListHelp("Add I/O Capabilities"),
                     nested::Builder<D>([](const std::wstring& text) { return std::make_shared<D>(text); })),
    }};
    return form;
}

}  // namespace

IOCapabilityDescriptor::IOCapabilityDescriptor(const unsigned char* data, unsigned available)
{
    // Checked before any byte is touched. Nothing is thrown; ioLength 0 is the only sign to the
    // caller that the entry was not read, and the port number and flags keep their defaults.
    if (available < kSize) {
        TAVORIN_LOG(0, L"_ioLength < ioLength: " << available << L" < " << kSize);
        ioLength = 0;
        return;
    }
    ioID = data[kIOCapabilityIDByte];
    for (std::size_t k = 0; k < std::size(kCapabilities); ++k) {
        // Entry 19, for example, is bit 3 of byte 3: 1 + 19 / 8 = 3 and 19 % 8 = 3.
        this->*kCapabilities[k].member = (data[kIOCapabilityFlagsByte + k / 8] >> (k % 8) & 1u) != 0;
    }
}

IOCapabilityDescriptor::IOCapabilityDescriptor(const std::wstring& text)
{
    entryForm().Read(text, *this, TAVORIN_HERE);
}

void IOCapabilityDescriptor::GetBytes(std::vector<unsigned char>& bytes) const
{
    // Growing with zeros matters twice: the flags below are ORed in one bit at a time, and the
    // bytes behind them have to go out as zero.
    bytes.resize(bytes.size() + kSize, 0);
    unsigned char* entry = bytes.data() + bytes.size() - kSize;
    entry[kIOCapabilityIDByte] = ioID;
    for (std::size_t k = 0; k < std::size(kCapabilities); ++k) {
        entry[kIOCapabilityFlagsByte + k / 8] |= static_cast<unsigned char>((this->*kCapabilities[k].member ? 1u : 0u) << (k % 8));
    }
}

std::wstring IOCapabilityDescriptor::ToString() const { return entryForm().Write(*this); }

boost::program_options::options_description IOCapabilityDescriptor::GetOptionDescription()
{
    return text::Recaption("IOCapabilityDescriptor Options", entryForm().Describe());
}

IOCapability::IOCapability(const unsigned char* data, unsigned offset, unsigned totalLength)
{
    // The loop condition keeps totalLength - position above zero, so the unsigned subtraction
    // cannot wrap. With offset 0 and 40 bytes, entries are read at 0 and 17; at 34 only 6 bytes
    // remain, the entry reports length 0 and the loop ends. An offset at or past the end gives an
    // empty list.
    for (unsigned position = offset; position < totalLength; position += IOCapabilityDescriptor::kSize) {
        auto entry = std::make_shared<IOCapabilityDescriptor>(data + position, totalLength - position);
        if (entry->ioLength == 0) {
            break;
        }
        descriptors.push_back(std::move(entry));
    }
}

IOCapability::IOCapability(const std::wstring& text) { ioCapabilityListForm().Read(text, *this, TAVORIN_HERE); }

void IOCapability::GetBytes(std::vector<unsigned char>& bytes, std::uint64_t /*descriptorOffset*/) const
{
    for (const auto& entry : descriptors) {
        // The list is public and holds shared pointers, so an empty pointer is possible; it is
        // skipped and takes no room in the output.
        if (entry) {
            entry->GetBytes(bytes);
        }
    }
}

std::wstring IOCapability::ToString() const { return ioCapabilityListForm().Write(*this); }

std::wstring IOCapability::ToSimpleString() const { return {}; }

boost::program_options::options_description IOCapability::GetOptionDescription()
{
    return text::Recaption("I/O Capability Options", ioCapabilityListForm().Describe());
}

}  // namespace tavorin
