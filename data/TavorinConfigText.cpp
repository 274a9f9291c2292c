// The text form, the readable summary and the option descriptions of a
// node configuration.
#include <boost/program_options.hpp>

#include <functional>
#include <sstream>

#include "data/CommandLine.h"
#include "data/Encoding.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/TavorinConfigData.h"
#include "data/TextForm.h"
#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SamplingConfig.h"
#include "data/config/StatusConfig.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

namespace po = boost::program_options;

// A record that could not be decoded, in the configuration list as its
// kind and bytes.
struct UndecodedRecord {
    // The default is the value readUndecoded refuses, so a text that names no kind is not taken.
    unsigned configType = CONFIG_NONE;
    std::vector<unsigned char> bytes;
};

// Must stay equal to the name undecodedForm is built with: the constructor compares the first word
// of an item with it to tell these records from decodable ones.
constexpr const wchar_t* kUndecodedClassWord = L"UndecodedConfig";

// Describes the text of an undecoded record once for both directions: the configuration form
// writes with it and readUndecoded reads with it. The static is built on first use and then
// shared.
const text::Form<UndecodedRecord>& undecodedForm()
{
    static const text::Form<UndecodedRecord> form{"UndecodedConfig", {
        text::Unsigned("configType", &UndecodedRecord::configType, CONFIG_NONE, "kind of the record"),
        text::Bytes("bytes", &UndecodedRecord::bytes, "the record's bytes as they came"),
    }};
    return form;
}

// Takes an undecoded record from its text; false when it holds no bytes or
// names no kind whose presence bit is set, or one that has a record.
bool readUndecoded(const std::wstring& text, TavorinConfigData& data)
{
    // Bits 0 and 1 of the presence field are the request and default flags, so the bit of a kind
    // lies two places higher: kind 3 is looked up at bit 5.
    constexpr unsigned kUndecodedFlagBits = 2;
    UndecodedRecord record;
    undecodedForm().Read(text, record, TAVORIN_HERE);
    // The range test comes first, so that neither the bit lookup nor the cast sees a number that
    // is no kind. The last test keeps a kind from being in configs and undecoded at once.
    if (record.configType >= CONFIG_NONE || record.bytes.empty() ||
        !data.dbf.Get(record.configType + kUndecodedFlagBits) ||
        data.configs.count(static_cast<ConfigType>(record.configType)) != 0) {
        return false;
    }
    data.undecoded[static_cast<ConfigType>(record.configType)] = std::move(record.bytes);
    return true;
}

// The flags are written from the presence bits and never read back: the
// presence field's own text decides.
text::Field<TavorinConfigData> presenceFlag(const std::string& key, unsigned bit, bool byDefault,
                                            const std::string& help)
{
    // The bit number is captured by value because the form keeps the lambda long after this call
    // has ended. The empty setter is what makes the flag write-only.
    return text::Custom<TavorinConfigData, bool>(
        key, byDefault, help,
        [bit](std::wostream& out, const TavorinConfigData& data) { out << utils::boolToString(data.dbf.Get(bit)); },
        [](TavorinConfigData&, const bool&) {});
}

const text::Form<TavorinConfigData>& tavorinConfigTextForm()
{
    // The constructor uses this form only for its option descriptions and picks the values out of
    // the parsed options itself, since records need a parser chosen by their kind. Writing goes
    // through the lambdas here. A key renamed here must be renamed in the constructor too.
    static const text::Form<TavorinConfigData> form{"TavorinConfig", {
        presenceFlag("isRequest", 0, true, "is this a request to get the config?"),
        presenceFlag("isDefault", 1, false, "is this a request to set to default?"),
        text::Custom<TavorinConfigData, std::string>(
            "dbf", "", "config dynamic bitfield",
            [](std::wostream& out, const TavorinConfigData& data) { out << L'"' << data.dbf.ToString() << L'"'; },
            [](TavorinConfigData& data, const std::string& value) { data.dbf = DBF(utils::str2wstr(value)); }),
        text::Bytes("requestData", &TavorinConfigData::requestData, "config request data"),
        {"config", "list of configs", [] { return po::value<std::vector<std::string>>()->composing(); },
         [](std::wostream& out, const TavorinConfigData& data) {
             // Each record becomes its own config item, its text in quotes because it contains
             // spaces. The map order makes the output the same for equal contents.
             for (const auto& entry : data.configs) {
                 text::Item(out, "config") << L'"' << entry.second->ToString() << L'"';
             }
             // Undecoded records follow the decoded ones, so their place in the text says nothing
             // about their place in the byte form; the kind number carries that.
             for (const auto& entry : data.undecoded) {
                 text::Item(out, "config") << L'"' << undecodedForm().Write({entry.first, entry.second}) << L'"';
             }
         },
         [](const po::variables_map&, TavorinConfigData&) {}},
    }};
    return form;
}

