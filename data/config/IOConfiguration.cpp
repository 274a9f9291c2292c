/*
 * Converts a list of I/O port settings between wire bytes, text and a readable summary. The
 * IOConfiguration constructor walks the bytes entry by entry: it reads a two-byte header, picks
 * the specific or common class by the kind bit, and steps on by the length byte. A specific entry
 * walks its own bytes in the same manner and builds mode descriptors through kModeClasses. Writing
 * runs the other way, with each length byte filled in after the contents are appended. Text goes
 * through static form tables, whose builders parse a text once to choose the class and again to
 * fill it.
 */
#include "data/config/IOConfiguration.h"

#include <set>
#include <stdexcept>

#include "data/config/NestedTexts.h"

namespace tavorin {
namespace {

namespace po = boost::program_options;

constexpr unsigned kHeaderSize = 2;
constexpr unsigned kLengthByte = 0;
constexpr unsigned kKindByte = 1;
// Bit 7 and the low seven bits share the second byte: 0x03 is a specific entry for ioID 3, while a
// byte with 0x80 set marks a common entry.
constexpr unsigned char kCommonBit = 0x80;
constexpr unsigned char kIOIDMask = 0x7F;
// The largest value the one-byte length field can hold; SetEntryLength refuses anything longer.
constexpr std::size_t kMaxEntryLength = 255;
// Mode ids 0 to 6 are accepted. This is also the size of kModeClasses, so a new mode needs both a
// higher count and a new row, otherwise the added slot would hold null function pointers.
constexpr unsigned kKnownModes = 7;

// The mode descriptor classes by mode id.
struct ModeClass {
    // Expects a pointer to the mode byte and the length of that one descriptor, not of the rest of
    // the entry.
    std::shared_ptr<IOModeDescriptor> (*fromBytes)(const unsigned char* data, unsigned length);
    std::shared_ptr<IOModeDescriptor> (*fromText)(const std::wstring& text);
};

// The lambdas capture nothing, so they convert to the plain function pointers of ModeClass. That
// lets one template supply both constructors of a descriptor class.
template <class Descriptor>
ModeClass modeClass()
{
    return {[](const unsigned char* data, unsigned length) -> std::shared_ptr<IOModeDescriptor> {
                return std::make_shared<Descriptor>(data, length);
            },
            [](const std::wstring& text) -> std::shared_ptr<IOModeDescriptor> {
                return std::make_shared<Descriptor>(text);
            }};
}

// The position in the array is the mode id, so the rows must stay in the numeric order of the ids.
// Callers check the id against kKnownModes before indexing.
const ModeClass kModeClasses[kKnownModes] = {
    modeClass<IOModeDescriptorADC>(),          modeClass<IOModeDescriptorDAC>(),
    modeClass<IOModeDescriptorSync>(),         modeClass<IOModeDescriptorTriggerInput>(),
    modeClass<IOModeDescriptorTriggerOutput>(), modeClass<IOModeDescriptorInput>(),
    modeClass<IOModeDescriptorOutput>(),
};

std::shared_ptr<IOModeDescriptor> modeFromText(const std::wstring& text)
{
    // Parsed as the base class first, merely to learn the mode id; the chosen class then parses
    // the same text again for its own keys.
    const auto id = static_cast<std::uint32_t>(IOModeDescriptor(text).GetModeID());
    if (id >= kKnownModes) {
        TAVORIN_LOG(0, L"Unknown configuration type: " << id);
        return nullptr;
    }
    return kModeClasses[id].fromText(text);
}

std::shared_ptr<IOConfigurationDescriptor> entryFromText(const std::wstring& text)
{
    if (IOConfigurationDescriptor(text).GetConfDescriptorType() == IOConfigurationDescriptorType::Specific) {
        return std::make_shared<IOConfigurationDescriptorSpecific>(text);
    }
    return std::make_shared<IOConfigurationDescriptorCommon>(text);
}

// Failures stay inside this function: an unknown id or an exception is logged and commonDescriptor
// keeps its previous value, so one bad setting does not abort the reading of the list.
void readCommon(IOConfigurationDescriptorCommon& entry, const std::string& value)
{
    const std::wstring text = utils::str2wstr(value);
    try {
        const IOCommonModeID id = IOCommonDescriptor(text).GetCommonModeID();
        if (id == IOCommonModeID::KorGWSync) {
            entry.commonDescriptor = std::make_shared<IOCommonDescriptorKorGWSync>(text);
        } else {
            TAVORIN_LOG(0, L"Unknown commonID: " << static_cast<std::uint32_t>(id));
        }
    } catch (const std::exception& error) {
        nested::LogFailure(TAVORIN_HERE, error.what(), text);
    }
}

// Dereferences commonDescriptor without a test. The WrittenWhen condition in commonForm is what
// keeps entries without a setting away from here.
void writeCommon(std::wostream& out, const IOConfigurationDescriptorCommon& entry)
{
    out << L'"' << entry.commonDescriptor->ToString() << L'"';
}

const text::Form<IOConfigurationDescriptorSpecific>& specificForm()
{
    using S = IOConfigurationDescriptorSpecific;
    // Built on first use and then shared by reading, writing and the option description, so the
    // three agree on the keys.
    static const text::Form<S> form{"IOConfigurationDescriptorSpecific", {
        text::Unsigned("ioID", &S::ioID, 0, "ioID").Cut(),
        nested::List("ioSpecificDescriptor", &S::modeDescriptors, "ioSpecificDescriptor",
                     nested::Builder<IOModeDescriptor>(modeFromText), true),
    }};
    return form;
}

const text::Form<IOConfigurationDescriptorCommon>& commonForm()
{
    using C = IOConfigurationDescriptorCommon;
    static const text::Form<C> form{"IOConfigurationDescriptorCommon", {
        text::Custom<C, std::string>("ioCommonDescriptor", "", "ioCommonDescriptor", writeCommon, readCommon)
            .WrittenWhen([](const C& entry) { return entry.commonDescriptor != nullptr; }),
    }};
    return form;
}

const text::Form<IOConfiguration>& ioListForm()
{
    static const text::Form<IOConfiguration> form{"IOConfiguration", {
        nested::List("ioConfig", &IOConfiguration::descriptors, nested::ListHelp("Add I/O Configurations"),
                     nested::Builder<IOConfigurationDescriptor>(entryFromText)),
    }};
    return form;
}

}  // namespace

// --- entry header ---

IOConfigurationDescriptor::IOConfigurationDescriptor(IOConfigurationDescriptorType type) : confDescriptorType(type) {}

// Bytes 0x0B 0x03 give ioLength 11 and the kind Specific. The length byte is stored as received
// and is not compared with `length` here; IOConfiguration does that before it builds the full
// entry.
IOConfigurationDescriptor::IOConfigurationDescriptor(const unsigned char* data, unsigned length)
    : confDescriptorType(IOConfigurationDescriptorType::Undetermined)
{
    if (length < kHeaderSize) {
        TAVORIN_LOG(0, L"_ioLength=" << length << L" < " << kHeaderSize);
        return;
    }
    ioLength = data[kLengthByte];
    confDescriptorType = (data[kKindByte] & kCommonBit) != 0 ? IOConfigurationDescriptorType::Common
                                                             : IOConfigurationDescriptorType::Specific;
}

IOConfigurationDescriptor::IOConfigurationDescriptor(const std::wstring& text)
    : confDescriptorType(IOConfigurationDescriptorType::Common)
{
    const po::variables_map values =
        text::Parse(GetOptionDescription(), text, "IOConfigurationDescriptor", TAVORIN_HERE, -1);
    // The test uses the specific key because it has no default. The common key has one, so it
    // would be counted even when the text leaves it out. A text with both keys is taken as
    // specific.
    if (values.count("ioSpecificDescriptor") != 0) {
        confDescriptorType = IOConfigurationDescriptorType::Specific;
    }
}

void IOConfigurationDescriptor::GetBytes(std::vector<unsigned char>& /*bytes*/) const {}

std::wstring IOConfigurationDescriptor::ToString() const { return {}; }

// IOConfigurationDescriptorCommon does not override this, so a common entry has no readable form.
std::wstring IOConfigurationDescriptor::ToSimpleString() const { return {}; }

po::options_description IOConfigurationDescriptor::GetOptionDescription()
{
    po::options_description description = text::Recaption("IOConfigurationDescriptor Options", {});
    description.add_options()
        ("ioCommonDescriptor", po::value<std::string>()->default_value(""), "ioCommonDescriptor")
        ("ioSpecificDescriptor", po::value<std::vector<std::string>>()->composing(), "ioSpecificDescriptor");
    return description;
}

void IOConfigurationDescriptor::SetEntryLength(std::vector<unsigned char>& bytes, std::size_t start,
                                               const char* className)
{
    // Counts the length byte itself. If the buffer held 10 bytes before the entry and holds 19
    // now, the length is 9 and goes into bytes[10]. The caller must already have appended the byte
    // at `start`.
    const std::size_t length = bytes.size() - start;
    if (length > kMaxEntryLength) {
        // Cutting back before the throw removes this entry alone; entries appended earlier are
        // taken out by IOConfiguration::GetBytes.
        bytes.resize(start);
        TAVORIN_LOG(0, className << L" too long for its length byte: length=" << length << L", max="
                                 << kMaxEntryLength);
        throw std::runtime_error(std::string(className) + " too long for its length byte");
    }
    bytes[start + kLengthByte] = static_cast<unsigned char>(length);
}

// --- specific entry ---

IOConfigurationDescriptorSpecific::IOConfigurationDescriptorSpecific(std::uint8_t ioID)
    : IOConfigurationDescriptor(IOConfigurationDescriptorType::Specific), ioID(ioID)
{
}

IOConfigurationDescriptorSpecific::IOConfigurationDescriptorSpecific(const unsigned char* data, unsigned length)
    : IOConfigurationDescriptor(data, length)
{
    // The class decides the kind, whatever bit 7 of the received byte said or if the header was
    // too short to tell.
    confDescriptorType = IOConfigurationDescriptorType::Specific;
    // The base constructor has logged this case and left ioLength at 0, which makes
    // IOConfiguration drop the entry.
    if (length < kHeaderSize) {
        return;
    }
    ioID = data[kKindByte] & kIOIDMask;
    unsigned position = kHeaderSize;
    // An entry of 11 bytes with one Sync descriptor starts at position 2, advances by 9 and ends
    // exactly at 11. The loop condition also keeps `length - position` below from wrapping around.
    while (position < length) {
        const std::uint32_t id = data[position];
        // An unknown id gets length 1 from LengthOf, so the shared step at the end of the loop
        // moves past just that byte and tries the next one as a mode id.
        const unsigned size = IOModeDescriptor::LengthOf(static_cast<IOModeID>(id));
        if (id >= kKnownModes) {
            TAVORIN_LOG(0, L"Unknown Specific Descriptor modeID");
        } else if (size > length - position) {
            TAVORIN_LOG(0, L"Specific Descriptor runs past its entry: modeID=" << id << L", descrLength=" << size
                                                                               << L", offset=" << position
                                                                               << L", ioLength=" << length);
            // Without a whole descriptor there is no reliable place to go on from. The descriptors
            // read so far stay, and since ioLength is kept, the list can still continue with the
            // next entry.
            break;
        } else {
            modeDescriptors.push_back(kModeClasses[id].fromBytes(data + position, size));
        }
        position += size;
    }
}

IOConfigurationDescriptorSpecific::IOConfigurationDescriptorSpecific(const std::wstring& text)
    : IOConfigurationDescriptor(IOConfigurationDescriptorType::Specific)
{
    specificForm().Read(text, *this, TAVORIN_HERE);
}

// A port with ioID 2 and one Input descriptor becomes 0x09 0x02 followed by the 7 descriptor
// bytes. The header is reserved as zeros because the length is known only after the descriptors
// are appended.
void IOConfigurationDescriptorSpecific::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    bytes.resize(start + kHeaderSize, 0);
    // The mask keeps bit 7 clear, since a set bit would make the reader take the entry for a
    // common one.
    bytes[start + kKindByte] = ioID & kIOIDMask;
    for (const auto& mode : modeDescriptors) {
        if (mode) {
            mode->GetBytes(bytes);
        }
    }
    SetEntryLength(bytes, start, "IOConfigurationDescriptorSpecific");
}

