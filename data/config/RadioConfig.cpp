/*
 * Converts the node's radio settings between bytes, text and a one-line summary. The version in
 * the top two bits of byte 0 steers everything: version 0 is a 6-byte record, while other versions
 * take the 12-byte form with the radio switches, chip, transmission rate and event channel. It
 * also decides whether the single power byte is an unsigned level or a signed dBm value, which is
 * why the version has to be known before the power is interpreted.
 */
#include "data/config/RadioConfig.h"

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/config/RecordFields.h"

namespace tavorin {
namespace {

constexpr unsigned kRadioShortLength = 6;
constexpr unsigned kRadioLongLength = 12;

// Version 0 ends after byte 5; slotFrequency is split around nSlots.
constexpr unsigned kRadioFlagsByte = 0;
constexpr unsigned kPowerByte = 1;
constexpr unsigned kRadioChannelByte = 2;
constexpr unsigned kSlotFrequencyLowByte = 3;
constexpr unsigned kSlotsByte = 4;
// The split keeps nSlots in byte 4 between the two halves: a slotFrequency of 2000 (0x07D0) puts
// 0xD0 in byte 3 and 0x07 in byte 5.
constexpr unsigned kSlotFrequencyHighByte = 5;
constexpr unsigned kChipByte = 6;
constexpr unsigned kTransmissionRateByte = 7;
constexpr unsigned kWorEventChannelByte = 9;

constexpr unsigned char kHighGainBit = 0x02;
constexpr unsigned char kListenAllSlotsBit = 0x04;
constexpr unsigned char kEnableRadioBit = 0x08;
constexpr unsigned char kEnableWorBit = 0x10;
constexpr unsigned kRadioVersionShift = 6;
constexpr unsigned char kChipMask = 0x7F;
constexpr unsigned kHighestRadioVersion = 1;

// Versions 2 and 3 count as long too, so a length can be given for a record whose version has not
// been checked yet.
bool isLong(unsigned version) { return version != 0; }
bool hasLongForm(const RadioConfig& record) { return isLong(record.radioConfigVersion); }

// The power key carries the level for version 0 and the dBm for version 1;
// later versions take neither.
void writePower(std::wostream& out, const RadioConfig& record)
{
    if (record.radioConfigVersion == 0) {
        out << unsigned{record.transmitPower};
    } else {
        out << int{record.transmitPowerDbm};
    }
}

// Stores the value in the member that belongs to the version already held by the record. A power
// of 200 is a valid level for version 0 but fails the bounds check for version 1, while -20 does
// the opposite.
void readPower(RadioConfig& record, const int& value)
{
    if (record.radioConfigVersion == 0) {
        // Compared as unsigned: a negative level fails.
        record.transmitPower =
            static_cast<std::uint8_t>(utils::checkBounds<unsigned>(static_cast<unsigned>(value), 0, 255));
    } else if (record.radioConfigVersion == 1) {
        record.transmitPowerDbm = static_cast<std::int8_t>(utils::checkBounds<int>(value, -128, 127));
    }
}

const text::Form<RadioConfig>& radioForm()
{
    // The list gives the fields in one order and ReadingOrder sets another for parsing. What
    // matters there is that radioConfigVersion comes before transmitPower: readPower looks at the
    // record's version, and read the other way round it would judge the power by the version the
    // record held before parsing. The keys marked with hasLongForm are left out of the text of a
    // version 0 record.
    static const text::Form<RadioConfig> form = text::Form<RadioConfig>{"RadioConfig", {
        text::Flag("highGain", &RadioConfig::highGain, false, "high gain (true), or not (false)"),
        text::Flag("listenAllSlots", &RadioConfig::listenAllSlots, false,
                   "listen in all slots (true), or not (false)"),
        text::Unsigned("radioConfigVersion", &RadioConfig::radioConfigVersion, 1, {0, 3},
                       "RadioConfig version (0 or 1)"),
        text::Unsigned("channel", &RadioConfig::channel, 11, {11, 26}, "channel 11-26"),
        text::Custom<RadioConfig, int>("transmitPower", 10,
                                       "transmit power 0-255 (config v0) or -128dBm-127dBm (config v1)",
                                       writePower, readPower)
            // Either member holds only what its version's reading takes.
            .CheckedBy([](const RadioConfig&, std::string&) { return text::Bounds::Inside; }),
        text::Unsigned("slotFrequency", &RadioConfig::slotFrequency, 2000, "slot frequency 1-65535").Cut(),
        text::Unsigned("nSlots", &RadioConfig::nSlots, 40, {1, 255}, "number of slots 1-255"),
        text::Flag("enableRadio", &RadioConfig::enableRadio, true,
                   "enable the radio (true), or not (false) (only config v1)")
            .WrittenWhen(hasLongForm),
        text::Flag("enableWOR", &RadioConfig::enableWOR, false, "enable Wake-up on Radio (only config v1)")
            .WrittenWhen(hasLongForm),
        text::Unsigned("radioChip", &RadioConfig::radioChip, 3, {0, 127},
                       "radio chip identifier (0=cc2430, 1=cc2530, 2=A7130, 3=A7131) (only config v1)")
            .WrittenWhen(hasLongForm),
        text::Unsigned("transmissionRate", &RadioConfig::transmissionRate, 4000,
                       "transmission rate 1-65535 (only config v1)").Cut()
            .WrittenWhen(hasLongForm),
        text::Unsigned("worEventChannel", &RadioConfig::worEventChannel, 0,
                       "Wake-up on Radio event channel (only config v1)").Cut()
            .WrittenWhen(hasLongForm),
    }}
        .ReadingOrder({"highGain", "listenAllSlots", "radioConfigVersion", "channel", "slotFrequency", "nSlots",
                       "transmitPower", "enableRadio", "enableWOR", "radioChip", "transmissionRate",
                       "worEventChannel"});
    return form;
}

}  // namespace

unsigned RadioConfig::GetLength(const unsigned char* bytes)
{
    // Needs only byte 0, so a caller can learn the record's size before having the rest: 0x40
    // shifts down to version 1 and gives 12, 0x06 gives version 0 and 6.
    return isLong(bytes[kRadioFlagsByte] >> kRadioVersionShift) ? kRadioLongLength : kRadioShortLength;
}

RadioConfig::RadioConfig(const unsigned char* bytes) : LegacyConfig(bytes)
{
    const unsigned char flags = bytes[kRadioFlagsByte];
    highGain = (flags & kHighGainBit) != 0;
    listenAllSlots = (flags & kListenAllSlotsBit) != 0;
    radioConfigVersion = flags >> kRadioVersionShift;
    // Comes before the fields are taken, so a record with a refused version is not interpreted any
    // further.
    checkRecordVersion("radio", radioConfigVersion, kHighestRadioVersion, TAVORIN_HERE);

    transmitPower = bytes[kPowerByte];
    // Both power members are filled from the same byte whatever the version, so 0xF6 is kept as
    // level 246 and as -10 dBm. GetBytes later picks one of them by version.
    transmitPowerDbm = static_cast<std::int8_t>(bytes[kPowerByte]);
    channel = bytes[kRadioChannelByte];
    slotFrequency = static_cast<std::uint16_t>(bytes[kSlotFrequencyLowByte] | bytes[kSlotFrequencyHighByte] << 8);
    nSlots = bytes[kSlotsByte];
    // A version 0 record ends after byte 5, so reading on without this test would run into
    // whatever follows it. The long-form members then keep their initial values.
    if (isLong(radioConfigVersion)) {
        enableRadio = (flags & kEnableRadioBit) != 0;
        enableWOR = (flags & kEnableWorBit) != 0;
        // The top bit of this byte is not part of the chip number: 0x83 reads as chip 3.
        radioChip = bytes[kChipByte] & kChipMask;
        transmissionRate = static_cast<std::uint16_t>(utils::getUnsigned(bytes + kTransmissionRateByte, 16));
        worEventChannel = bytes[kWorEventChannelByte];
    }
}

RadioConfig::RadioConfig(const std::wstring& text) : LegacyConfig(text) { radioForm().Read(text, *this, TAVORIN_HERE); }

void RadioConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const bool isLongForm = isLong(radioConfigVersion);
    const std::size_t start = bytes.size();
    // The whole record is added as zeros first, so bytes that get no value below, such as 10 and
    // 11 of the long form, go out as 0. The pointer is taken after the resize because growing may
    // move the buffer.
    bytes.resize(start + (isLongForm ? kRadioLongLength : kRadioShortLength), 0);
    unsigned char* out = bytes.data() + start;

