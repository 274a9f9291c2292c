/*
 * Converts the board record between wire bytes, option text and members. An entry carries no
 * length; its first byte, the type, decides its size, and the record's constructor walks the
 * entries by it. Channel, board and supply text each go through one form that serves reading,
 * writing, option help and bounds check, so these agree on the fields. Boards nest in the record's
 * text and channels in the board's, as quoted values. Failures differ by depth: a bad channel text
 * is logged and skipped, while a bad board or supply text makes the record's constructor throw.
 */
#include "data/config/RaskBoardConfig.h"

#include <cmath>
#include <exception>
#include <sstream>
#include <stdexcept>

#include "data/Bytes.h"
#include "data/TavorinConfig.h"
#include "data/config/BoundedBytes.h"
#include "data/config/FlagBits.h"
#include "data/config/NestedTexts.h"
#include "data/config/RecordFields.h"

namespace tavorin {
namespace {

namespace po = boost::program_options;

constexpr unsigned kSupportedRevision = 0;
constexpr std::uint8_t kBoardType = 0;
constexpr std::uint8_t kIEPEType = 1;

// Channel.
constexpr unsigned kChannelFlagsByte = 0;
constexpr unsigned kSelectByte = 1;
constexpr unsigned kGainByte = 2;
constexpr unsigned kCurrentByte = 3;
constexpr unsigned kCutoffByte = 4;
// The select byte holds three 2-bit choices, from the bottom up: input, resistive, capacitive.
// 0x39 reads as 1, 2 and 3; the top two bits are ignored on reading and written as 0.
constexpr unsigned kTwoBits = 0x03;
constexpr unsigned kResistiveShift = 2;
constexpr unsigned kCapacitiveShift = 4;

// Board.
constexpr unsigned kBoardTypeByte = 0;
constexpr unsigned kStackByte = 1;
constexpr unsigned kFirstChannelByte = 2;
// The stack byte holds the revision in bits 7-5 and the position in bits 4-0: 0x25 is revision 1
// at position 5.
constexpr unsigned kRaskBoardRevisionShift = 5;
constexpr unsigned kStackMask = 0x1F;
constexpr unsigned kMaxBoardRevision = 0;

// IEPE supply.
constexpr unsigned kIEPEFlagsByte = 1;
constexpr unsigned kVoltageByte = 2;
constexpr unsigned kIEPEReservedByte = 3;

using C = ChannelConfig;
// Pack and Unpack share this table, so an entry's place fixes its bit in the flags byte; moving an
// entry changes the wire format.
constexpr bool C::*kChannelFlags[] = {
    &C::inputSelectEnable, &C::resistiveFeedbackSelectEnable, &C::capacitiveFeedbackSelectEnable,
    &C::currentInjectEnable, &C::gainPotEnable, &C::currentInjectPotEnable,
};
constexpr bool IEPE_voltage::*kIEPEFlags[] = {&IEPE_voltage::enable, &IEPE_voltage::potEnable};

// A function-local static is built on the first call, so its use does not depend on the order in
// which globals are initialized.
const text::Form<ChannelConfig>& channelForm()
{
    static const text::Form<C> form{"ChannelConfig", {
        text::Flag("inputSelectEnable", &C::inputSelectEnable, false, "Input select enable"),
        text::Flag("resistiveFeedbackSelectEnable", &C::resistiveFeedbackSelectEnable, false,
                   "Resistive feedback select enable"),
        text::Flag("capacitiveFeedbackSelectEnable", &C::capacitiveFeedbackSelectEnable, false,
                   "Capacitive feedback select enable"),
        text::Flag("currentInjectEnable", &C::currentInjectEnable, false, "Current inject enable"),
        text::Flag("gainPotEnable", &C::gainPotEnable, false, "Gain pot enable"),
        text::Flag("currentInjectPotEnable", &C::currentInjectPotEnable, false, "Current inject pot enable"),
        text::Unsigned("inputSelect", &C::inputSelect, 0,
                       "Input select 0:straight, 1:Decoupled 240k, 2:Decoupled 24k, 3:2.4k"),
        text::Unsigned("resistiveFeedback", &C::resistiveFeedback, 0, "Resistive feedback 0:24k, 1:1M, 2:10M, 3:100M"),
        text::Unsigned("capacitiveFeedback", &C::capacitiveFeedback, 0,
                       "Capacitive feedback 0:10p, 1:100p, 2:1n, 3:10n"),
        text::Unsigned("amplifierGain", &C::amplifierGain, 0, "Amplifier gain").Cut(),
        text::Unsigned("injectCurrent", &C::injectCurrent, 0, "Inject current").Cut(),
        text::Unsigned("lowPassCutoffFrequency", &C::lowPassCutoffFrequency, 0, "Low-pass cutoff frequency").Cut(),
    }};
    return form;
}

// Up to four channels from their texts; a text that fails leaves its
// channel as it was.
void readChannels(IndustrialBoardNonDiff& board, const po::variables_map& values)
{
    if (values.count("channelConfig") == 0) {
        return;
    }
    const auto texts = values["channelConfig"].as<std::vector<std::string>>();
    // Position decides the target: a failed text still uses up its place, so the texts after it do
    // not move up by one channel.
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const std::wstring text = utils::str2wstr(texts[index]);
        if (index >= IndustrialBoardNonDiff::kChannels) {
            TAVORIN_LOG(-1, L"IndustrialBoardNonDiff has " << IndustrialBoardNonDiff::kChannels
                                                           << L" channels, ignored channelConfig=\"" << text << L'"');
            continue;
        }
        try {
            // The new channel is complete before it is assigned, so a throw while parsing comes
            // too early to touch the old one.
            board.channelConfig[index] = ChannelConfig(text);
        } catch (const std::exception& error) {
            TAVORIN_LOG(0, L"ChannelConfig descriptor exception=" << utils::str2wstr(error.what())
                                                                 << L", for arguments=\"" << text << L'"');
        }
    }
}

void writeChannels(std::wostream& out, const IndustrialBoardNonDiff& board)
{
    // Channels with default settings are written too: reading goes by position, and leaving one
    // out would shift those after it.
    for (const ChannelConfig& channel : board.channelConfig) {
        text::Item(out, "channelConfig") << L'"' << channel.ToString() << L'"';
    }
}

const text::Form<IndustrialBoardNonDiff>& boardForm()
{
    using B = IndustrialBoardNonDiff;
    static const text::Form<B> form{"IndustrialBoardNonDiff", {
        text::Unsigned("stackPosition", &B::stackPosition, 0, "Stack position").Cut(),
        text::Unsigned("ibndRevision", &B::ibndRevision, 0, "non-diff board config revision").Cut(),
        text::Field<B>("channelConfig",
                       "List of sensor configurations of specified type, surround its options with \"quotes\"",
                       [] { return po::value<std::vector<std::string>>()->composing(); }, writeChannels,
                       [](const po::variables_map& values, B& board) { readChannels(board, values); })
            .CheckedBy([](const B& board, std::string& refusal) {
                // The channels are checked in order, and the first one that Add does not accept
                // ends the loop.
                text::BoundsCheck check(refusal);
                for (const ChannelConfig& channel : board.channelConfig) {
                    if (!check.Add(channelForm().Inside(channel, refusal))) {
                        break;
                    }
                }
                return check.Result();
            }),
    }};
    return form;
}

const text::Form<IEPE_voltage>& iepeForm()
{
    using V = IEPE_voltage;
    static const text::Form<V> form{"IEPE_voltage", {
        text::Flag("enable", &V::enable, false, "Enable IEPE voltage"),
        text::Flag("potEnable", &V::potEnable, false, "Enable pot for IEPE voltage"),
        text::Unsigned("voltage", &V::voltage, 0, "voltage").Cut(),
        text::Unsigned("reserved", &V::reserved, 0, "reserved").Cut(),
    }};
    return form;
}

// Adds size zero bytes at the end and returns where they begin: with 28 bytes present and a size
// of 6, offset 28 of 34. The pointer holds only until the vector grows again, so callers fill the
// entry before appending more.
unsigned char* appendEntry(std::vector<unsigned char>& bytes, unsigned size)
{
    bytes.resize(bytes.size() + size, 0);
    return bytes.data() + bytes.size() - size;
}

}  // namespace