std::wstring IOConfigurationDescriptorSpecific::ToString() const
{
    return specificForm().Write(*this);
}

std::wstring IOConfigurationDescriptorSpecific::ToSimpleString() const
{
    std::wstring joined;
    for (const auto& mode : modeDescriptors) {
        const std::wstring simple = mode ? mode->ToSimpleString() : std::wstring();
        // Null descriptors and those with an empty readable form add neither text nor a separator.
        if (!simple.empty()) {
            joined += (joined.empty() ? L"" : L"; ") + simple;
        }
    }
    return joined;
}

po::options_description IOConfigurationDescriptorSpecific::GetOptionDescription()
{
    return text::Recaption("IOConfigurationDescriptorSpecific Options", specificForm().Describe());
}

// --- common entry ---

IOConfigurationDescriptorCommon::IOConfigurationDescriptorCommon()
    : IOConfigurationDescriptor(IOConfigurationDescriptorType::Common)
{
}

IOConfigurationDescriptorCommon::IOConfigurationDescriptorCommon(const unsigned char* data, unsigned length)
    : IOConfigurationDescriptor(data, length)
{
    confDescriptorType = IOConfigurationDescriptorType::Common;
    // Guards the subtraction below: with length 0 the unsigned `length - kKindByte` would wrap to
    // a huge value. A length of 1 passes and gives a setting of 0 bytes.
    if (length == 0) {
        return;
    }
    // The setting begins with its id byte, the entry's second.
    const unsigned char* setting = data + kKindByte;
    const unsigned settingLength = length - kKindByte;
    const IOCommonModeID id = IOCommonDescriptor(setting, settingLength).GetCommonModeID();
    // An unknown id leaves commonDescriptor empty but ioLength intact, so the list keeps the entry
    // and steps over it correctly.
    if (id == IOCommonModeID::KorGWSync) {
        commonDescriptor = std::make_shared<IOCommonDescriptorKorGWSync>(setting, settingLength);
    } else {
        TAVORIN_LOG(0, L"Unknown commonID: " << static_cast<std::uint32_t>(id));
    }
}