// Gives the record constructors one common signature, so that they fit as plain function pointers
// in the table of ParseSensorConfig.
template <class Record>
std::shared_ptr<AbstractConfig> fromText(const std::wstring& text)
{
    return std::make_shared<Record>(text);
}

}  // namespace

// Reads the text in two stages: first the options as a whole, then each config item by the parser
// of its kind. A record that fails is logged and left out while the others are still read, so the
// result may hold fewer records than the text. Delegating to the default constructor comes first
// because the body fills the shared state behind data_.
TavorinConfig::TavorinConfig(const std::wstring& text) : TavorinConfig()
{
    TavorinConfigData& data = *data_;
    const po::options_description description = GetOptionDescription();
    po::variables_map values;
    try {
        std::vector<std::string> words;
        // The options are declared with narrow strings, so each word is converted after the split,
        // which works on the wide text.
        for (const auto& word : utils::splitCommandLine(text, L' ')) {
            words.push_back(utils::wstr2str(word));
        }
        // Unknown options are let through instead of making the whole text fail.
        po::store(po::command_line_parser(words).options(description).allow_unregistered().run(), values);
        po::notify(values);
    } catch (const std::exception& error) {
        // Reading goes on with what was stored.
        TAVORIN_LOG(-1, L"getConfig parsing " << error.what());
    }
    // Has to precede the loop over the items, because readUndecoded checks each kind against these
    // presence bits.
    data.dbf = DBF(utils::str2wstr(values["dbf"].as<std::string>()));
    data.requestData = utils::fromHex(utils::str2wstr(values["requestData"].as<std::string>()));
    if (values.count("config") == 0) {
        return;
    }
    for (const auto& recordText : values["config"].as<std::vector<std::string>>()) {
        const std::wstring wide = utils::str2wstr(recordText);
        // Split only to learn the class word; the parsers below get the item's whole text.
        const auto words = utils::splitCommandLine(wide, L' ');
        if (words.empty()) {
            continue;
        }
        std::shared_ptr<AbstractConfig> record;
        try {
            // Must be checked before GetConfigType, as this word stands for no kind of its own:
            // the kind is a field inside the text.
            if (words.front() == kUndecodedClassWord) {
                if (!readUndecoded(wide, data)) {
                    TAVORIN_LOG(0, L"getConfig undecoded record not taken: " << wide);
                }
                continue;
            }
            // Null comes back for a kind without a text form, and a value the record's constructor
            // refuses arrives as an exception. Either way only this item is lost.
            record = data.ParseSensorConfig(GetConfigType(words.front()), wide);
        } catch (const std::exception& error) {
            TAVORIN_LOG(0, L"getConfig " << error.what());
            continue;
        }
        if (!record) {
            continue;
        }
        const ConfigType kind = record->GetConfigType();
        data.configs[kind] = record;
        // A decoded record wins whichever order the items come in: an undecoded one read earlier
        // is removed here, and one that follows is refused by readUndecoded.
        data.undecoded.erase(kind);
        if (IsGenericSensorKind(kind)) {
            auto& sensors = data.lastReceived[kind];
            // The cast needs no check because ParseSensorConfig builds a GenericSensorConfig for
            // exactly the kinds IsGenericSensorKind accepts. Only configuration descriptors
            // contribute their sensor ID.
            for (const auto& descriptor : static_cast<const GenericSensorConfig&>(*record).descriptors) {
                if (descriptor && descriptor->GetDescriptorType() == AXIS_CONFIGURATION) {
                    sensors.push_back(descriptor->GetSensorID());
                }
            }
        }
    }
}

std::wstring TavorinConfig::ToString() const { return tavorinConfigTextForm().Write(*data_); }