// --- channel ---

ChannelConfig::ChannelConfig(const unsigned char* data)
    : inputSelect(data[kSelectByte] & kTwoBits), resistiveFeedback(data[kSelectByte] >> kResistiveShift & kTwoBits),
      capacitiveFeedback(data[kSelectByte] >> kCapacitiveShift & kTwoBits), amplifierGain(data[kGainByte]),
      injectCurrent(data[kCurrentByte]),
      lowPassCutoffFrequency(static_cast<std::uint16_t>(utils::getUnsigned(data + kCutoffByte, 16)))
{
    flags::Unpack(data[kChannelFlagsByte], *this, kChannelFlags);
}

ChannelConfig::ChannelConfig(const std::wstring& text) { channelForm().Read(text, *this, TAVORIN_HERE); }

void ChannelConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    unsigned char* channel = appendEntry(bytes, kSize);
    channel[kChannelFlagsByte] = flags::Pack(*this, kChannelFlags);
    // Masking before the shift keeps an oversized value out of its neighbours' bits: a
    // resistiveFeedback of 5 goes out as 1.
    channel[kSelectByte] = static_cast<unsigned char>((inputSelect & kTwoBits) |
                                                      (resistiveFeedback & kTwoBits) << kResistiveShift |
                                                      (capacitiveFeedback & kTwoBits) << kCapacitiveShift);
    channel[kGainByte] = amplifierGain;
    channel[kCurrentByte] = injectCurrent;
    utils::setUnsigned(channel + kCutoffByte, lowPassCutoffFrequency, 16);
}

