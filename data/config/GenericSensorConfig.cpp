/*
 * Turns a chain of sensor descriptors into objects and back, from bytes or from text. A table
 * keyed by record kind and descriptor type picks the class to build, and the reading, writing and
 * bounds code all consult it. Byte reading walks the chain by each descriptor's own length and
 * steps over one that fails; text reading likewise drops a value that fails and goes on. Writing
 * emits the header, then the descriptors in order, and fills in the total length last. The text
 * form depends on the same table, because a descriptor can be read back only through a class
 * listed for its key.
 */
#include "data/config/GenericSensorConfig.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "data/TavorinConfig.h"
#include "data/TextForm.h"
#include "data/config/BoundedBytes.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/RecordFields.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace tavorin {
namespace {

constexpr unsigned kSupportedRevision = 0;
// The longest descriptor header: revision 1 with a descriptor-type byte.
constexpr unsigned kLongestDescriptorHeader = 4;

// Checked before the class table, so a new kind has to be added in both places; with a table entry
// alone, its descriptors would be dropped when read from bytes.
constexpr ConfigType kChainKinds[] = {
    CONFIG_TRIPLE_AXIS, CONFIG_SINGLE_AXIS, CONFIG_QUAD_AXIS, CONFIG_DUAL_AXIS, CONFIG_OTHER_AXIS,
};

// A descriptor class of the chain, built from one descriptor's bytes (its
// first header byte and its length) or from its text form.
struct DescriptorClass {
    ConfigType configType;
    AxisConfigDescriptorType descriptorType;
    std::shared_ptr<AxisConfig> (*fromBytes)(const unsigned char* data, unsigned length);
    std::shared_ptr<AxisConfig> (*fromText)(const std::wstring& text);
};

// Makes a table row for one class. The lambdas capture nothing, which is what lets them convert to
// the plain function pointers of the row.
template <class Descriptor>
DescriptorClass descriptorClass(ConfigType configType, AxisConfigDescriptorType descriptorType)
{
    return {configType, descriptorType,
            [](const unsigned char* data, unsigned length) -> std::shared_ptr<AxisConfig> {
                return std::make_shared<Descriptor>(data, length);
            },
            [](const std::wstring& text) -> std::shared_ptr<AxisConfig> { return std::make_shared<Descriptor>(text); }};
}

// What each (kind, descriptor type) of the chain becomes. A pair of a chain
// kind without a class is kept as a bare header and written back unchanged.
const DescriptorClass kDescriptorClasses[] = {
    descriptorClass<TripleAxisConfig>(CONFIG_TRIPLE_AXIS, AXIS_CONFIGURATION),
    descriptorClass<SingleAxisConfig>(CONFIG_SINGLE_AXIS, AXIS_CONFIGURATION),
    descriptorClass<SingleAxisCapability>(CONFIG_SINGLE_AXIS, AXIS_CAPABILITY),
    descriptorClass<QuadAxisConfig>(CONFIG_QUAD_AXIS, AXIS_CONFIGURATION),
    descriptorClass<DualAxisConfig>(CONFIG_DUAL_AXIS, AXIS_CONFIGURATION),
    descriptorClass<OtherAxisConfig>(CONFIG_OTHER_AXIS, AXIS_CONFIGURATION),
    descriptorClass<OtherAxisCapability>(CONFIG_OTHER_AXIS, AXIS_CAPABILITY),
};

bool isChainKind(ConfigType configType)
{
    return std::find(std::begin(kChainKinds), std::end(kChainKinds), configType) != std::end(kChainKinds);
}

// A null result is an ordinary answer that each caller handles its own way: a bare header from
// bytes, a skipped value from text, Unknown in the bounds check. Each pair occurs once in the
// table, so the first match is the only one.
const DescriptorClass* findClass(ConfigType configType, AxisConfigDescriptorType descriptorType)
{
    for (const DescriptorClass& candidate : kDescriptorClasses) {
        if (candidate.configType == configType && candidate.descriptorType == descriptorType) {
            return &candidate;
        }
    }
    return nullptr;
}

// The descriptor of `length` bytes at `data`; none for a kind outside the chain.
std::shared_ptr<AxisConfig> buildDescriptor(ConfigType configType, AxisConfigDescriptorType descriptorType,
                                            const unsigned char* data, unsigned length)
{
    // The caller skips a null result but still advances by the descriptor's length, so the walk
    // stays in step.
    if (!isChainKind(configType)) {
        return nullptr;
    }
    if (const DescriptorClass* descriptorClass = findClass(configType, descriptorType)) {
        return descriptorClass->fromBytes(data, length);
    }
    // Receives the full descriptor length, not the few header bytes used for the first look at it.
    return std::make_shared<AxisConfigHeader>(configType, data, length);
}

// An absent key yields an empty list; calling as() on the empty value that a missing key returns
// would throw.
std::vector<std::string> listOf(const boost::program_options::variables_map& values, const char* key)
{
    return values.count(key) != 0 ? values[key].as<std::vector<std::string>>() : std::vector<std::string>{};
}

}  // namespace