IOConfigurationDescriptorCommon::IOConfigurationDescriptorCommon(const std::wstring& text)
    : IOConfigurationDescriptor(IOConfigurationDescriptorType::Common)
{
    commonForm().Read(text, *this, TAVORIN_HERE);
}

void IOConfigurationDescriptorCommon::GetBytes(std::vector<unsigned char>& bytes) const
{
    // Returns before the length byte is appended, so an entry without a setting leaves no stray
    // bytes in the list.
    if (!commonDescriptor) {
        return;
    }
    const std::size_t start = bytes.size();
    bytes.push_back(0);
    commonDescriptor->GetBytes(bytes);
    // The setting may have appended nothing, and then there is no id byte to mark.
    if (bytes.size() > start + kKindByte) {
        // Sets the common mark while leaving the id's low bits alone: 0x01 becomes 0x81.
        bytes[start + kKindByte] |= kCommonBit;
    }
    SetEntryLength(bytes, start, "IOConfigurationDescriptorCommon");
}

std::wstring IOConfigurationDescriptorCommon::ToString() const
{
    return commonForm().Write(*this);
}

po::options_description IOConfigurationDescriptorCommon::GetOptionDescription()
{
    return text::Recaption("IOConfigurationDescriptorCommon Options", commonForm().Describe());
}

