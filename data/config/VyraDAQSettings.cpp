/*
 * Turns the tagged channel entries of a descriptor into lists of typed objects and back, as bytes
 * and as text. Both kinds of list share the templates readBytes, entriesField and appendEntries;
 * the ConfigList and CapabilityList traits supply the entry type, the maker table and the length
 * parameter. On reading, a base-class probe learns the ID, which gives the maker and, for bytes,
 * the length; the maker builds the entry and insertInOrder places it by ascending ID. Writing
 * walks the list as it stands.
 */
#include "data/config/VyraDAQSettings.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "data/TextForm.h"
#include "data/config/VyraDAQAutoRail.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "data/config/VyraDAQMetadata.h"
#include "data/config/VyraDAQUserGPIO.h"

namespace tavorin {
namespace {

constexpr unsigned kUnknownID = static_cast<unsigned>(VyraDAQDescriptorID::Unknown);
constexpr unsigned kUserGPIOID = static_cast<unsigned>(VyraDAQDescriptorID::UserGPIO);
constexpr unsigned kMetadataID = static_cast<unsigned>(VyraDAQDescriptorID::Metadata);
// Length of an entry of an ID beyond the table: its ID byte.
constexpr unsigned kUnlistedLength = 1;

// Whole lengths of the entries by ID, ID byte included; 0 where the
// parameter decides.
constexpr unsigned kConfigLengths[] = {3, 2, 2, 2, 3, 5, 6, 2, 2, 10, 15, 6, 4, 2, 0, 2, 0, 0};
// IDs 11 and 12 are an ID byte alone, so in a capability list one last byte can still be a whole
// entry. The 0 of ID 17 is not used: GetLength answers that ID first.
constexpr unsigned kCapabilityLengths[] = {2, 4, 4, 4, 3, 2, 2, 2, 2, 2, 2, 1, 1, 2, 2, 2, 3, 0};

unsigned idOf(VyraDAQDescriptorID descrID) { return static_cast<unsigned>(descrID); }

// Holds one static form per Family, built on the first call; `className` counts in that call
// alone, so a Family must be given the same name everywhere.
template <class Family>
const text::Form<Family>& baseForm(const char* className)
{
    static const text::Form<Family> form{className, {
        text::Unsigned("descrID", &Family::descrID, kUnknownID, "descrID"),
    }};
    return form;
}

const text::Form<VyraDAQChannelConfig>& configForm() { return baseForm<VyraDAQChannelConfig>("VyraDAQChannelConfig"); }

const text::Form<VyraDAQChannelCapability>& capabilityForm()
{
    return baseForm<VyraDAQChannelCapability>("VyraDAQChannelCapability");
}

std::wstring descrIDItem(VyraDAQDescriptorID descrID)
{
    return L" --descrID=" + std::to_wstring(idOf(descrID));
}

// How to build the entry class of an ID from bytes or text.
template <class Family>
struct Maker {
    std::shared_ptr<Family> (*fromBytes)(const unsigned char* data, unsigned length);
    std::shared_ptr<Family> (*fromText)(const std::wstring& text);
};

// Family comes from the alias that an entry class inherits from its base, so a maker put into the
// other family's table does not compile.
template <class Entry, class Family = typename Entry::Family>
Maker<Family> maker()
{
    return {[](const unsigned char* data, unsigned length) -> std::shared_ptr<Family> {
                return std::make_shared<Entry>(data, length);
            },
            [](const std::wstring& text) -> std::shared_ptr<Family> { return std::make_shared<Entry>(text); }};
}

// Indexed by ID; IDs beyond build the unknown entry.
const Maker<VyraDAQChannelConfig> kConfigMakers[] = {
    maker<VyraDAQChannelConfigInputStage>(),    maker<VyraDAQChannelConfigSEHVFrontEnd>(),
    maker<VyraDAQChannelConfigDLVFrontEnd>(),   maker<VyraDAQChannelConfigDCAFrontEnd>(),
    maker<VyraDAQChannelConfigHardwareGain>(),  maker<VyraDAQChannelConfigHardwareBias>(),
    maker<VyraDAQChannelConfigCurrentSource>(), maker<VyraDAQChannelConfigUserPower>(),
    maker<VyraDAQChannelConfigTEDS>(),          maker<VyraDAQChannelConfigAutoRail>(),
    maker<VyraDAQChannelConfigWakeupSource>(),  maker<VyraDAQChannelConfigTriggerSource>(),
    maker<VyraDAQChannelConfigLedBehavior>(),   maker<VyraDAQChannelConfigADC>(),
    maker<VyraDAQChannelConfigUserGPIO>(),      maker<VyraDAQChannelConfigUserCalibration>(),
    maker<VyraDAQChannelConfigMetadata>(),      maker<VyraDAQChannelConfigUnknown>(),
};

// As in kConfigMakers, the rows must follow the order of VyraDAQDescriptorID with the unknown
// entry last: makerOf picks by position, and nothing checks that a row's class belongs to its ID.
const Maker<VyraDAQChannelCapability> kCapabilityMakers[] = {
    maker<VyraDAQChannelCapabilityInputStage>(),    maker<VyraDAQChannelCapabilitySEHVFrontEnd>(),
    maker<VyraDAQChannelCapabilityDLVFrontEnd>(),   maker<VyraDAQChannelCapabilityDCAFrontEnd>(),
    maker<VyraDAQChannelCapabilityHardwareGain>(),  maker<VyraDAQChannelCapabilityHardwareBias>(),
    maker<VyraDAQChannelCapabilityCurrentSource>(), maker<VyraDAQChannelCapabilityUserPower>(),
    maker<VyraDAQChannelCapabilityTEDS>(),          maker<VyraDAQChannelCapabilityAutoRail>(),
    maker<VyraDAQChannelCapabilityWakeupSource>(),  maker<VyraDAQChannelCapabilityTriggerSource>(),
    maker<VyraDAQChannelCapabilityLedBehavior>(),   maker<VyraDAQChannelCapabilityADC>(),
    maker<VyraDAQChannelCapabilityUserGPIO>(),      maker<VyraDAQChannelCapabilityUserCalibration>(),
    maker<VyraDAQChannelCapabilityMetadata>(),      maker<VyraDAQChannelCapabilityUnknown>(),
};

template <class Family, std::size_t N>
const Maker<Family>& makerOf(const Maker<Family> (&makers)[N], VyraDAQDescriptorID descrID)
{
    // Clamps to the last row: ID 4 picks row 4, while 40 becomes min(40, 17) = 17, the unknown
    // entry.
    return makers[std::min<std::size_t>(idOf(descrID), N - 1)];
}

// What tells the two lists apart.
struct ConfigList {
    using Entry = VyraDAQChannelConfig;
    static constexpr const char* kName = "VyraDAQSettings";
    static constexpr const wchar_t* kDuplicate = L"Ignoring duplicate VyraDAQ Configuration Descriptor  ";