// Picks the record class by kind and lets its constructor read the text. Null means the kind has
// no text form; exceptions from the constructor pass through, so callers have to catch them, as
// the text constructor and CheckTextBounds do.
std::shared_ptr<AbstractConfig> TavorinConfigData::ParseSensorConfig(ConfigType kind, const std::wstring& text) const
{
    using Maker = std::shared_ptr<AbstractConfig> (*)(const std::wstring&);
    static const std::map<ConfigType, Maker> makers{
        {CONFIG_RADIO, &fromText<RadioConfig>},
        {CONFIG_GLOBAL_SAMPLING, &fromText<GlobalSamplingConfig>},
        {CONFIG_ACCEL, &fromText<AccelConfig>},
        {CONFIG_COMPASS, &fromText<CompassConfig>},
        {CONFIG_STATUS, &fromText<StatusConfig>},
        {CONFIG_HEARTBEAT, &fromText<HeartBeatConfig>},
        {CONFIG_TEMPERATURE, &fromText<TemperatureConfig>},
        {CONFIG_CORRELATION, &fromText<CorrelationConfig>},
        {CONFIG_LOGGING, &fromText<LoggingConfig>},
        {CONFIG_IMA, &fromText<IMAConfig>},
        {CONFIG_RTC, &fromText<RTCConfig>},
        {CONFIG_GYRO, &fromText<GyroConfig>},
        {CONFIG_ADC, &fromText<ADCConfig>},
        {CONFIG_DETECTION, &fromText<DetectionConfig>},
        {CONFIG_ADC2, &fromText<ADC2Config>},
        {CONFIG_ACCEL_EXT, &fromText<AccelConfigExt>},
        {CONFIG_RASK_BOARD, &fromText<RaskBoardConfig>},
    };
    // These kinds share one class, which must be told the kind it stands for. That second argument
    // is why they are not in the table.
    if (IsGenericSensorKind(kind)) {
        return std::make_shared<GenericSensorConfig>(text, kind);
    }
    const auto maker = makers.find(kind);
    if (maker == makers.end()) {
        TAVORIN_LOG(0, L"Config not supported: ConfigType=" << unsigned{kind} << L", argString=" << text);
        return nullptr;
    }
    return maker->second(text);
}

// Asks the record first, which is cheap, and falls back on writing it as text and parsing it again
// only if the record cannot answer. Two memories limit the work: boundsWarned ends the check for a
// kind already warned about, and boundsChecked skips a record whose bytes were the last ones
// examined.
void TavorinConfigData::CheckTextBounds(const AbstractConfig& record, const std::vector<unsigned char>* source,
                                        std::vector<unsigned char>& scratch)
{
    constexpr unsigned kWarnableKinds = 32;
    const ConfigType kind = record.GetConfigType();
    // boundsWarned has 32 bits and shifting by 32 or more is undefined, so higher kinds get an
    // empty mask. Kind 5 gives 0x20. With an empty mask the test below is never true, so such a
    // kind is not silenced by this memory.
    const std::uint32_t kindBit = kind < kWarnableKinds ? std::uint32_t{1} << kind : 0;
    if ((boundsWarned & kindBit) != 0) {
        return;
    }
    std::string refusal;
    text::Bounds bounds = record.TextBounds(refusal);
    if (bounds == text::Bounds::Unknown) {
        if (source == nullptr) {
            // Cleared first so that the comparison below sees the bytes of this record alone.
            scratch.clear();
            record.GetBytes(scratch);
            source = &scratch;
        }
        std::vector<unsigned char>& checked = boundsChecked[kind];
        // An empty entry means nothing was checked yet, which the lookup above creates for a new
        // kind. Without that test a record with no bytes would pass as already checked.
        if (!checked.empty() && checked == *source) {
            return;
        }
        // Stored before the outcome is known, so the same bytes are not parsed again whether they
        // pass or fail.
        checked = *source;
        // Only the text form, read back, can tell: it refuses what lies
        // outside the bounds (a generic record leaves the descriptor out).
        try {
            const std::shared_ptr<AbstractConfig> parsed = ParseSensorConfig(kind, record.ToString());
            const auto* generic = dynamic_cast<const GenericSensorConfig*>(&record);
            // A generic record does not throw for a bad descriptor but drops it, so the counts are
            // compared: three descriptors written and two read back mean one was refused. A null
            // result, from a kind without a text form, counts as no refusal.
            if (generic != nullptr && parsed &&
                static_cast<const GenericSensorConfig&>(*parsed).descriptors.size() != generic->descriptors.size()) {
                refusal = "descriptors left out";
            }
        } catch (const std::exception& error) {
            refusal = error.what();
        }
        // An empty refusal text is the sign that the round trip went through.
        bounds = refusal.empty() ? text::Bounds::Inside : text::Bounds::Outside;
    }
    // The record is kept all the same: it is what the node works with, and
    // the decoders guard every value.
    if (bounds == text::Bounds::Outside) {
        boundsWarned |= kindBit;
        TAVORIN_LOG(-1, TavorinConfig::GetName(kind)
                            << L" received outside its text bounds, kept: " << utils::str2wstr(refusal));
    }
}