std::wstring ChannelConfig::ToString() const { return channelForm().Write(*this); }

std::wstring ChannelConfig::ToSimpleString() const
{
    enum class Mode { Voltage, Resistive, IEPE, Charge, Custom };
    const bool rf = resistiveFeedbackSelectEnable;
    const bool cf = capacitiveFeedbackSelectEnable;
    const bool ci = currentInjectEnable;
    const bool cp = currentInjectPotEnable;
    Mode mode = Mode::Custom;
    // The first match wins. With capacitive feedback off, the second test is reached only when
    // current is injected. What matches nothing stays Custom, such as injection without its pot,
    // or capacitive feedback together with injection.
    if (!cf && !ci) {
        mode = Mode::Voltage;
    } else if (!cf && cp) {
        mode = rf ? Mode::IEPE : Mode::Resistive;
    } else if (rf && cf && !ci) {
        mode = Mode::Charge;
    }

    // The gain's digit times its decade; with resistive feedback it depends
    // on the input selection too.
    const unsigned decade = amplifierGain >> 4;
    // 0x52 is digit 2 in decade 5, so 20; 0x63 gives 300; 0x15 gives 5, as decades other than 5
    // and 6 leave the digit alone.
    double gain = (amplifierGain & 0x0Fu) * (decade == 6 ? 100.0 : decade == 5 ? 10.0 : 1.0);
    if (rf && inputSelect == 1) {
        gain *= resistiveFeedback == 0 ? 0.1 : resistiveFeedback == 2 ? 40.0 : 1.0;
        // Gains of 1 and above lose their fraction; smaller ones keep it, as rounding down would
        // show them as 0. With the factor 0.1, a digit of 15 in decade 0 makes 1.5 and shows as 1,
        // while a digit of 5 shows as 0.5.
        gain = gain >= 1.0 ? std::floor(gain) : gain;
    }
    const double current = injectCurrent / 10;

    std::wostringstream out;
    switch (mode) {
    case Mode::Voltage:
        out << L", Mode: Voltage, Coupling: " << (rf ? L"AC" : L"DC") << L", Gain: " << gain;
        break;
    case Mode::Resistive:
        out << L", Mode: Resistive, Current Inject: " << current << L", Coupling: DC, Gain: " << gain;
        break;
    case Mode::IEPE:
        out << L", Mode: IEPE, Current Inject: " << current << L" mA, Coupling: AC, Gain: " << gain;
        break;
    // Charge and Custom return from inside the switch, so their summaries carry no gain, current
    // or cutoff.
    case Mode::Charge:
        return L", Mode: Charge, <Unable to show settings>";
    case Mode::Custom:
        return L", Mode: Custom";
    }
    out << L", Low Pass Filter: " << lowPassCutoffFrequency << L" Hz";
    return out.str();
}

po::options_description ChannelConfig::GetOptionDescription()
{
    return text::Recaption("ChannelConfig options", channelForm().Describe());
}

// --- board ---