    static const Maker<Entry>& MakerOf(VyraDAQDescriptorID descrID) { return makerOf(kConfigMakers, descrID); }
    // GetLength's parameter for the entry at `at`; none when it lies beyond
    // the `remaining` bytes.
    static std::optional<unsigned> Parameter(VyraDAQDescriptorID descrID, const unsigned char* at, unsigned remaining)
    {
        const unsigned id = idOf(descrID);
        if (id == kUserGPIOID || id == kMetadataID) {
            if (remaining < 2) {
                return std::nullopt;
            }
            // For user GPIO the low two bits are the mode: 0x06 gives 2, for which GetLength
            // answers 15. For metadata the whole byte is a count: 5 gives a length of 7.
            return id == kUserGPIOID ? at[1] & 0x03u : at[1];
        }
        // An unknown entry takes all that remains and so ends the list. For the other IDs
        // GetLength ignores the 0.
        return id == kUnknownID ? remaining : 0;
    }
};

struct CapabilityList {
    using Entry = VyraDAQChannelCapability;
    static constexpr const char* kName = "VyraDAQCapabilities";
    static constexpr const wchar_t* kDuplicate = L"Ignoring duplicate VyraDAQ Capability Descriptor  ";

    static const Maker<Entry>& MakerOf(VyraDAQDescriptorID descrID) { return makerOf(kCapabilityMakers, descrID); }
    static std::optional<unsigned> Parameter(VyraDAQDescriptorID descrID, const unsigned char* /*at*/,
                                             unsigned remaining)
    {
        // Here ID 17 alone takes the rest. The capability base keeps an ID such as 40 as it is,
        // GetLength answers 1 for it, and the reader steps on by that one byte.
        return idOf(descrID) == kUnknownID ? remaining : 0;
    }
};

// Before the first entry of a greater ID, or around the last entry when
// none is greater: an entry of an ID already there lands in front of it when
// it is the last, else behind it.
template <class Entry>
void insertInOrder(std::vector<std::shared_ptr<Entry>>& descriptors, std::shared_ptr<Entry> entry)
{
    // Taken before `entry` is moved from. The list must hold no null pointers, since the elements
    // looked at are dereferenced.
    const unsigned id = idOf(entry->GetDescrID());
    if (descriptors.empty()) {
        descriptors.push_back(std::move(entry));
        return;
    }
    auto stop = descriptors.begin();
    // The second condition keeps `stop` on a real element for the comparison below. With IDs 2 and
    // 5 in the list, a new 3 stops at 5 and goes in front of it; a new 7 also stops at 5, the last
    // one, and goes behind.
    while (idOf((*stop)->GetDescrID()) <= id && std::next(stop) != descriptors.end()) {
        ++stop;
    }
    descriptors.insert(idOf((*stop)->GetDescrID()) >= id ? stop : std::next(stop), std::move(entry));
}

template <class Entry>
bool holds(const std::vector<std::shared_ptr<Entry>>& descriptors, VyraDAQDescriptorID descrID)
{
    return std::any_of(descriptors.begin(), descriptors.end(),
                       [descrID](const auto& entry) { return entry->GetDescrID() == descrID; });
}

// Each round probes the ID, works out the length and then stores the entry, skips it as a
// duplicate or ends the list, keeping what was read before. `offset` and `totalLength` both count
// from `data`, the start of the holder's descriptor.
template <class List>
void readBytes(std::vector<std::shared_ptr<typename List::Entry>>& descriptors, const unsigned char* data,
               unsigned offset, unsigned totalLength, unsigned fill)
{
    while (offset < totalLength) {
        const unsigned char* at = data + offset;
        const unsigned remaining = totalLength - offset;
        const typename List::Entry probe(at, remaining);
        const std::optional<unsigned> parameter = List::Parameter(probe.GetDescrID(), at, remaining);
        // A missing parameter becomes length 0. That happens only with one byte left, so the
        // single-byte check below then ends the list without a log line.
        const unsigned length = parameter ? probe.GetLength(*parameter) : 0;
        const bool whole = length != 0 && length <= remaining;
        // A last single byte is read only when it is a whole entry.
        if (remaining == 1 && length != 1) {
            break;
        }
        // Zero bytes that pad a word-counted header look like an all-zero
        // entry of the lowest ID. Lists are written in ascending ID order,
        // so behind any entry they can only be padding; at the head of the
        // list they are the entry when they make a whole one.
        if (remaining <= fill && std::all_of(at, at + remaining, [](unsigned char byte) { return byte == 0; }) &&
            (!whole || !descriptors.empty())) {
            // With a `fill` of 3, configuration bytes 00 00 00 at the head make a whole entry of
            // ID 0 and are read; 00 00 are too few and end the list here. With a `fill` of 0 this
            // never applies, as `remaining` is at least 1.
            break;
        }
        // Comparing with `remaining` instead of adding to `offset` keeps the sum from wrapping.
        // Past this check `length` is at least 1 and inside the data, so the loop moves forward
        // and ends.
        if (length == 0 || length > remaining) {
            TAVORIN_LOG(0, utils::str2wstr(List::kName) << L" invalid length: channelLength=" << length << L", offset="
                                                        << offset << L", totalLength=" << totalLength);
            break;
        }
        std::shared_ptr<typename List::Entry> entry;
        try {
            // The reader gets this entry's length, not all that remains, so its fields cannot be
            // taken from the next entry.
            entry = List::MakerOf(probe.GetDescrID()).fromBytes(at, length);
        } catch (const std::runtime_error&) {
            // The entry's reader has logged what did not fit.
            break;
        }
        // The first entry of an ID wins. A duplicate is still stepped over by its length, so the
        // entries behind it are read.
        if (holds(descriptors, entry->GetDescrID())) {
            TAVORIN_LOG(-1, List::kDuplicate << idOf(entry->GetDescrID()));
        } else {
            insertInOrder(descriptors, std::move(entry));
        }
        offset += length;
    }
}

// The list's text key: each value an entry's text form, built by its ID.
template <class List, class Owner>
text::Field<Owner> entriesField(const std::string& key,
                                std::vector<std::shared_ptr<typename List::Entry>> Owner::*member,
                                const std::string& help)
{
    // The lambdas capture by value because the field lives on in a static form after this call's
    // arguments are gone.
    text::Field<Owner> field = text::NestedList(key, member, help).CheckedBy([member](const Owner& list,
                                                                                      std::string& refusal) {
        text::BoundsCheck check(refusal);
        for (const auto& entry : list.*member) {
            if (entry && !check.Add(entry->TextBounds(refusal))) {
                break;
            }
        }
        return check.Result();
    });
    field.ReadWith([key, member](const boost::program_options::variables_map& values, Owner& list) {
        if (values.count(key) == 0) {
            return;
        }
        for (const auto& value : values[key].as<std::vector<std::string>>()) {
            const std::wstring entryText = utils::str2wstr(value);
            if (utils::splitCommandLine(entryText, L' ').empty()) {
                continue;
            }
            try {
                // The text is read twice: by the base for its descrID, then by the class of that
                // ID, so `--descrID=9` leads to the auto-rail entry. This path has no `holds`
                // check: two values of one ID both stay in the list.
                const typename List::Entry probe(entryText);
                insertInOrder(list.*member, List::MakerOf(probe.GetDescrID()).fromText(entryText));
            } catch (const std::exception& error) {
                // Caught inside the loop, so one failing value does not cost the values behind it.
                TAVORIN_LOG(0, L"exception=" << utils::str2wstr(error.what()) << L", for arguments=\"" << entryText
                                             << L'"');
            }
        }
    });
    return field;
}

const text::Form<VyraDAQSettings>& settingsForm()
{
    static const text::Form<VyraDAQSettings> form{ConfigList::kName, {
        entriesField<ConfigList>("channelConfig", &VyraDAQSettings::descriptors,
                                 "Add VyraDAQ Channel Configurations (see below), surround its options with "
                                 "\"quotes\""),
    }};
    return form;
}

const text::Form<VyraDAQCapabilities>& capabilitiesForm()
{
    static const text::Form<VyraDAQCapabilities> form{CapabilityList::kName, {
        entriesField<CapabilityList>("channelCapability", &VyraDAQCapabilities::descriptors,
                                     "Add VyraDAQ Channel Capabilities (see below), surround its options with "
                                     "\"quotes\""),
    }};
    return form;
}

// Appends every entry, or nothing when one of them cannot be written.
template <class Entry>
void appendEntries(std::vector<unsigned char>& bytes, const std::vector<std::shared_ptr<Entry>>& descriptors)
{
    // Collects in a buffer of its own, so a GetBytes that throws midway has not touched `bytes`.
    std::vector<unsigned char> entries;
    for (const auto& entry : descriptors) {
        if (entry) {
            entry->GetBytes(entries);
        }
    }
    bytes.insert(bytes.end(), entries.begin(), entries.end());
}

}  // namespace

namespace daq {

// Brings an entry to exactly `length` bytes, so that a reader stepping by GetLength finds the next
// ID in its place. With a `length` of 4, an entry of 6 bytes loses its last 2 and is logged, and
// one of 3 bytes gains a zero.
void AppendEntry(std::vector<unsigned char>& bytes, std::vector<unsigned char> entry, unsigned length,
                 const std::string& className, VyraDAQDescriptorID descrID)
{
    if (entry.size() > length) {
        TAVORIN_LOG(-1, utils::str2wstr(className) << L" descrID=" << idOf(descrID) << L" does not fit its "
                                                   << length << L" bytes: " << entry.size() - length
                                                   << L" bytes left out");
    }
    entry.resize(length, 0);
    bytes.insert(bytes.end(), entry.begin(), entry.end());
}

}  // namespace daq

VyraDAQChannelConfig::VyraDAQChannelConfig(VyraDAQDescriptorID descrID) : descrID(descrID) {}

VyraDAQChannelConfig::VyraDAQChannelConfig(const unsigned char* data, unsigned length)
{
    // Greater IDs leave the member's default in place, so a descrID read from bytes is one of the
    // listed values. `length` is tested first because `data[0]` needs a byte to be there.
    if (length != 0 && data[0] < kUnknownID) {
        descrID = static_cast<VyraDAQDescriptorID>(data[0]);
    }
}

VyraDAQChannelConfig::VyraDAQChannelConfig(const std::wstring& text) { configForm().Read(text, *this, TAVORIN_HERE); }

void VyraDAQChannelConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    bytes.push_back(static_cast<unsigned char>(descrID));
}