    // Starts the flags byte with what both forms share: version 1 with highGain gives 0x42.
    out[kRadioFlagsByte] = static_cast<unsigned char>((highGain ? kHighGainBit : 0) |
                                                 (listenAllSlots ? kListenAllSlotsBit : 0) |
                                                 (radioConfigVersion & 3) << kRadioVersionShift);
    out[kPowerByte] = isLongForm ? static_cast<unsigned char>(transmitPowerDbm) : transmitPower;
    out[kRadioChannelByte] = channel;
    out[kSlotFrequencyLowByte] = static_cast<unsigned char>(slotFrequency);
    out[kSlotsByte] = nSlots;
    out[kSlotFrequencyHighByte] = static_cast<unsigned char>(slotFrequency >> 8);
    if (isLongForm) {
        // ORed onto the shared flags, so it has to follow their assignment; with enableRadio
        // alone, 0x42 becomes 0x4A.
        out[kRadioFlagsByte] |= (enableRadio ? kEnableRadioBit : 0) | (enableWOR ? kEnableWorBit : 0);
        out[kChipByte] = static_cast<unsigned char>(radioChip & kChipMask);
        utils::setUnsigned(out + kTransmissionRateByte, transmissionRate, 16);
        out[kWorEventChannelByte] = worEventChannel;
    }
}

std::wstring RadioConfig::ToString() const { return radioForm().Write(*this); }

text::Bounds RadioConfig::TextBounds(std::string& refusal) const { return radioForm().Inside(*this, refusal); }

// The node count is one less than the slot count, so 40 slots show 39 nodes. The subtraction is
// unsigned, and without the test for 0 it would wrap to a huge number.
std::wstring RadioConfig::ToSimpleString() const
{
    // No slot, no node: a record read with nSlots 0 shows 0 nodes.
    const unsigned nodes = nSlots == 0 ? 0 : nSlots - 1u;
    return L"  Global: No. of Nodes: " + std::to_wstring(nodes) + L", Frequency Channel: " + std::to_wstring(channel);
}

boost::program_options::options_description RadioConfig::GetOptionDescription() { return radioForm().Describe(); }

}  // namespace tavorin
