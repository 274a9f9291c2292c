/*
 * Converts the logging settings between a six-byte record, a text form and the fields. The
 * constructors and GetBytes share one set of byte positions, while the form supplies reading,
 * writing, bounds checks and help for the text side.
 */
#include "data/config/LoggingConfig.h"

#include "data/TextForm.h"

namespace tavorin {
namespace {

// Byte 1 and byte 5 are reserved.
constexpr unsigned kLoggingFlagsByte = 0;
constexpr unsigned kTypeByte = 2;
constexpr unsigned kFrameSizeByte = 3;
constexpr unsigned kHistoryByte = 4;
constexpr unsigned char kAutoStartBit = 0x01;

const text::Form<LoggingConfig>& loggingForm()
{
    using L = LoggingConfig;
    // The defaults given here match the member initialisers of the class; change both together.
    static const text::Form<L> form{"LoggingConfig", {
        text::Flag("autoStart", &L::autoStart, false, "auto start logging (true) or not (false)"),
        text::Unsigned("type", &L::type, 5,
                       "logging type: frame numbers (0), timestamps (1), or sample numbers (5)"),
        text::Unsigned("frameSize", &L::frameSize, 0, "frameSize (deprecated)").Cut(),
        text::Unsigned("monitoringHistoryLength", &L::monitoringHistoryLength, 0,
                       "monitoring history length in minutes").Cut(),
    }};
    return form;
}

}  // namespace

// Reads up to byte 4 without a length to check against, so the caller must provide a full record.
LoggingConfig::LoggingConfig(const unsigned char* bytes)
    : LegacyConfig(bytes), autoStart((bytes[kLoggingFlagsByte] & kAutoStartBit) != 0), type(bytes[kTypeByte]),
      frameSize(bytes[kFrameSizeByte]), monitoringHistoryLength(bytes[kHistoryByte])
{
}

LoggingConfig::LoggingConfig(const std::wstring& text) : LegacyConfig(text) { loggingForm().Read(text, *this, TAVORIN_HERE); }

void LoggingConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    // Zero-filling also gives the reserved bytes 1 and 5 their value.
    bytes.resize(start + GetLength(), 0);
    unsigned char* out = bytes.data() + start;
    out[kLoggingFlagsByte] = autoStart ? kAutoStartBit : 0;
    // Only the low eight bits travel, so a type must lie within 0 to 255 to come back unchanged.
    out[kTypeByte] = static_cast<unsigned char>(type);
    out[kFrameSizeByte] = frameSize;
    out[kHistoryByte] = monitoringHistoryLength;
}

std::wstring LoggingConfig::ToString() const { return loggingForm().Write(*this); }

text::Bounds LoggingConfig::TextBounds(std::string& refusal) const { return loggingForm().Inside(*this, refusal); }

boost::program_options::options_description LoggingConfig::GetOptionDescription() { return loggingForm().Describe(); }

}  // namespace tavorin