std::wstring VyraDAQChannelConfig::ToString() const { return descrIDItem(descrID); }

unsigned VyraDAQChannelConfig::GetLength(unsigned parameter) const
{
    const unsigned id = idOf(descrID);
    switch (id) {
    case kUserGPIOID:
        // In mode 2 the 15 bytes are the ID byte, the mode byte and 13 bytes of analog input.
        return parameter <= 1 ? 4 : parameter == 2 ? 15 : 1;
    case kMetadataID:
        return parameter + 2;
    case kUnknownID:
        return parameter;
    default:
        // The zeros in the table for IDs 14, 16 and 17 are not reached, as the cases above take
        // those. IDs of 18 and above, possible through the text or the ID constructor, give 1.
        return id < std::size(kConfigLengths) ? kConfigLengths[id] : kUnlistedLength;
    }
}

boost::program_options::options_description VyraDAQChannelConfig::GetOptionDescription()
{
    return text::Recaption("VyraDAQChannelConfig Options", configForm().Describe());
}

VyraDAQChannelCapability::VyraDAQChannelCapability(VyraDAQDescriptorID descrID) : descrID(descrID) {}

VyraDAQChannelCapability::VyraDAQChannelCapability(const unsigned char* data, unsigned length)
{
    if (length != 0) {
        // Unlike the configuration base, this keeps an unlisted ID, so GetBytes writes the same
        // byte back and GetLength can tell 40 (length 1) from 17 (length from the parameter).
        descrID = static_cast<VyraDAQDescriptorID>(data[0]);
    }
}