// --- list ---

IOConfiguration::IOConfiguration(const unsigned char* data, unsigned offset, unsigned length)
{
    // `length` is an end position, not a count from `offset`: offset 4 with length 24 leaves 20
    // bytes of entries.
    unsigned position = offset;
    while (position < length) {
        const unsigned remaining = length - position;
        // A temporary header that just tells the kind and length. With a single byte left it stays
        // Undetermined, which the default branch below logs and ends on.
        const IOConfigurationDescriptor header(data + position, remaining);
        std::shared_ptr<IOConfigurationDescriptor> entry;
        switch (header.GetConfDescriptorType()) {
        case IOConfigurationDescriptorType::Specific:
        case IOConfigurationDescriptorType::Common:
            // Checked before the entry is built, because its constructor trusts the length it is
            // given as the bound for reading.
            if (header.GetIOLength() > remaining) {
                TAVORIN_LOG(0, L"IOConfiguration entry beyond the payload: ioLength="
                                   << unsigned{header.GetIOLength()} << L", offset=" << position
                                   << L", totalLength=" << length);
                return;
            }
            if (header.GetConfDescriptorType() == IOConfigurationDescriptorType::Specific) {
                entry = std::make_shared<IOConfigurationDescriptorSpecific>(data + position, header.GetIOLength());
            } else {
                entry = std::make_shared<IOConfigurationDescriptorCommon>(data + position, header.GetIOLength());
            }
            break;
        default:
            TAVORIN_LOG(0, L"Unknown configuration descriptorType");
            return;
        }
        // A length byte of 0 or 1 is shorter than the header, so the entry's own ioLength stays 0.
        // Stopping here prevents an endless loop at the same position; each kept entry moves on by
        // at least 2 bytes.
        if (entry->GetIOLength() == 0) {
            return;
        }
        descriptors.push_back(entry);
        position += entry->GetIOLength();
    }
}

