/*
 * Converts the power management settings and capabilities of a node between their byte entries,
 * their option text and their objects. Both lists hold entries with the same three-byte header of
 * length, kind and instance, so the templates at the top serve both and a table per list maps a
 * kind to its class. When bytes are read, a plain header object is built first, its kind picks the
 * table row, and that row's class reads the entry again in full. Text takes the same two steps. An
 * entry's constructor reads the header first, then fixes its kind, then reads its own fields, and
 * writing appends the header before the fields are filled in behind it.
 */
#include "data/config/PowerManagementSettings.h"

#include <stdexcept>

#include "data/Bytes.h"
#include "data/config/BoundedBytes.h"
#include "data/config/NestedTexts.h"

namespace tavorin {
namespace {

using Kind = PowerManagementDescriptorID;

// Entry header.
constexpr unsigned kHeaderSize = 3;
// The four constants from here on are byte positions counted from the start of an entry, not from
// the start of the list.
constexpr unsigned kLengthByte = 0;
constexpr unsigned kKindByte = 1;
// This byte is shared: the instance takes the top three bits, and the entry classes use the low
// five for flags or a hardware id. Code that writes the low bits must therefore or them in, or the
// instance is lost.
constexpr unsigned kPowerManagementFlagByte = 2;
constexpr unsigned kValueByte = 3;
constexpr unsigned kInstanceShift = 5;
// The length travels in a single byte and counts the whole entry, header included.
constexpr unsigned kMaxEntryLength = 255;

// Setting entries.
constexpr unsigned kUniPolarSize = 7;
// Three header bytes and two floats of four bytes, 3 + 4 + 4 = 11; the entry with one float needs
// 3 + 4 = 7.
constexpr unsigned kBiPolarSize = 11;
// Header plus a 16-bit current limit, 3 + 2 = 5. This is a minimum, since application data may
// follow.
constexpr unsigned kChargingSize = 5;
// The second float starts right behind the first, 3 + 4 = 7.
constexpr unsigned kNegativeVoltageByte = 7;
constexpr unsigned char kEnableBit = 0x01;
constexpr unsigned char kOnDemandBit = 0x02;
// The dropout voltage lies in bits 3 and 4 of the flag byte, directly below the instance bits, so
// it ranges from 0 to 3.
constexpr unsigned kDropoutShift = 3;
constexpr unsigned kDropoutMask = 0x03;
constexpr unsigned char kChargerBit = 0x01;
constexpr unsigned char kTemperatureBit = 0x02;

// Capability entries.
constexpr unsigned kSupplyCapabilitySize = 4;
// Also a minimum: header and a 16-bit current, with optional application data behind them.
constexpr unsigned kChargingCapabilitySize = 5;
// The five bits that the instance leaves free in the shared byte.
constexpr unsigned kHardwareMask = 0x1F;
constexpr unsigned kApplicationMask = 0x0F;
constexpr unsigned kBitfieldShift = 4;

// --- the frame both lists share ---

template <class Root>
void readHeader(Root& root, const unsigned char* data, unsigned length)
{
    // With fewer than three bytes nothing is read and nothing is thrown; the fields keep the
    // values they had. The entry classes make their own size check afterwards.
    if (length >= kHeaderSize) {
        root.descrLength = data[kLengthByte];
        root.descrID = static_cast<Kind>(data[kKindByte]);
        // The shift drops the five low bits, which belong to the entry class. For example 0x53
        // gives instance 2, and the remaining 0x13 is left to the class.
        root.instance = static_cast<std::uint8_t>(data[kPowerManagementFlagByte] >> kInstanceShift);
    }
}

// Writes the three header bytes with the length taken from GetLength(), so the stored descrLength
// of an entry that was changed after reading does not have to be kept up to date by hand.
template <class Root>
void appendHeader(const Root& root, std::vector<unsigned char>& bytes, const char* className)
{
    const unsigned length = root.GetLength();
    // Checked before the first byte is inserted, so a refused entry leaves the vector as it was.
    // Without the check the cast below would turn a length of 256 into 0, which readEntries takes
    // as the end of the list.
    if (length > kMaxEntryLength) {
        TAVORIN_LOG(0, className << L" too long for its length byte: length=" << length << L", max="
                                 << kMaxEntryLength);
        throw std::runtime_error(std::string(className) + " too long for its length byte");
    }
    // The instance moves to the top three bits and the cast drops what no longer fits, so values 0
    // to 7 survive. The low five bits start as zero, ready for the entry class to or in its own.
    bytes.insert(bytes.end(), {static_cast<unsigned char>(length), static_cast<unsigned char>(root.descrID),
                               static_cast<unsigned char>(root.instance << kInstanceShift)});
}

// Appends the entry's header and zeros up to its length; returns its first byte.
template <class Entry>
unsigned char* appendEntry(const Entry& entry, std::vector<unsigned char>& bytes, const char* className)
{
    // Kept as an index, because the vector may move its storage while it grows and a pointer taken
    // here would then dangle.
    const std::size_t start = bytes.size();
    appendHeader(entry, bytes, className);
    // The size is counted from the entry's start, so the header bytes are included: a 7-byte entry
    // gets four zeros behind its header.
    bytes.resize(start + entry.GetLength(), 0);
    // Valid until the vector grows again. Callers fill in their fields at once and append nothing
    // in between.
    return bytes.data() + start;
}

// The entry of `length` bytes at `data`, checked to hold `size` bytes.
const unsigned char* entryBytes(const unsigned char* data, unsigned length, unsigned size, const char* className)
{
    // Callers fetch the entry through here before they touch a field, since readHeader lets short
    // data pass without complaint.
    return BoundedBytes(data, length, className, TAVORIN_HERE).At(0, size, "entry");
}

// Makes the kind match the class after the header was read from bytes or text, because
// appendHeader later writes descrID as it stands. A kind that was not given is filled in silently;
// a different one is logged and replaced.
template <class Entry>
void takeOwnKind(Entry& entry, Kind own, const char* className)
{
    if (entry.descrID != own && entry.descrID != Kind::NotGiven) {
        // The kind is widened to unsigned for the log, as a wide stream would print an 8-bit value
        // as a character.
        TAVORIN_LOG(-1, className << L" descrID=" << unsigned{static_cast<std::uint8_t>(entry.descrID)}
                                  << L" is not its own, kept " << unsigned{static_cast<std::uint8_t>(own)});
    }
    entry.descrID = own;
}

// The header's text fields, for either root class. The length is written from GetLength() rather
// than from the stored member, so the text shows the length the entry has now; reading sets the
// stored member.
template <class Root>
std::vector<text::Field<Root>> headerFields()
{
    return {
        text::Custom<Root, unsigned>(
            "descrLength", 0, "descrLength", [](std::wostream& out, const Root& root) { out << root.GetLength(); },
            [](Root& root, const unsigned& value) { root.descrLength = static_cast<std::uint8_t>(value); }),
        text::Unsigned("descrID", &Root::descrID, static_cast<unsigned>(Kind::NotGiven), "descrID"),
        text::Unsigned("instance", &Root::instance, 0, "instance").Cut(),
    };
}

// Puts the fields of one entry class behind those it shares with another, keeping the order of
// both. Both lists come in by value, so the first can be extended and handed back.
template <class Entry>
std::vector<text::Field<Entry>> joined(std::vector<text::Field<Entry>> first, std::vector<text::Field<Entry>> second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// An entry class of a list: its kind, the bytes its fields need, and how it
// is built.
template <class Root>
struct EntryClass {
    Kind kind;
    // The least an entry of this kind may occupy, header included. Longer entries are accepted.
    unsigned size;
    // Plain function pointers, which work because the lambdas that fill them capture nothing. Both
    // return a new object of the entry class behind a pointer to the root.
    std::shared_ptr<Root> (*fromBytes)(const unsigned char* data, unsigned length);
    std::shared_ptr<Root> (*fromText)(const std::wstring& text);
};

// Makes a table row for one entry class. The class needs a constructor from bytes and length and
// one from text, and must derive from Root.
template <class Root, class Entry>
EntryClass<Root> entryClass(Kind kind, unsigned size)
{
    return {kind, size,
            [](const unsigned char* data, unsigned length) -> std::shared_ptr<Root> {
                return std::make_shared<Entry>(data, length);
            },
            [](const std::wstring& text) -> std::shared_ptr<Root> { return std::make_shared<Entry>(text); }};
}

// Finds the row of a kind, or nullptr for a kind the table lacks. The result points into the table
// passed in, so it lives as long as that table.
template <class Root, std::size_t N>
const EntryClass<Root>* classOf(const EntryClass<Root> (&classes)[N], Kind kind)
{
    for (const auto& candidate : classes) {
        if (candidate.kind == kind) {
            return &candidate;
        }
    }
    return nullptr;
}

// Reads the entries from `offset` up to `total`. An entry whose length
// does not fit the payload or its kind's fields ends the list.
template <class Root, std::size_t N>
void readEntries(const unsigned char* data, unsigned offset, unsigned total, const EntryClass<Root> (&classes)[N],
                 const char* owner, bool reportUnknown, std::vector<std::shared_ptr<Root>>& entries)
{
    // Both offset and total are measured from data, so total is an end position and not a count.
    // With offset 4 and total 11 there is room for 7 bytes, one UniPolar entry; with offset equal
    // to total the list stays empty.
    unsigned position = offset;
    while (position < total) {
        // A bare header object is enough to learn the length and the kind. It gets all the
        // remaining bytes as its limit, because the entry's own length is not known yet.
        const Root header(data + position, total - position);
        const unsigned length = header.GetLength();
        const EntryClass<Root>* entryClass = classOf(classes, header.descrID);
        // A zero length would never move the position on, so it has to end the loop. The room left
        // is found by subtraction, which cannot wrap because position is below total here.
        // Example: with total 12, a 7-byte entry leaves 5 bytes, so a following length of 5 is
        // accepted and 6 is refused.
        if (length == 0 || length > total - position || (entryClass != nullptr && length < entryClass->size)) {
            TAVORIN_LOG(0, owner << L" invalid length: channelLength=" << length << L", offset=" << position
                                 << L", totalLength=" << total);
            // Entries read so far stay in the list; without a usable length there is no way to
            // find where the next one starts.
            return;
        }
        if (entryClass != nullptr) {
            // The class gets the entry's own length and not the rest of the payload, so
            // application data of a charging entry cannot run into the next entry.
            entries.push_back(entryClass->fromBytes(data + position, length));
        } else if (reportUnknown) {
            TAVORIN_LOG(0, L"Unknown configuration descriptorType");
        }
        // Steps by the length the entry states, for unknown kinds too, so that known entries
        // behind them are still found. An entry longer than its class needs is also passed over in
        // full.
        position += length;
    }
}

// The entry of a nested text, its class chosen by its descrID; none for a
// text without words or of an unknown kind.
template <class Root, std::size_t N>
std::shared_ptr<Root> entryFromText(const std::wstring& text, const EntryClass<Root> (&classes)[N],
                                    const wchar_t* unknownKind)
{
    // Leaves quietly for a blank text, before the kind is looked up and reported as unknown.
    if (utils::splitCommandLine(text, L' ').empty()) {
        return nullptr;
    }
    // The text is read twice: here by the root class just for its kind, then below by the class
    // that belongs to that kind.
    const Kind kind = Root(text).descrID;
    if (const EntryClass<Root>* entryClass = classOf(classes, kind)) {
        return entryClass->fromText(text);
    }
    // The result is no entry rather than an exception, so a text of unknown kind costs a log line
    // and not the reading of its neighbours by this function.
    TAVORIN_LOG(0, unknownKind << unsigned{static_cast<std::uint8_t>(kind)});
    return nullptr;
}

template <class Entries>
void appendEntries(const Entries& entries, std::vector<unsigned char>& bytes)
{
    // Remembers the end of what the caller already had, which is the point to return to if an
    // entry fails.
    const std::size_t start = bytes.size();
    try {
        for (const auto& entry : entries) {
            // Empty pointers in the list are skipped and leave no gap in the bytes.
            if (entry) {
                entry->GetBytes(bytes);
            }
        }
    } catch (...) {
        // Takes back the entries already written, then passes the exception on. If two 7-byte
        // entries went in and the third is too long for its length byte, the 14 bytes are removed
        // again and the caller sees its vector unchanged.
        bytes.resize(start);
        throw;
    }
}

// Titles the options of one entry class with the class name its form carries, so that the caption
// and the form share one name.
template <class Entry>
boost::program_options::options_description describe(const text::Form<Entry>& form)
{
    return text::Recaption(form.ClassName() + " Options", form.Describe());
}

// --- supplies ---

template <class Supply>
void readSupply(unsigned char flags, Supply& supply)
{
    supply.enableSupply = (flags & kEnableBit) != 0;
    supply.useSupplyOnDemand = (flags & kOnDemandBit) != 0;
    // The shift comes before the mask, and the mask keeps the instance bits out. For 0x53 both
    // flags are set, 0x53 >> 3 is 0x0A, and masking with 3 gives a dropout of 2.
    supply.dropoutVoltage = static_cast<std::uint8_t>(flags >> kDropoutShift & kDropoutMask);
}

// The counterpart of readSupply. It returns just the low five bits, and the caller ors them into
// the byte that already holds the instance: enabled, not on demand, with dropout 2 gives 0x01 |
// 0x10 = 0x11.
template <class Supply>
unsigned char supplyBits(const Supply& supply)
{
    return static_cast<unsigned char>((supply.enableSupply ? kEnableBit : 0) |
                                      (supply.useSupplyOnDemand ? kOnDemandBit : 0) |
                                      (supply.dropoutVoltage & kDropoutMask) << kDropoutShift);
}

// Text fields that the one-voltage and two-voltage settings have in common; each form joins its
// voltages on behind them.
template <class Supply>
std::vector<text::Field<Supply>> supplyFields()
{
    return {
        text::Flag("enableSupply", &Supply::enableSupply, false, "enableSupply"),
        text::Flag("useSupplyOnDemand", &Supply::useSupplyOnDemand, false, "useSupplyOnDemand"),
        text::Unsigned("dropoutVoltage", &Supply::dropoutVoltage, 0, "dropoutVoltage").Cut(),
    };
}

// Splits the last two bytes of a supply capability. The id comes from the low five bits of the
// shared byte, and the value byte holds two halves: 0xA3 gives application id 3 and bitfield 10.
template <class Supply>
void readSupplyCapability(const unsigned char* entry, Supply& supply)
{
    supply.hardwareID = static_cast<std::uint8_t>(entry[kPowerManagementFlagByte] & kHardwareMask);
    supply.applicationID = static_cast<std::uint8_t>(entry[kValueByte] & kApplicationMask);
    supply.bitfield = static_cast<std::uint8_t>(entry[kValueByte] >> kBitfieldShift);
}

template <class Supply>
void writeSupplyCapability(unsigned char* entry, const Supply& supply)
{
    // Ored in, because appendHeader has already put the instance into this byte. The next byte
    // belongs to this class alone and is simply assigned.
    entry[kPowerManagementFlagByte] |= static_cast<unsigned char>(supply.hardwareID & kHardwareMask);
    entry[kValueByte] =
        static_cast<unsigned char>(supply.bitfield << kBitfieldShift | (supply.applicationID & kApplicationMask));
}

template <class Supply>
std::vector<text::Field<Supply>> supplyCapabilityFields()
{
    return {
        text::Unsigned("hardwareID", &Supply::hardwareID, 0, "hardwareID").Cut(),
        text::Unsigned("bitfield", &Supply::bitfield, 0, "bitfield").Cut(),
        text::Unsigned("applicationID", &Supply::applicationID, 0, "applicationID").Cut(),
    };
}

// --- forms ---

const text::Form<PowerManagementConfig>& configForm()
{
    // Built on the first call and shared from then on, like the other forms here. Being local to
    // the function, it is ready whenever another form or a static object asks for it.
    static const text::Form<PowerManagementConfig> form{"PowerManagementConfig",
                                                        headerFields<PowerManagementConfig>()};
    return form;
}

const text::Form<PowerManagementConfigUniPolar>& uniPolarForm()
{
    using U = PowerManagementConfigUniPolar;
    // Holds just what this class adds to the header. The header's options come in through the
    // root's GetOptionDescription, and its values through the root's own form.
    static const text::Form<U> form{"PowerManagementConfigUniPolar", joined(supplyFields<U>(), {
        text::Float("outputVoltage", &U::outputVoltage, 0.0f, "outputVoltage"),
    }), &PowerManagementConfig::GetOptionDescription};
    return form;
}

const text::Form<PowerManagementConfigBiPolar>& biPolarForm()
{
    using B = PowerManagementConfigBiPolar;
    static const text::Form<B> form{"PowerManagementConfigBiPolar", joined(supplyFields<B>(), {
        text::Float("posOutputVoltage", &B::posOutputVoltage, 0.0f, "posOutputVoltage"),
        text::Float("negOutputVoltage", &B::negOutputVoltage, 0.0f, "negOutputVoltage"),
    }), &PowerManagementConfig::GetOptionDescription};
    return form;
}

const text::Form<PowerManagementConfigCharging>& chargingForm()
{
    using C = PowerManagementConfigCharging;
    // Application data has no field for its size in the text or the bytes; in the bytes its size
    // follows from the entry length.
    static const text::Form<C> form{"PowerManagementConfigCharging", {
        text::Flag("enableCharger", &C::enableCharger, false, "enableCharger"),
        text::Flag("enableTemperatureCompensation", &C::enableTemperatureCompensation, false,
                   "enableTemperatureCompensation"),
        text::Unsigned("chargeCurrentLimit", &C::chargeCurrentLimit, 0, "chargeCurrentLimit").Cut(),
        text::Bytes("applicationData", &C::applicationData, "applicationData"),
    }, &PowerManagementConfig::GetOptionDescription};
    return form;
}

const text::Form<PowerManagementCapability>& capabilityForm()
{
    static const text::Form<PowerManagementCapability> form{"PowerManagementCapability",
                                                            headerFields<PowerManagementCapability>()};
    return form;
}

const text::Form<PowerManagementCapabilityUniPolar>& uniPolarCapabilityForm()
{
    static const text::Form<PowerManagementCapabilityUniPolar> form{
        "PowerManagementCapabilityUniPolar", supplyCapabilityFields<PowerManagementCapabilityUniPolar>(),
        &PowerManagementCapability::GetOptionDescription};
    return form;
}

const text::Form<PowerManagementCapabilityBiPolar>& biPolarCapabilityForm()
{
    static const text::Form<PowerManagementCapabilityBiPolar> form{
        "PowerManagementCapabilityBiPolar", supplyCapabilityFields<PowerManagementCapabilityBiPolar>(),
        &PowerManagementCapability::GetOptionDescription};
    return form;
}

const text::Form<PowerManagementCapabilityCharging>& chargingCapabilityForm()
{
    using C = PowerManagementCapabilityCharging;
    static const text::Form<C> form{"PowerManagementCapabilityCharging", {
        text::Unsigned("hardwareID", &C::hardwareID, 0, "hardwareID").Cut(),
        text::Unsigned("maxChargeCurrent", &C::maxChargeCurrent, 0, "maxChargeCurrent").Cut(),
        text::Bytes("applicationData", &C::applicationData, "applicationData"),
    }, &PowerManagementCapability::GetOptionDescription};
    return form;
}

// The kinds a settings list can hold. A new entry class needs a row here to be read from bytes or
// from text; a kind without one is skipped in bytes and refused in text.
const EntryClass<PowerManagementConfig> kConfigClasses[] = {
    entryClass<PowerManagementConfig, PowerManagementConfigUniPolar>(Kind::UniPolar, kUniPolarSize),
    entryClass<PowerManagementConfig, PowerManagementConfigBiPolar>(Kind::BiPolar, kBiPolarSize),
    entryClass<PowerManagementConfig, PowerManagementConfigCharging>(Kind::Charging, kChargingSize),
};

// The same kinds as for the settings, but with other classes and smaller sizes: both supply
// capabilities fit in 4 bytes, as they carry ids and bits instead of voltages.
const EntryClass<PowerManagementCapability> kCapabilityClasses[] = {
    entryClass<PowerManagementCapability, PowerManagementCapabilityUniPolar>(Kind::UniPolar, kSupplyCapabilitySize),
    entryClass<PowerManagementCapability, PowerManagementCapabilityBiPolar>(Kind::BiPolar, kSupplyCapabilitySize),
    entryClass<PowerManagementCapability, PowerManagementCapabilityCharging>(Kind::Charging,
                                                                             kChargingCapabilitySize),
};

const text::Form<PowerManagementSettings>& settingsForm()
{
    // The list's single field hands each nested text to entryFromText, which uses the same table
    // as the byte reader, so both ways of reading know the same kinds.
    static const text::Form<PowerManagementSettings> form{"PowerManagementSettings", {
        nested::List("powerConfig", &PowerManagementSettings::configs,
                     nested::ListHelp("Add Power Management Configurations"),
                     nested::Builder<PowerManagementConfig>([](const std::wstring& text) {
                         return entryFromText(text, kConfigClasses, L"Unknown configuration type: ");
                     })),
    }};
    return form;
}

const text::Form<PowerManagementCapabilities>& capabilitiesForm()
{
    static const text::Form<PowerManagementCapabilities> form{"PowerManagementCapabilities", {
        nested::List("powerCapability", &PowerManagementCapabilities::capabilities,
                     nested::ListHelp("Add Power Management Capabilities"),
                     nested::Builder<PowerManagementCapability>([](const std::wstring& text) {
                         return entryFromText(text, kCapabilityClasses, L"Unknown capability type: ");
                     })),
    }};
    return form;
}

}  // namespace

// --- setting entries ---

PowerManagementConfig::PowerManagementConfig(PowerManagementDescriptorID kind) : descrID(kind) {}

// Accepts any length, as readEntries uses this class to look at a header before it knows what
// follows. Derived classes have to check the size themselves.
PowerManagementConfig::PowerManagementConfig(const unsigned char* data, unsigned length)
{
    readHeader(*this, data, length);
}

PowerManagementConfig::PowerManagementConfig(const std::wstring& text) { configForm().Read(text, *this, TAVORIN_HERE); }

// Appends the three header bytes and nothing behind them. The entry classes use appendEntry
// instead, which also makes room for their fields.
void PowerManagementConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    appendHeader(*this, bytes, "PowerManagementConfig");
}

std::wstring PowerManagementConfig::ToString() const { return configForm().Items(*this); }

boost::program_options::options_description PowerManagementConfig::GetOptionDescription()
{
    return describe(configForm());
}

// Lets the derived constructors reach the template that settings and capabilities share.
void PowerManagementConfig::TakeOwnKind(PowerManagementDescriptorID own, const char* className)
{
    takeOwnKind(*this, own, className);
}

PowerManagementConfigUniPolar::PowerManagementConfigUniPolar() : PowerManagementConfig(Kind::UniPolar) {}

PowerManagementConfigUniPolar::PowerManagementConfigUniPolar(const unsigned char* data, unsigned length)
    : PowerManagementConfig(data, length)
{
    // The size check has to come before the flag byte and the float are read, because the header
    // constructor does not fail on short data.
    const unsigned char* entry = entryBytes(data, length, kUniPolarSize, "PowerManagementConfigUniPolar");
    // Runs after the root constructor, which has just taken descrID from the bytes. An entry built
    // directly from bytes of another kind is thus still written back as UniPolar.
    TakeOwnKind(Kind::UniPolar, "PowerManagementConfigUniPolar");
    readSupply(entry[kPowerManagementFlagByte], *this);
    outputVoltage = utils::getFloat(entry + kValueByte);
}

// The root reads the header's options from the text, then this class's form reads its own fields
// from the same text.
PowerManagementConfigUniPolar::PowerManagementConfigUniPolar(const std::wstring& text) : PowerManagementConfig(text)
{
    TakeOwnKind(Kind::UniPolar, "PowerManagementConfigUniPolar");
    uniPolarForm().Read(text, *this, TAVORIN_HERE);
}

unsigned PowerManagementConfigUniPolar::GetLength() const { return kUniPolarSize; }

void PowerManagementConfigUniPolar::GetBytes(std::vector<unsigned char>& bytes) const
{
    // The flag byte already holds the instance when this returns, so the supply bits are added and
    // not assigned.
    unsigned char* entry = appendEntry(*this, bytes, "PowerManagementConfigUniPolar");
    entry[kPowerManagementFlagByte] |= supplyBits(*this);
    utils::setFloat(entry + kValueByte, outputVoltage);
}

std::wstring PowerManagementConfigUniPolar::ToString() const
{
    // The qualified call selects the root's version, which gives the header items; a plain call
    // would call this method again.
    return uniPolarForm().Write(*this, PowerManagementConfig::ToString());
}

boost::program_options::options_description PowerManagementConfigUniPolar::GetOptionDescription()
{
    return describe(uniPolarForm());
}

PowerManagementConfigBiPolar::PowerManagementConfigBiPolar() : PowerManagementConfig(Kind::BiPolar) {}

PowerManagementConfigBiPolar::PowerManagementConfigBiPolar(const unsigned char* data, unsigned length)
    : PowerManagementConfig(data, length)
{
    const unsigned char* entry = entryBytes(data, length, kBiPolarSize, "PowerManagementConfigBiPolar");
    TakeOwnKind(Kind::BiPolar, "PowerManagementConfigBiPolar");
    readSupply(entry[kPowerManagementFlagByte], *this);
    posOutputVoltage = utils::getFloat(entry + kValueByte);
    // Both voltages are stored as floats with their own sign or value untouched, the negative
    // output at bytes 7 to 10.
    negOutputVoltage = utils::getFloat(entry + kNegativeVoltageByte);
}

PowerManagementConfigBiPolar::PowerManagementConfigBiPolar(const std::wstring& text) : PowerManagementConfig(text)
{
    TakeOwnKind(Kind::BiPolar, "PowerManagementConfigBiPolar");
    biPolarForm().Read(text, *this, TAVORIN_HERE);
}

unsigned PowerManagementConfigBiPolar::GetLength() const { return kBiPolarSize; }

void PowerManagementConfigBiPolar::GetBytes(std::vector<unsigned char>& bytes) const
{
    unsigned char* entry = appendEntry(*this, bytes, "PowerManagementConfigBiPolar");
    entry[kPowerManagementFlagByte] |= supplyBits(*this);
    utils::setFloat(entry + kValueByte, posOutputVoltage);
    utils::setFloat(entry + kNegativeVoltageByte, negOutputVoltage);
}

std::wstring PowerManagementConfigBiPolar::ToString() const
{
    return biPolarForm().Write(*this, PowerManagementConfig::ToString());
}

boost::program_options::options_description PowerManagementConfigBiPolar::GetOptionDescription()
{
    return describe(biPolarForm());
}

PowerManagementConfigCharging::PowerManagementConfigCharging() : PowerManagementConfig(Kind::Charging) {}

PowerManagementConfigCharging::PowerManagementConfigCharging(const unsigned char* data, unsigned length)
    : PowerManagementConfig(data, length)
{
    const unsigned char* entry = entryBytes(data, length, kChargingSize, "PowerManagementConfigCharging");
    TakeOwnKind(Kind::Charging, "PowerManagementConfigCharging");
    enableCharger = (entry[kPowerManagementFlagByte] & kChargerBit) != 0;
    enableTemperatureCompensation = (entry[kPowerManagementFlagByte] & kTemperatureBit) != 0;
    chargeCurrentLimit = static_cast<std::uint16_t>(utils::getUnsigned(entry + kValueByte, 16));
    // Whatever lies between the fixed part and the given length is kept as it is: a length of 9
    // gives 4 bytes, and a length of 5 gives an empty vector. The size check above ensures that
    // the range does not run backwards.
    applicationData.assign(entry + kChargingSize, entry + length);
}

PowerManagementConfigCharging::PowerManagementConfigCharging(const std::wstring& text) : PowerManagementConfig(text)
{
    TakeOwnKind(Kind::Charging, "PowerManagementConfigCharging");
    chargingForm().Read(text, *this, TAVORIN_HERE);
}

unsigned PowerManagementConfigCharging::GetLength() const
{
    // Grows with the application data, so the length byte leaves room for 255 - 5 = 250 bytes.
    // With 251 the total is 256 and appendHeader throws.
    return kChargingSize + static_cast<unsigned>(applicationData.size());
}

void PowerManagementConfigCharging::GetBytes(std::vector<unsigned char>& bytes) const
{
    unsigned char* entry = appendEntry(*this, bytes, "PowerManagementConfigCharging");
    entry[kPowerManagementFlagByte] |= static_cast<unsigned char>((enableCharger ? kChargerBit : 0) |
                                                   (enableTemperatureCompensation ? kTemperatureBit : 0));
    utils::setUnsigned(entry + kValueByte, chargeCurrentLimit, 16);
    // Fits exactly, since appendEntry sized the entry with the same GetLength() that counts these
    // bytes.
    std::copy(applicationData.begin(), applicationData.end(), entry + kChargingSize);
}

std::wstring PowerManagementConfigCharging::ToString() const
{
    return chargingForm().Write(*this, PowerManagementConfig::ToString());
}

boost::program_options::options_description PowerManagementConfigCharging::GetOptionDescription()
{
    return describe(chargingForm());
}

// --- settings list ---

PowerManagementSettings::PowerManagementSettings(const unsigned char* data, unsigned offset, unsigned totalLength)
{
    // Settings of an unknown kind are logged and skipped. A bad length ends the list without an
    // exception, so the object may hold fewer entries than the bytes did.
    readEntries(data, offset, totalLength, kConfigClasses, "PowerManagementSettings", true, configs);
}

PowerManagementSettings::PowerManagementSettings(const std::wstring& text)
{
    settingsForm().Read(text, *this, TAVORIN_HERE);
}

void PowerManagementSettings::GetBytes(std::vector<unsigned char>& bytes, std::uint64_t /*descriptorOffset*/) const
{
    // The offset parameter plays no part, as the entries hold no positions. Either the whole list
    // is appended or, on an exception, nothing.
    appendEntries(configs, bytes);
}

std::wstring PowerManagementSettings::ToString() const
{
    return settingsForm().Write(*this);
}

// The settings have no short readable form, so callers get an empty text even when there are
// entries.
std::wstring PowerManagementSettings::ToSimpleString() const { return {}; }

boost::program_options::options_description PowerManagementSettings::GetOptionDescription()
{
    return text::Recaption("Power Management Settings", settingsForm().Describe());
}

// --- capability entries ---

PowerManagementCapability::PowerManagementCapability(PowerManagementDescriptorID kind) : descrID(kind) {}

// Like its settings counterpart it takes data of any length, so that the list reader can look at
// the kind first.
PowerManagementCapability::PowerManagementCapability(const unsigned char* data, unsigned length)
{
    readHeader(*this, data, length);
}

PowerManagementCapability::PowerManagementCapability(const std::wstring& text)
{
    capabilityForm().Read(text, *this, TAVORIN_HERE);
}

void PowerManagementCapability::GetBytes(std::vector<unsigned char>& bytes) const
{
    appendHeader(*this, bytes, "PowerManagementCapability");
}

std::wstring PowerManagementCapability::ToString() const { return capabilityForm().Items(*this); }

boost::program_options::options_description PowerManagementCapability::GetOptionDescription()
{
    return describe(capabilityForm());
}

void PowerManagementCapability::TakeOwnKind(PowerManagementDescriptorID own, const char* className)
{
    takeOwnKind(*this, own, className);
}

PowerManagementCapabilityUniPolar::PowerManagementCapabilityUniPolar() : PowerManagementCapability(Kind::UniPolar) {}

PowerManagementCapabilityUniPolar::PowerManagementCapabilityUniPolar(const unsigned char* data, unsigned length)
    : PowerManagementCapability(data, length)
{
    // Four bytes are enough for both shared bytes that readSupplyCapability splits, and they must
    // be there before it runs.
    const unsigned char* entry =
        entryBytes(data, length, kSupplyCapabilitySize, "PowerManagementCapabilityUniPolar");
    TakeOwnKind(Kind::UniPolar, "PowerManagementCapabilityUniPolar");
    readSupplyCapability(entry, *this);
}

PowerManagementCapabilityUniPolar::PowerManagementCapabilityUniPolar(const std::wstring& text)
    : PowerManagementCapability(text)
{
    TakeOwnKind(Kind::UniPolar, "PowerManagementCapabilityUniPolar");
    uniPolarCapabilityForm().Read(text, *this, TAVORIN_HERE);
}

unsigned PowerManagementCapabilityUniPolar::GetLength() const { return kSupplyCapabilitySize; }

void PowerManagementCapabilityUniPolar::GetBytes(std::vector<unsigned char>& bytes) const
{
    // The pointer from appendEntry is used up within this one statement, before the vector can
    // grow again.
    writeSupplyCapability(appendEntry(*this, bytes, "PowerManagementCapabilityUniPolar"), *this);
}

std::wstring PowerManagementCapabilityUniPolar::ToString() const
{
    return uniPolarCapabilityForm().Write(*this, PowerManagementCapability::ToString());
}

boost::program_options::options_description PowerManagementCapabilityUniPolar::GetOptionDescription()
{
    return describe(uniPolarCapabilityForm());
}

PowerManagementCapabilityBiPolar::PowerManagementCapabilityBiPolar() : PowerManagementCapability(Kind::BiPolar) {}

PowerManagementCapabilityBiPolar::PowerManagementCapabilityBiPolar(const unsigned char* data, unsigned length)
    : PowerManagementCapability(data, length)
{
    const unsigned char* entry = entryBytes(data, length, kSupplyCapabilitySize, "PowerManagementCapabilityBiPolar");
    TakeOwnKind(Kind::BiPolar, "PowerManagementCapabilityBiPolar");
    // Reads the same layout as the UniPolar capability; the two differ in their kind and not in
    // their bytes.
    readSupplyCapability(entry, *this);
}

PowerManagementCapabilityBiPolar::PowerManagementCapabilityBiPolar(const std::wstring& text)
    : PowerManagementCapability(text)
{
    TakeOwnKind(Kind::BiPolar, "PowerManagementCapabilityBiPolar");
    biPolarCapabilityForm().Read(text, *this, TAVORIN_HERE);
}

unsigned PowerManagementCapabilityBiPolar::GetLength() const { return kSupplyCapabilitySize; }

void PowerManagementCapabilityBiPolar::GetBytes(std::vector<unsigned char>& bytes) const
{
    writeSupplyCapability(appendEntry(*this, bytes, "PowerManagementCapabilityBiPolar"), *this);
}

std::wstring PowerManagementCapabilityBiPolar::ToString() const
{
    return biPolarCapabilityForm().Write(*this, PowerManagementCapability::ToString());
}

boost::program_options::options_description PowerManagementCapabilityBiPolar::GetOptionDescription()
{
    return describe(biPolarCapabilityForm());
}

PowerManagementCapabilityCharging::PowerManagementCapabilityCharging() : PowerManagementCapability(Kind::Charging) {}

PowerManagementCapabilityCharging::PowerManagementCapabilityCharging(const unsigned char* data, unsigned length)
    : PowerManagementCapability(data, length)
{
    const unsigned char* entry =
        entryBytes(data, length, kChargingCapabilitySize, "PowerManagementCapabilityCharging");
    TakeOwnKind(Kind::Charging, "PowerManagementCapabilityCharging");
    // The mask removes the instance, which the root constructor has already taken from the same
    // byte.
    hardwareID = static_cast<std::uint8_t>(entry[kPowerManagementFlagByte] & kHardwareMask);
    maxChargeCurrent = static_cast<std::uint16_t>(utils::getUnsigned(entry + kValueByte, 16));
    // Takes the rest of the entry up to the length passed in, which in a list is the entry's own
    // length.
    applicationData.assign(entry + kChargingCapabilitySize, entry + length);
}

PowerManagementCapabilityCharging::PowerManagementCapabilityCharging(const std::wstring& text)
    : PowerManagementCapability(text)
{
    TakeOwnKind(Kind::Charging, "PowerManagementCapabilityCharging");
    chargingCapabilityForm().Read(text, *this, TAVORIN_HERE);
}

unsigned PowerManagementCapabilityCharging::GetLength() const
{
    // As with the charging settings, at most 250 bytes of application data fit before the length
    // byte is exceeded and writing is refused.
    return kChargingCapabilitySize + static_cast<unsigned>(applicationData.size());
}

void PowerManagementCapabilityCharging::GetBytes(std::vector<unsigned char>& bytes) const
{
    unsigned char* entry = appendEntry(*this, bytes, "PowerManagementCapabilityCharging");
    // Keeps the low five bits of the id, 0 to 31, so that a larger id cannot spill into the
    // instance bits beside it.
    entry[kPowerManagementFlagByte] |= static_cast<unsigned char>(hardwareID & kHardwareMask);
    utils::setUnsigned(entry + kValueByte, maxChargeCurrent, 16);
    std::copy(applicationData.begin(), applicationData.end(), entry + kChargingCapabilitySize);
}

std::wstring PowerManagementCapabilityCharging::ToString() const
{
    return chargingCapabilityForm().Write(*this, PowerManagementCapability::ToString());
}

boost::program_options::options_description PowerManagementCapabilityCharging::GetOptionDescription()
{
    return describe(chargingCapabilityForm());
}

// --- capability list ---

PowerManagementCapabilities::PowerManagementCapabilities(const unsigned char* data, unsigned offset,
                                                         unsigned totalLength)
{
    // Unlike the settings, capabilities of an unknown kind are skipped without a log line. Invalid
    // lengths are still logged and end the list.
    readEntries(data, offset, totalLength, kCapabilityClasses, "PowerManagementCapabilities", false, capabilities);
}

PowerManagementCapabilities::PowerManagementCapabilities(const std::wstring& text)
{
    capabilitiesForm().Read(text, *this, TAVORIN_HERE);
}

void PowerManagementCapabilities::GetBytes(std::vector<unsigned char>& bytes,
                                           std::uint64_t /*descriptorOffset*/) const
{
    // Follows the settings list: empty pointers are left out, and a failing entry undoes those
    // written before it.
    appendEntries(capabilities, bytes);
}

std::wstring PowerManagementCapabilities::ToString() const
{
    return capabilitiesForm().Write(*this);
}

std::wstring PowerManagementCapabilities::ToSimpleString() const { return {}; }

boost::program_options::options_description PowerManagementCapabilities::GetOptionDescription()
{
    return text::Recaption("Power Management Capabilities", capabilitiesForm().Describe());
}

}  // namespace tavorin