VyraDAQChannelCapability::VyraDAQChannelCapability(const std::wstring& text)
{
    capabilityForm().Read(text, *this, TAVORIN_HERE);
}

void VyraDAQChannelCapability::GetBytes(std::vector<unsigned char>& bytes) const
{
    bytes.push_back(static_cast<unsigned char>(descrID));
}

std::wstring VyraDAQChannelCapability::ToString() const { return descrIDItem(descrID); }

unsigned VyraDAQChannelCapability::GetLength(unsigned parameter) const
{
    const unsigned id = idOf(descrID);
    if (id == kUnknownID) {
        return parameter;
    }
    return id < std::size(kCapabilityLengths) ? kCapabilityLengths[id] : kUnlistedLength;
}

boost::program_options::options_description VyraDAQChannelCapability::GetOptionDescription()
{
    return text::Recaption("VyraDAQChannelCapability Options", capabilityForm().Describe());
}

VyraDAQSettings::VyraDAQSettings(const unsigned char* data, unsigned offset, unsigned totalLength, unsigned fill)
{
    readBytes<ConfigList>(descriptors, data, offset, totalLength, fill);
}

VyraDAQSettings::VyraDAQSettings(const std::wstring& text) { settingsForm().Read(text, *this, TAVORIN_HERE); }

