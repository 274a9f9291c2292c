/*
 * Converts the node-wide sampling record between its 10 wire bytes, its option text and the
 * object's fields. The byte constructor and GetBytes share one set of byte positions, while
 * reading text, writing it, checking bounds and describing options share one form, so a new
 * setting has to be added on both the byte and the text side. The byte constructor gets no length,
 * so its caller has to supply a whole record. ToSimpleString uses neither and builds a one-way
 * summary for display.
 */
#include "data/config/GlobalSamplingConfig.h"

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/config/FlagBits.h"

namespace tavorin {
namespace {

// Byte 1 and byte 9 are reserved.
constexpr unsigned kGlobalSamplingFlagsByte = 0;
constexpr unsigned kFrequencyByte = 2;
constexpr unsigned kTimerSourceByte = 4;
constexpr unsigned kTriggerSourceByte = 5;
constexpr unsigned kFrameSizeByte = 6;
constexpr unsigned kTransmitTypesByte = 7;
constexpr unsigned kBootEventChannelByte = 8;

// Unpack and Pack both walk this one table, and an entry's position is all that tells the flags
// apart. Reordering it changes the wire format in both directions at once, so a write followed by
// a read would still match and not show the change.
constexpr bool GlobalSamplingConfig::*kGlobalSamplingFlags[] = {
    &GlobalSamplingConfig::globalEnable,     &GlobalSamplingConfig::transmitEnable,
    &GlobalSamplingConfig::zeroPackets,      &GlobalSamplingConfig::disableAutoStart,
    &GlobalSamplingConfig::bootEventChannelEnabled,
};

// The form is a function-local static: it is built on the first call and then shared by reference,
// so it does not depend on the initialization order of other static objects.
const text::Form<GlobalSamplingConfig>& globalSamplingForm()
{
    using G = GlobalSamplingConfig;
    static const text::Form<G> form{"GlobalSamplingConfig", {
        text::Flag("globalEnable", &G::globalEnable, true, "globally enable sampling"),
        text::Flag("transmitEnable", &G::transmitEnable, true, "globally enable transmission"),
        text::Flag("zeroPackets", &G::zeroPackets, true, "insert zero packets"),
        text::Flag("disableAutoStart", &G::disableAutoStart, false, "disable auto-start sampling on boot"),
        text::Flag("bootEventChannelEnabled", &G::bootEventChannelEnabled, false, "enable boot event channel"),
        text::Unsigned("freq", &G::freq, 200, "sampling frequency 1-65535").Cut(),
        text::Unsigned("timerSource", &G::timerSource, 0, "timer source index 0-1 (OBSOLETE)").Cut(),
        text::Unsigned("triggerSource", &G::triggerSource, 0, "trigger source index 0-1").Cut(),
        text::Unsigned("frameSize", &G::frameSize, 4, {1, 255}, "number of messages that are send in each frame"),
        text::Unsigned("transmitTypes", &G::transmitTypes, 1, {0, 255},
                       "transmit medium bitmask, 1=Radio, 2=Serial, 4=Bluetooth"),
        text::Unsigned("bootEventChannel", &G::bootEventChannel, 0,
                       "the event channel number to be raised on a cold boot").Cut(),
    }};
    return form;
}

}  // namespace

GlobalSamplingConfig::GlobalSamplingConfig(const unsigned char* bytes) : LegacyConfig(bytes)
{
    flags::Unpack(bytes[kGlobalSamplingFlagsByte], *this, kGlobalSamplingFlags);
    // The frequency takes 16 bits, bytes 2 and 3, which is why the next field starts at byte 4.
    freq = static_cast<std::uint16_t>(utils::getUnsigned(bytes + kFrequencyByte, 16));
    timerSource = bytes[kTimerSourceByte];
    triggerSource = bytes[kTriggerSourceByte];
    frameSize = bytes[kFrameSizeByte];
    transmitTypes = bytes[kTransmitTypesByte];
    bootEventChannel = bytes[kBootEventChannelByte];
}

GlobalSamplingConfig::GlobalSamplingConfig(const std::wstring& text) : LegacyConfig(text)
{
    globalSamplingForm().Read(text, *this, TAVORIN_HERE);
}

void GlobalSamplingConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    // The record is appended, so its start is noted before the vector grows. The pointer is taken
    // only after resize, which may move the storage.
    const std::size_t start = bytes.size();
    bytes.resize(start + GetLength(), 0);
    unsigned char* out = bytes.data() + start;

    out[kGlobalSamplingFlagsByte] = flags::Pack(*this, kGlobalSamplingFlags);
    utils::setUnsigned(out + kFrequencyByte, freq, 16);
    // Both source fields are 32 bits wide in memory but keep just their low 8 bits here: a
    // triggerSource of 256 would go out as 0, which reads back as synchronous.
    out[kTimerSourceByte] = static_cast<unsigned char>(timerSource);
    out[kTriggerSourceByte] = static_cast<unsigned char>(triggerSource);
    out[kFrameSizeByte] = frameSize;
    out[kTransmitTypesByte] = transmitTypes;
    out[kBootEventChannelByte] = bootEventChannel;
}

std::wstring GlobalSamplingConfig::ToString() const { return globalSamplingForm().Write(*this); }

text::Bounds GlobalSamplingConfig::TextBounds(std::string& refusal) const { return globalSamplingForm().Inside(*this, refusal); }

std::wstring GlobalSamplingConfig::ToSimpleString() const
{
    std::wstring media;
    media += CheckTransmitType(TRANSMIT_RADIO) ? L"Radio&" : L"";
    media += CheckTransmitType(TRANSMIT_SERIAL) ? L"USB&" : L"";
    media += CheckTransmitType(TRANSMIT_BLUETOOTH) ? L"Bluetooth&" : L"";
    // Each medium brings its own trailing "&", so the last one is dropped: a mask of 5 gives
    // "Radio&Bluetooth&" and then "Radio&Bluetooth". With none of the three bits set the string is
    // empty, and pop_back on an empty string is undefined.
    if (!media.empty()) {
        media.pop_back();
    }
    return L"  Global: Transmit Data: " + utils::boolToYesNo(transmitEnable) + L", Sampling Rate: " +
           std::to_wstring(freq) + L" Hz, Sampling Mode: " + (triggerSource == 0 ? L"Synchronous" : L"Stand-alone") +
           L", Transmit Type: " + media;
}

boost::program_options::options_description GlobalSamplingConfig::GetOptionDescription()
{
    return globalSamplingForm().Describe();
}

}  // namespace tavorin