GenericSensorConfig::GenericSensorConfig(ConfigType configType) : configType(configType) {}

// The base initializer checks that two header bytes are present before reading them. After that,
// only an unsupported revision is refused outright; trouble inside the chain is logged and leaves
// a shorter chain.
GenericSensorConfig::GenericSensorConfig(const unsigned char* bytes, ConfigType configType, unsigned inputLength)
    : GenericConfig(BoundedBytes(bytes, inputLength, "GenericSensorConfig", TAVORIN_HERE)
                        .At(0, GetHeaderSize(), "generic header")),
      configType(configType)
{
    checkRecordVersion("generic chainable", configRevision, kSupportedRevision, TAVORIN_HERE);
    const unsigned total = GetLength(bytes);
    // Unlike TotalLengthWithin this does not throw: the record keeps its revision and an empty
    // chain. Input longer than the total is accepted, and the surplus bytes are not looked at.
    if (inputLength < total) {
        TAVORIN_LOG(0, L"GenericSensorConfig totalLength > input: " << total << L" > " << inputLength);
        return;
    }
    // The offset grows only by lengths that fit, so it cannot pass `total` and `remaining` stays
    // above zero. In a record of 30 bytes, descriptors of 12 and 16 bytes start at 2 and 14, and
    // the walk ends at 30.
    unsigned offset = GetHeaderSize();
    while (offset < total) {
        const unsigned char* at = bytes + offset;
        const unsigned remaining = total - offset;
        // Reset for each descriptor, as the catch block reads a zero to mean that the header
        // itself failed.
        unsigned length = 0;
        try {
            // The header alone: its bytes never reach beyond the record.
            const AxisConfigHeader header(configType, at, std::min(remaining, kLongestDescriptorHeader));
            length = header.GetLength();
            // A zero length would keep the loop at the same offset for ever, and one beyond
            // `remaining` would let the descriptor read past the record. Either way no next start
            // is known, so the walk ends.
            if (length == 0 || length > remaining) {
                TAVORIN_LOG(0, L"AxisConfig invalid length: configLength=" << length << L", offset=" << offset
                                                                          << L", totalLength=" << total);
                break;
            }
            if (auto descriptor = buildDescriptor(configType, header.GetDescriptorType(), at, length)) {
                descriptors.push_back(std::move(descriptor));
            }
        } catch (const std::runtime_error& error) {
            TAVORIN_LOG(0, L"GenericSensorConfig descriptor exception=" << utils::str2wstr(error.what())
                                                                       << L", offset=" << offset);
            // Past a header that cannot be read, the next descriptor can be
            // found only by the length it states.
            if (length == 0) {
                length = AxisConfig::StatedLength(at, remaining);
            }
            // When the class constructor threw, the length had already been checked and the walk
            // goes on behind the bad descriptor. This test matters for a length taken from an
            // unreadable header.
            if (length == 0 || length > remaining) {
                break;
            }
        }
        offset += length;
    }
}

// Parsing collects the values by key, which loses how the two keys were interleaved. The words of
// the text are therefore scanned again: for config A, capability B, config C the chain becomes A,
// B, C, where the lists alone would give A, C, B.
GenericSensorConfig::GenericSensorConfig(const std::wstring& text, ConfigType configType)
    : GenericConfig(text), configType(configType)
{
    const auto values =
        text::Parse(GetOptionDescription(configType), text, "GenericSensorConfig", TAVORIN_HERE, -1);
    // One cursor per key: `next` is the index of the value that the next word with this prefix
    // stands for.
    struct Entries {
        const wchar_t* prefix;
        AxisConfigDescriptorType descriptorType;
        std::vector<std::string> values;
        std::size_t next;
    };
    Entries entries[] = {
        {L"--sensorConfig=", AXIS_CONFIGURATION, listOf(values, "sensorConfig"), 0},
        {L"--sensorCapability=", AXIS_CAPABILITY, listOf(values, "sensorCapability"), 0},
    };
    // The words give the order of configurations and capabilities; each
    // list is taken in its own order.
    for (const std::wstring& word : utils::splitCommandLine(text, L' ')) {
        for (Entries& entry : entries) {
            if (!utils::hasPrefix(word, entry.prefix)) {
                continue;
            }
            // The cursor moves on even when the value is empty, so the following words still meet
            // their own values.
            if (entry.next >= entry.values.size() || entry.values[entry.next].empty()) {
                ++entry.next;
                TAVORIN_LOG(0, L"GenericSensorConfig no config or capability string available.");
                continue;
            }
            // The value is consumed before the class lookup and the build, so one that is skipped
            // or fails does not shift those after it.
            const std::wstring value = utils::str2wstr(entry.values[entry.next++]);
            const DescriptorClass* descriptorClass = findClass(configType, entry.descriptorType);
            // For instance, a capability given for a triple-axis record: the kind has no class for
            // it, so the value is passed over.
            if (descriptorClass == nullptr) {
                continue;
            }
            try {
                descriptors.push_back(descriptorClass->fromText(value));
            } catch (const std::exception& error) {
                TAVORIN_LOG(0, L"GenericSensorConfig descriptor exception=" << utils::str2wstr(error.what())
                                                                           << L", for arguments=\"" << value << L'"');
            }
        }
    }
}