IndustrialBoardNonDiff::IndustrialBoardNonDiff(const unsigned char* data)
    : boardType(data[kBoardTypeByte]), stackPosition(data[kStackByte] & kStackMask),
      ibndRevision(static_cast<std::uint8_t>(data[kStackByte] >> kRaskBoardRevisionShift))
{
    // Checked before any channel is read. The record's constructor does not catch this, so one
    // such board makes the whole record fail.
    if (ibndRevision > kMaxBoardRevision) {
        TAVORIN_LOG(0, L"Unsupported non-differential industrial board revision: " << unsigned{ibndRevision}
                                                                                   << L", max=" << kMaxBoardRevision);
        throw std::runtime_error("Unsupported non-differential industrial board revision");
    }
    // The channels start at offsets 2, 8, 14 and 20, and the last one ends at 26, which is kSize.
    for (unsigned index = 0; index < kChannels; ++index) {
        channelConfig[index] = ChannelConfig(data + kFirstChannelByte + index * ChannelConfig::kSize);
    }
}

IndustrialBoardNonDiff::IndustrialBoardNonDiff(const std::wstring& text)
{
    boardForm().Read(text, *this, TAVORIN_HERE);
}

void IndustrialBoardNonDiff::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    bytes.push_back(static_cast<unsigned char>(boardType));
    // The mask keeps a position above 31 away from the revision bits: 37 is written as 5.
    bytes.push_back(static_cast<unsigned char>(ibndRevision << kRaskBoardRevisionShift | (stackPosition & kStackMask)));
    for (const ChannelConfig& channel : channelConfig) {
        channel.GetBytes(bytes);
    }
    // Two leading bytes and four channels of 6 already make 26; the resize holds the entry to the
    // step by which the reader advances.
    bytes.resize(start + kSize, 0);
}

std::wstring IndustrialBoardNonDiff::ToString() const { return boardForm().Write(*this); }

po::options_description IndustrialBoardNonDiff::GetOptionDescription() { return boardForm().Describe(); }

// --- IEPE supply ---

IEPE_voltage::IEPE_voltage(const unsigned char* data)
    : boardType(data[kBoardTypeByte]), voltage(data[kVoltageByte]), reserved(data[kIEPEReservedByte])
{
    flags::Unpack(data[kIEPEFlagsByte], *this, kIEPEFlags);
}

IEPE_voltage::IEPE_voltage(const std::wstring& text) { iepeForm().Read(text, *this, TAVORIN_HERE); }

void IEPE_voltage::GetBytes(std::vector<unsigned char>& bytes) const
{
    unsigned char* entry = appendEntry(bytes, kSize);
    // The reader chooses the entry's size by this byte: a 0 here would be taken for a 26-byte
    // board.
    entry[kBoardTypeByte] = static_cast<unsigned char>(boardType);
    entry[kIEPEFlagsByte] = flags::Pack(*this, kIEPEFlags);
    entry[kVoltageByte] = voltage;
    entry[kIEPEReservedByte] = reserved;
}

std::wstring IEPE_voltage::ToString() const { return iepeForm().Write(L"IEPEVoltage", *this); }

std::wstring IEPE_voltage::ToSimpleString() const
{
    // Integer division drops the tenths: 235 shows as 23 V.
    return L"  IEPE Voltage: Enabled: " + utils::boolToYesNo(enable) + L", Voltage: " + std::to_wstring(voltage / 10) +
           L" V";
}

po::options_description IEPE_voltage::GetOptionDescription()
{
    return text::Recaption("voltageIEPE allowed options", iepeForm().Describe());
}

// --- record ---

RaskBoardConfig::RaskBoardConfig(const unsigned char* bytes, unsigned inputLength)
    : GenericConfig(BoundedBytes(bytes, inputLength, "RaskBoardConfig", TAVORIN_HERE).At(0, GetHeaderSize(), "header"))
{
    checkRecordVersion("RaskBoard", configRevision, kSupportedRevision, TAVORIN_HERE);
    // The walk ends at the record's own length, so input that follows the record is left alone.
    const unsigned total = TotalLengthWithin(bytes, inputLength, "RaskBoardConfig", TAVORIN_HERE);
    unsigned position = GetHeaderSize();
    while (position < total) {
        const std::uint8_t type = bytes[position];
        TAVORIN_LOG(1, L"Rask board type=" << unsigned{type});
        // An unknown type cannot be passed over: without its size, the start of the next entry is
        // not known.
        if (type != kBoardType && type != kIEPEType) {
            TAVORIN_LOG(0, L"Unknown Rask board type=" << unsigned{type});
            throw std::runtime_error("Unknown board type for Rask");
        }
        const unsigned size = type == kBoardType ? IndustrialBoardNonDiff::kSize : IEPE_voltage::kSize;
        // position is below total here, so the subtraction cannot wrap. A board with only 10 bytes
        // left needs 26 and ends the walk; the entries read before it are kept.
        if (size > total - position) {
            TAVORIN_LOG(0, L"RaskBoardConfig entry cut by the record's end: type=" << unsigned{type} << L", size="
                                                                                   << size << L", offset=" << position
                                                                                   << L", totalLength=" << total);
            break;
        }
        // Boards collect in the order they come, but there is one supply, so a later entry of type
        // 1 replaces an earlier one.
        if (type == kBoardType) {
            nonDiffBoard.emplace_back(bytes + position);
        } else {
            voltageIEPE = IEPE_voltage(bytes + position);
        }
        position += size;
    }
}