// With textForms set, gives the decoded records in their full text form, one per line in map
// order. Otherwise it builds a summary in a fixed order: global and radio settings, generic
// sensors, the fixed records, then the analog inputs.
std::wstring TavorinConfig::ToReadableString(bool textForms) const
{
    const TavorinConfigData& data = *data_;
    std::wostringstream out;
    if (textForms) {
        for (const auto& entry : data.configs) {
            out << L"  " << entry.second->ToString() << L"\n";
        }
        return out.str();
    }

    const bool hasGlobal = HasConfig(CONFIG_GLOBAL_SAMPLING);
    const bool hasRadio = HasConfig(CONFIG_RADIO);
    // Without a global record the lines below are given a frequency of 0, so the formatting
    // methods must accept that value.
    const unsigned short freq = hasGlobal ? GetGlobalSamplingConfig().freq : 0;
    if (hasGlobal && hasRadio) {
        // The radio's own "  Global:" lead would repeat the global record's.
        constexpr std::size_t kRadioLead = 9;
        // The lead counts 9 characters, two spaces and the seven of the word with its colon. The
        // length is tested before cutting because substr throws when the start lies beyond the
        // end.
        const std::wstring radio = GetRadioConfig().ToSimpleString();
        out << GetGlobalSamplingConfig().ToSimpleString() << L","
            << (radio.size() > kRadioLead ? radio.substr(kRadioLead) : std::wstring()) << L"\n";
    } else if (hasGlobal) {
        out << GetGlobalSamplingConfig().ToSimpleString() << L"\n";
    } else if (hasRadio) {
        out << GetRadioConfig().ToSimpleString() << L"\n";
    }
    for (const ConfigType kind : {CONFIG_TRIPLE_AXIS, CONFIG_SINGLE_AXIS, CONFIG_OTHER_AXIS}) {
        if (GetConfig(kind)) {
            out << GetGenericSensorConfig(kind).ToSimpleString(freq);
        }
    }
    // The getters are wrapped in lambdas so that each runs only after HasConfig has confirmed its
    // record in the loop below. Calling them while the array is built would ask for records that
    // may not be there.
    const std::pair<ConfigType, std::function<std::wstring()>> fixedLines[] = {
        {CONFIG_ACCEL, [&] { return GetAccelConfig().ToSimpleString(freq); }},
        {CONFIG_COMPASS, [&] { return GetCompassConfig().ToSimpleString(freq); }},
        {CONFIG_GYRO, [&] { return GetGyroConfig().ToSimpleString(freq); }},
        {CONFIG_ACCEL_EXT, [&] { return GetAccelConfigExt().ToSimpleString(freq); }},
        {CONFIG_IMA, [&] { return GetIMAConfig().ToSimpleString(freq); }},
        {CONFIG_RTC, [&] { return GetRTCConfig().ToSimpleString(freq); }},
    };
    for (const auto& line : fixedLines) {
        if (HasConfig(line.first)) {
            out << line.second() << L"\n";
        }
    }
    // Both records are needed: one holds the inputs and their sampling groups, the other the
    // boards that give the inputs their numbers.
    if (HasConfig(CONFIG_ADC2) && HasConfig(CONFIG_RASK_BOARD)) {
        out << data.AdcRaskSimpleString(freq, GetADC2Config(), GetRaskBoardConfig());
    }
    return out.str();
}