// Either the whole record is appended or `bytes` returns to its former size. Null entries are
// skipped.
void GenericSensorConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    try {
        GenericConfig::GetBytes(bytes);
        for (const auto& descriptor : descriptors) {
            if (descriptor) {
                descriptor->GetBytes(bytes);
            }
        }
    } catch (...) {
        // Removes the header and any descriptors already written before the error goes on to the
        // caller.
        bytes.resize(start);
        throw;
    }
    // Comes last because the total covers every descriptor. It stands outside the try block since
    // it takes the record back out itself when it refuses.
    SetTotalLength(bytes, start, "GenericSensorConfig");
}

// A descriptor the text form would read back by another class, or leave
// out, can be answered for by its text only.
text::Bounds GenericSensorConfig::TextBounds(std::string& refusal) const
{
    text::BoundsCheck check(refusal);
    check.Add(HeaderTextBounds(refusal));
    // Has to follow the same choice of key as ToString, as the answer concerns the text that
    // ToString would produce.
    const bool capabilities = findClass(configType, AXIS_CAPABILITY) != nullptr;
    for (const auto& descriptor : descriptors) {
        // Once the result is Outside, the remaining descriptors are not asked.
        if (check.Result() == text::Bounds::Outside) {
            break;
        }
        if (!descriptor) {
            continue;
        }
        const bool capability = capabilities && descriptor->GetDescriptorType() == AXIS_CAPABILITY;
        // False for a capability whose kind has no capability class, such as one in a triple-axis
        // record. ToString puts it under sensorConfig, where it would be read back as a
        // configuration, so the result for it is Unknown.
        const bool sameClass = capability || descriptor->GetDescriptorType() != AXIS_CAPABILITY;
        if (!sameClass || findClass(configType, capability ? AXIS_CAPABILITY : AXIS_CONFIGURATION) == nullptr) {
            check.Add(text::Bounds::Unknown);
        } else {
            check.Add(descriptor->TextBounds(refusal));
        }
    }
    return check.Result();
}

// Writes the keys in chain order, which the text constructor relies on to rebuild the same order.
// The quotes keep a descriptor's own options together as one value.
std::wstring GenericSensorConfig::ToString() const
{
    std::wostringstream out;
    out << TavorinConfig::GetName(configType) << GenericConfig::ToString();
    // A capability is written as one only where the kind has a class to read
    // it back by; elsewhere the key would drop the descriptor.
    const bool capabilities = findClass(configType, AXIS_CAPABILITY) != nullptr;
    for (const auto& descriptor : descriptors) {
        if (descriptor) {
            const bool capability = capabilities && descriptor->GetDescriptorType() == AXIS_CAPABILITY;
            out << (capability ? L" --sensorCapability=\"" : L" --sensorConfig=\"") << descriptor->ToString() << L'"';
        }
    }
    return out.str();
}

// Adds no separator of its own, so any line breaks have to come from the descriptors.
std::wstring GenericSensorConfig::ToSimpleString(std::uint16_t frequency) const
{
    std::wstring text;
    for (const auto& descriptor : descriptors) {
        if (descriptor) {
            text += descriptor->ToSimpleString(frequency);
        }
    }
    return text;
}

// The caption and help depend on the kind, but both keys are offered for every kind, even one
// without a capability class.
boost::program_options::options_description GenericSensorConfig::GetOptionDescription(ConfigType configType)
{
    auto description = text::Describe("GenericSensorConfig", GenericConfig::GetOptionDescription());
    const std::string help = "List of sensor configurations and capabilities of type " +
                             utils::wstr2str(TavorinConfig::GetName(configType)) +
                             ", surround its options with \"quotes\"";
    // composing() lets a key occur several times and gathers its values into one list, which
    // listOf then fetches. Boost copies the help text, so the local string may go out of scope.
    description.add_options()
        ("sensorConfig", boost::program_options::value<std::vector<std::string>>()->composing(), help.c_str())
        ("sensorCapability", boost::program_options::value<std::vector<std::string>>()->composing(), help.c_str());
    return description;
}

}  // namespace tavorin