IOConfiguration::IOConfiguration(const std::wstring& text) { ioListForm().Read(text, *this, TAVORIN_HERE); }

// All or nothing: when an entry throws, those already appended are cut off again and the caller's
// earlier bytes remain as they were.
void IOConfiguration::GetBytes(std::vector<unsigned char>& bytes, std::uint64_t /*descriptorOffset*/) const
{
    const std::size_t start = bytes.size();
    try {
        for (const auto& entry : descriptors) {
            if (entry) {
                entry->GetBytes(bytes);
            }
        }
    } catch (...) {
        bytes.resize(start);
        throw;
    }
}

std::wstring IOConfiguration::ToString() const { return ioListForm().Write(*this); }

std::wstring IOConfiguration::ToSimpleString() const
{
    // The set sorts the ports and merges entries for the same port into one line. Common and null
    // entries fail the cast and are passed over.
    std::set<unsigned> ports;
    for (const auto& entry : descriptors) {
        if (const auto* specific = dynamic_cast<const IOConfigurationDescriptorSpecific*>(entry.get())) {
            ports.insert(specific->ioID);
        }
    }
    std::wstring text;
    for (const unsigned port : ports) {
        // ioID counts from 0 and the display from 1, so ioID 0 appears as "I/O port 1".
        text += L"  I/O port " + std::to_wstring(port + 1) + L": ";
        for (const auto& entry : descriptors) {
            const auto* specific = dynamic_cast<const IOConfigurationDescriptorSpecific*>(entry.get());
            if (specific != nullptr && specific->ioID == port) {
                text += specific->ToSimpleString();
            }
        }
        text += L"\n";
    }
    return text;
}

po::options_description IOConfiguration::GetOptionDescription()
{
    return text::Recaption("I/O Configuration Options", ioListForm().Describe());
}

}  // namespace tavorin