void VyraDAQSettings::GetBytes(std::vector<unsigned char>& bytes, std::uint64_t /*descriptorOffset*/) const
{
    // Code that fills `descriptors` itself must keep ascending ID order: nothing sorts here, and
    // readBytes can take an all-zero entry behind another one for padding.
    appendEntries(bytes, descriptors);
}

std::wstring VyraDAQSettings::ToString() const { return settingsForm().Write(*this); }

text::Bounds VyraDAQSettings::TextBounds(std::string& refusal) const { return settingsForm().Inside(*this, refusal); }

std::wstring VyraDAQSettings::ToSimpleString() const { return {}; }

boost::program_options::options_description VyraDAQSettings::GetOptionDescription()
{
    return text::Recaption("VyraDAQ Channel Settings", settingsForm().Describe());
}

VyraDAQCapabilities::VyraDAQCapabilities(const unsigned char* data, unsigned offset, unsigned totalLength,
                                         unsigned fill)
{
    // `descriptors` is still empty here, which readBytes relies on when it takes a non-empty list
    // as a sign that an entry was already read.
    readBytes<CapabilityList>(descriptors, data, offset, totalLength, fill);
}

VyraDAQCapabilities::VyraDAQCapabilities(const std::wstring& text)
{
    capabilitiesForm().Read(text, *this, TAVORIN_HERE);
}

void VyraDAQCapabilities::GetBytes(std::vector<unsigned char>& bytes, std::uint64_t /*descriptorOffset*/) const
{
    appendEntries(bytes, descriptors);
}

std::wstring VyraDAQCapabilities::ToString() const
{
    return capabilitiesForm().Write(*this);
}

std::wstring VyraDAQCapabilities::ToSimpleString() const { return {}; }

boost::program_options::options_description VyraDAQCapabilities::GetOptionDescription()
{
    return text::Recaption("VyraDAQ Channel Capabilities", capabilitiesForm().Describe());
}

}  // namespace tavorin