RaskBoardConfig::RaskBoardConfig(const std::wstring& text) : GenericConfig(text)
{
    const po::variables_map values = text::Parse(GetOptionDescription(), text, "RaskBoardConfig", TAVORIN_HERE, -1);
    std::string errors;
    // Turns a failure into a log line and a piece of errors, so one bad element does not keep the
    // later ones from being tried.
    const auto attempt = [&errors](const std::wstring& element, const std::function<void()>& build) {
        try {
            build();
        } catch (const std::exception& error) {
            nested::LogFailure(TAVORIN_HERE, error.what(), element);
            errors += error.what();
        }
    };
    if (values.count("nonDiffBoard") != 0) {
        for (const std::string& board : values["nonDiffBoard"].as<std::vector<std::string>>()) {
            const std::wstring element = utils::str2wstr(board);
            // If the board's constructor throws, emplace_back leaves the vector as it was. A
            // channel text that fails inside the board does not count as an error here, because
            // readChannels has already caught it.
            attempt(element, [&] { nonDiffBoard.emplace_back(element); });
        }
    }
    // The option has a default value, so it can be read without the count check that the boards
    // need.
    const std::wstring iepe = utils::str2wstr(values["voltageIEPE"].as<std::string>());
    attempt(iepe, [&] { voltageIEPE = IEPE_voltage(iepe); });
    // A throw from a constructor leaves the caller no object, so the boards that did parse are
    // lost too.
    if (!errors.empty()) {
        throw std::runtime_error(errors);
    }
}

void RaskBoardConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    GenericConfig::GetBytes(bytes);
    for (const IndustrialBoardNonDiff& board : nonDiffBoard) {
        board.GetBytes(bytes);
    }
    voltageIEPE.GetBytes(bytes);
    // The length is known only after the last entry; start tells where this record begins in a
    // vector that may hold others. Two boards and the supply add 2 * 26 + 4 = 56 bytes to the
    // header.
    SetTotalLength(bytes, start, "RaskBoardConfig");
}

std::wstring RaskBoardConfig::ToString() const
{
    std::wostringstream out;
    out << TavorinConfig::GetName(GetConfigType()) << GenericConfig::ToString();
    for (const IndustrialBoardNonDiff& board : nonDiffBoard) {
        // The option names here must match those in GetOptionDescription, or the text could not be
        // read back.
        out << L" --nonDiffBoard=\"" << board.ToString() << L'"';
    }
    out << L" --voltageIEPE=\"" << voltageIEPE.ToString() << L'"';
    return out.str();
}

text::Bounds RaskBoardConfig::TextBounds(std::string& refusal) const
{
    text::BoundsCheck check(refusal);
    if (!check.Add(HeaderTextBounds(refusal))) {
        return check.Result();
    }
    // The first board that is not accepted ends the check, so neither the later boards nor the
    // supply are looked at.
    for (const IndustrialBoardNonDiff& board : nonDiffBoard) {
        if (!check.Add(boardForm().Inside(board, refusal))) {
            return check.Result();
        }
    }
    check.Add(iepeForm().Inside(voltageIEPE, refusal));
    return check.Result();
}

po::options_description RaskBoardConfig::GetOptionDescription()
{
    auto description = text::Describe("RaskBoardConfig", GenericConfig::GetOptionDescription());
    // The text constructor looks its values up by these names. Each nonDiffBoard option adds one
    // string to the vector. Boost copies the help text, so the temporary behind c_str() need only
    // last for the call.
    description.add_options()
        ("nonDiffBoard", po::value<std::vector<std::string>>()->composing(),
         nested::ListHelp("Add industrial sensor boards (non differential)").c_str())
        ("voltageIEPE", po::value<std::string>()->default_value(""),
         "Add IEPE voltage (see below), surround its options with \"quotes\"");
    return description;
}

}  // namespace tavorin