// Walks the boards by stack position, numbers their channels consecutively and joins each number
// with its input descriptor, sampling group and channel settings. An input missing one of the
// first two gets no line.
std::wstring TavorinConfigData::AdcRaskSimpleString(unsigned freq, const ADC2Config& adc,
                                                    const RaskBoardConfig& boards) const
{
    // Positions hold five bits; a board at position 0, or at a position an
    // earlier board holds, is not listed.
    constexpr unsigned kLastPosition = 31;
    std::wostringstream out;
    unsigned input = 0;
    // Searching by position makes the numbering independent of the order in which the boards are
    // stored. Empty positions use up no numbers: if boards had four channels, those at positions 1
    // and 3 would carry inputs 1 to 4 and 5 to 8.
    for (unsigned position = 1; position <= kLastPosition; ++position) {
        const auto board = std::find_if(boards.nonDiffBoard.begin(), boards.nonDiffBoard.end(),
                                        [position](const auto& b) { return b.stackPosition == position; });
        if (board == boards.nonDiffBoard.end()) {
            continue;
        }
        for (unsigned k = 0; k < IndustrialBoardNonDiff::kChannels; ++k) {
            // Counted before the checks below, so an input that is not listed still keeps its
            // number and the later ones do not shift.
            ++input;
            const auto inputDescriptor = std::find_if(adc.inputs.begin(), adc.inputs.end(), [input](const auto& i) {
                // Printed numbers start at 1 and the stored index at 0, so Analog Input 5 is the
                // descriptor with index 4.
                return unsigned{i.inputADCIndex} == input - 1;
            });
            if (inputDescriptor == adc.inputs.end()) {
                continue;
            }
            // Input and group are linked by their sampling channel; the group supplies the rate
            // part of the line and the first match is used.
            const auto group = std::find_if(adc.groups.begin(), adc.groups.end(), [&](const auto& g) {
                return g.samplingChannel == inputDescriptor->samplingChannel;
            });
            if (group == adc.groups.end()) {
                continue;
            }
            out << L"  Analog Input " << input << L": " << group->ToSimpleString(static_cast<unsigned short>(freq))
                << inputDescriptor->ToSimpleString() << board->channelConfig[k].ToSimpleString() << L"\n";
        }
    }
    // Belongs to the boards as a whole, so it is written once at the end even if no input was
    // listed.
    out << boards.voltageIEPE.ToSimpleString() << L"\n";
    return out.str();
}

boost::program_options::options_description TavorinConfig::GetOptionDescription()
{
    return text::Recaption("TavorinConfig options", tavorinConfigTextForm().Describe());
}

// Finds the options of one record kind. A kind without a text form yields an empty description and
// no log entry, unlike ParseSensorConfig, which logs it.
boost::program_options::options_description TavorinConfig::GetOptionDescription(ConfigType kind)
{
    using Describer = po::options_description (*)();
    // Covers the same kinds as the table in ParseSensorConfig; a kind added to one belongs in the
    // other, or its text could be read but not described.
    static const std::map<ConfigType, Describer> describers{
        {CONFIG_RADIO, &RadioConfig::GetOptionDescription},
        {CONFIG_GLOBAL_SAMPLING, &GlobalSamplingConfig::GetOptionDescription},
        {CONFIG_ACCEL, &AccelConfig::GetOptionDescription},
        {CONFIG_COMPASS, &CompassConfig::GetOptionDescription},
        {CONFIG_STATUS, &StatusConfig::GetOptionDescription},
        {CONFIG_HEARTBEAT, &HeartBeatConfig::GetOptionDescription},
        {CONFIG_TEMPERATURE, &TemperatureConfig::GetOptionDescription},
        {CONFIG_CORRELATION, &CorrelationConfig::GetOptionDescription},
        {CONFIG_LOGGING, &LoggingConfig::GetOptionDescription},
        {CONFIG_IMA, &IMAConfig::GetOptionDescription},
        {CONFIG_RTC, &RTCConfig::GetOptionDescription},
        {CONFIG_GYRO, &GyroConfig::GetOptionDescription},
        {CONFIG_ADC, &ADCConfig::GetOptionDescription},
        {CONFIG_DETECTION, &DetectionConfig::GetOptionDescription},
        {CONFIG_ADC2, &ADC2Config::GetOptionDescription},
        {CONFIG_ACCEL_EXT, &AccelConfigExt::GetOptionDescription},
        {CONFIG_RASK_BOARD, &RaskBoardConfig::GetOptionDescription},
    };
    if (IsGenericSensorKind(kind)) {
        return GenericSensorConfig::GetOptionDescription(kind);
    }
    const auto describer = describers.find(kind);
    return describer == describers.end() ? po::options_description() : describer->second();
}

}  // namespace tavorin
