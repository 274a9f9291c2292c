/*
 * Converts the settings of five sensor chips between objects, descriptor bytes and text; a sixth
 * class has no settings and only gives its name. Reading bytes takes the chip bits first, because
 * the mode in them decides whether a trailing payload follows and how long it is. Writing goes
 * through writeChip, which makes room for that payload and returns its start, so the
 * mode-dependent fields are filled in last. The text side rests on one static form per class,
 * whose key list serves parsing, printing, bounds checks and option help.
 */
#include "data/config/ChipSpecificSettings.h"

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/config/BoundedBytes.h"

namespace tavorin {
namespace {

// The chip bits lie in the sampling block: C0 in bit 7 of byte 3, C1-C4 in
// bits 0-3 of byte 4; counted here from the block's byte 2.
constexpr unsigned kChipByteLow = 1;
constexpr unsigned kChipByteHigh = 2;
// Both bytes are fetched under one length check, so a descriptor that ends between them is refused
// before either is read.
constexpr unsigned kChipBytes = 2;

// The two modes that lengthen the trailing payload, in the classes that test for them.
constexpr int kSelfTestMode = 2;
constexpr int kWakeOnMotionMode = 3;

// Trailing payload sizes.
constexpr unsigned kSelfTestSize = 6;
// One byte of mode and two of threshold.
constexpr unsigned kWakeOnMotionSize = 3;
constexpr unsigned kHighGSize = 1;
// The flag byte found in every high-g payload, then six bytes of wake-on-motion fields.
constexpr unsigned kHighGWakeOnMotionSize = 7;

// Gathers C0-C4 into one number with C0 lowest, so that callers can mask their fields out of it;
// the other bits of both bytes are dropped. Bytes 0x80 and 0x01 give 1 | 2 = 3. Throws
// std::runtime_error when the two bytes do not lie within the length.
unsigned readChipBits(const BoundedBytes& in, unsigned flagOffset)
{
    const unsigned char* bits = in.At(flagOffset + kChipByteLow, kChipBytes, "chip bits");
    return (bits[0] >> 7) | ((bits[1] & 0x0Fu) << 1);
}

// Appends `trailing` zero bytes, sets the chip bits in the block whose byte 2
// is at flagOffset and returns the first trailing byte.
unsigned char* writeChip(std::vector<unsigned char>& bytes, std::uint64_t flagOffset, unsigned chipBits,
                         unsigned trailing)
{
    // The payload starts at the old end, even when the vector is lengthened further below for the
    // chip bytes.
    const std::size_t end = bytes.size();
    bytes.resize(end + trailing, 0);
    // Matters when the vector stops short of the chip bytes: with flagOffset 10 it must hold 13
    // bytes, because bytes 11 and 12 are written next.
    if (bytes.size() < flagOffset + kChipByteHigh + 1) {
        bytes.resize(flagOffset + kChipByteHigh + 1, 0);
    }
    // ORed in, so the block's other bits in these bytes survive; a chip bit that is already set is
    // not cleared.
    bytes[flagOffset + kChipByteLow] |= static_cast<unsigned char>((chipBits & 0x01u) << 7);
    bytes[flagOffset + kChipByteHigh] |= static_cast<unsigned char>((chipBits >> 1) & 0x0Fu);
    // Taken after both resizes, since either may move the storage. The pointer holds only until
    // the vector grows again, and with `trailing` 0 there is no payload to write through it.
    return bytes.data() + end;
}

// Self-test values X, Y, Z, 16 bits each.
void readSelfTest(const unsigned char* at, std::uint16_t& x, std::uint16_t& y, std::uint16_t& z)
{
    // No check here: the caller has to obtain `at` for all six bytes.
    x = static_cast<std::uint16_t>(utils::getUnsigned(at, 16));
    y = static_cast<std::uint16_t>(utils::getUnsigned(at + 2, 16));
    z = static_cast<std::uint16_t>(utils::getUnsigned(at + 4, 16));
}

// Mirrors readSelfTest, so the offsets 0, 2 and 4 must stay the same in both. `at` needs six
// bytes, which writeChip appends when it is given kSelfTestSize.
void writeSelfTest(unsigned char* at, std::uint16_t x, std::uint16_t y, std::uint16_t z)
{
    utils::setUnsigned(at, x, 16);
    utils::setUnsigned(at + 2, y, 16);
    utils::setUnsigned(at + 4, z, 16);
}

// Wake-on-motion mode (8 bits) and threshold (16 bits).
void readWakeOnMotion(const unsigned char* at, int& mode, std::uint16_t& threshold)
{
    mode = at[0];
    threshold = static_cast<std::uint16_t>(utils::getUnsigned(at + 1, 16));
}

// Needs three bytes at `at`. The mode is an int but only its low 8 bits are kept, so 257 would be
// written as 1.
void writeWakeOnMotion(unsigned char* at, int mode, std::uint16_t threshold)
{
    at[0] = static_cast<unsigned char>(mode);
    utils::setUnsigned(at + 1, threshold, 16);
}

// Takes the mode as a member pointer so that the forms of different classes can share it. The
// whole int is compared, without the mask that GetBytes applies.
template <class Settings>
bool inMode(const Settings& settings, int Settings::*mode, int wanted)
{
    return settings.*mode == wanted;
}

// The form is built on the first call and shared by all instances from then on. Its conditions
// capture nothing, so they do not depend on locals that are gone when this function returns.
const text::Form<AccelSpecificSettings>& accelForm()
{
    using S = AccelSpecificSettings;
    const auto selfTest = [](const S& s) { return inMode(s, &S::aSensorMode, kSelfTestMode); };
    const auto wakeOnMotion = [](const S& s) { return inMode(s, &S::aSensorMode, kWakeOnMotionMode); };
    static const text::Form<S> form{"AccelSpecificSettings", {
        text::Unsigned("aSensorMode", &S::aSensorMode, 0,
                       "Operating mode: normal (0), low-power (1), self-test (2) or wake-on-motion (3)").Cut(),
        text::Unsigned("aSelfTestX", &S::aSelfTestX, 0, "X-axis selftest value (read only)")
            .Cut()
            .WrittenWhen(selfTest),
        text::Unsigned("aSelfTestY", &S::aSelfTestY, 0, "Y-axis selftest value (read only)")
            .Cut()
            .WrittenWhen(selfTest),
        text::Unsigned("aSelfTestZ", &S::aSelfTestZ, 0, "Z-axis selftest value (read only)")
            .Cut()
            .WrittenWhen(selfTest),
        text::Unsigned("aWomMode", &S::aWomMode, 0, "Wake-On-Motion mode: normal (0) or low-power (1)").Cut()
            .WrittenWhen(wakeOnMotion),
        text::Unsigned("aWomThreshold", &S::aWomThreshold, 0, "Wake-On-Motion threshold")
            .Cut()
            .WrittenWhen(wakeOnMotion),
    }};
    return form;
}

const text::Form<GyroSpecificSettings>& gyroForm()
{
    using S = GyroSpecificSettings;
    // Only the self-test values depend on the mode; gTempCompensation has no condition, just as
    // its chip bit is present in every mode of the byte form.
    const auto selfTest = [](const S& s) { return inMode(s, &S::gSensorMode, kSelfTestMode); };
    static const text::Form<S> form{"GyroSpecificSettings", {
        text::Unsigned("gSensorMode", &S::gSensorMode, 0,
                       "Operating mode: normal (0), self-test (2) or temperature compensation debug (4)").Cut(),
        text::Flag("gTempCompensation", &S::gTempCompensation, true, "Enable temperature compensation"),
        text::Unsigned("gSelfTestX", &S::gSelfTestX, 0, "X-axis selftest value (read only)")
            .Cut()
            .WrittenWhen(selfTest),
        text::Unsigned("gSelfTestY", &S::gSelfTestY, 0, "Y-axis selftest value (read only)")
            .Cut()
            .WrittenWhen(selfTest),
        text::Unsigned("gSelfTestZ", &S::gSelfTestZ, 0, "Z-axis selftest value (read only)")
            .Cut()
            .WrittenWhen(selfTest),
    }};
    return form;
}

// A single key without a condition, since no compass mode carries a payload.
const text::Form<CompassSpecificSettings>& compassForm()
{
    static const text::Form<CompassSpecificSettings> form{"CompassSpecificSettings", {
        text::Unsigned("cSensorMode", &CompassSpecificSettings::cSensorMode, 0,
                       "Operating mode: normal (0) or self-test (2)").Cut(),
    }};
    return form;
}

const text::Form<AccelHighGSpecificSettings>& highGForm()
{
    using S = AccelHighGSpecificSettings;
    // Applied to ahgWomMode and everything after it, the same split as in the byte form, where
    // those fields fill the six extra bytes of mode 3.
    const auto wom = [](const S& s) { return inMode(s, &S::ahgSensorMode, kWakeOnMotionMode); };
    // Shared tail of three help texts; the axis letter goes in front, giving "X-Axis compare
    // select: ...".
    const std::string compare =
        "-Axis compare select: disabled (0), ChannelA High (1), ChannelA Low (2), ChannelB High (3), ChannelB Low (4)";
    static const text::Form<S> form{"AccelHighGSpecificSettings", {
        text::Unsigned("ahgSensorMode", &S::ahgSensorMode, 0,
                       "Operating mode: normal (0), low-power (1) or wake-on-motion (3)").Cut(),
        text::Unsigned("ahgHPF", &S::ahgHPF, 0,
                       "High-Pass-Filter cutoff frequency: Fs/48 (0), Fs/96 (2), Fs/192 (3), Fs/384 (4)").Cut(),
        text::Flag("ahgEnableHPF", &S::ahgEnableHPF, false, "Enable the High-Pass-Filter"),
        text::Flag("ahgRestoreCalibration", &S::ahgRestoreCalibration, false,
                   "Force restore of factory calibration values"),
        text::Unsigned("ahgWomMode", &S::ahgWomMode, 0, "Wake-On-Motion mode: normal (0) or low-power (1)").Cut()
            .WrittenWhen(wom),
        text::Unsigned("ahgCompareX", &S::ahgCompareX, 0, "X" + compare).Cut().WrittenWhen(wom),
        text::Unsigned("ahgCompareY", &S::ahgCompareY, 0, "Y" + compare).Cut().WrittenWhen(wom),
        text::Unsigned("ahgCompareZ", &S::ahgCompareZ, 0, "Z" + compare).Cut().WrittenWhen(wom),
        text::Flag("ahgChannelAEnable", &S::ahgChannelAEnable, false, "Enable HPF for Channel A").WrittenWhen(wom),
        text::Unsigned("ahgChannelAMode", &S::ahgChannelAMode, 0, "Channel A decision mode: AND (0), OR (1)").Cut()
            .WrittenWhen(wom),
        text::Unsigned("ahgChannelAThreshold", &S::ahgChannelAThreshold, 0, "Threshold for Channel A").Cut()
            .WrittenWhen(wom),
        text::Unsigned("ahgChannelADuration", &S::ahgChannelADuration, 0,
                       "Minimum duration of threshold for Channel A").Cut().WrittenWhen(wom),
        text::Flag("ahgChannelBEnable", &S::ahgChannelBEnable, false, "Enable HPF for Channel B").WrittenWhen(wom),
        text::Unsigned("ahgChannelBMode", &S::ahgChannelBMode, 0, "Channel B decision mode: AND (0), OR (1)").Cut()
            .WrittenWhen(wom),
        text::Unsigned("ahgChannelBThreshold", &S::ahgChannelBThreshold, 0, "Threshold for Channel B").Cut()
            .WrittenWhen(wom),
        text::Unsigned("ahgChannelBDuration", &S::ahgChannelBDuration, 0,
                       "Minimum duration of threshold for Channel B").Cut().WrittenWhen(wom),
    }};
    return form;
}

// The text form writes the interpolation flag before the mode-3 keys.
const text::Form<BarometerSpecificSettings>& barometerForm()
{
    using S = BarometerSpecificSettings;
    // bDiffMode and bInterpolation stay outside this condition because they travel in the chip
    // bits, not in the mode-3 payload.
    const auto wom = [](const S& s) { return inMode(s, &S::bSensorMode, kWakeOnMotionMode); };
    static const text::Form<S> form{"BarometerSpecificSettings", {
        text::Unsigned("bSensorMode", &S::bSensorMode, 0,
                       "Operating mode: normal (0), low-power (1), wake-on-motion (3) or auto-zero (4)").Cut(),
        text::Unsigned("bDiffMode", &S::bDiffMode, 0, "Differential mode: absolute (0), difference (1)").Cut(),
        text::Flag("bInterpolation", &S::bInterpolation, true, "enable interpolation"),
        text::Unsigned("bWomMode", &S::bWomMode, 0, "Wake-On-Motion mode: normal (0) or low-power (1)").Cut()
            .WrittenWhen(wom),
        text::Unsigned("bWomThreshold", &S::bWomThreshold, 0, "Wake-On-Motion threshold").Cut().WrittenWhen(wom),
    }};
    return form;
}

}  // namespace

// The mode is read first because it says what lies at `offset`. Outside modes 2 and 3 `offset` is
// not looked at, so the descriptor may end there, and the payload members keep their initial
// zeros. A payload cut short throws out of the constructor.
AccelSpecificSettings::AccelSpecificSettings(const unsigned char* data, unsigned offset, unsigned length,
                                             unsigned flagOffset)
{
    const BoundedBytes in(data, length, "AccelSpecificSettings", TAVORIN_HERE);
    // Uses C0-C2 only; C3 and C4 carry nothing for this sensor.
    aSensorMode = static_cast<int>(readChipBits(in, flagOffset) & 0x07u);
    if (aSensorMode == kSelfTestMode) {
        readSelfTest(in.At(offset, kSelfTestSize, "self-test values"), aSelfTestX, aSelfTestY, aSelfTestZ);
    } else if (aSensorMode == kWakeOnMotionMode) {
        readWakeOnMotion(in.At(offset, kWakeOnMotionSize, "wake-on-motion settings"), aWomMode, aWomThreshold);
    }
}

// The member initialisers have run before the body, so Read starts from an object that holds the
// defaults.
AccelSpecificSettings::AccelSpecificSettings(const std::wstring& text) { accelForm().Read(text, *this, TAVORIN_HERE); }

// The payload goes to the end of the vector, so the descriptor's own fields must have been
// appended before this call. `descriptorOffset` only places the chip bits.
void AccelSpecificSettings::GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const
{
    // The payload follows the mode as written (3 bits), as the reader sees it.
    const int mode = aSensorMode & 0x07;
    // Must agree with the branches below, which write exactly this many bytes: 6 in mode 2, 3 in
    // mode 3. An aSensorMode of 10 is masked to 2 and so gets the self-test payload.
    const unsigned trailing = mode == kSelfTestMode ? kSelfTestSize : mode == kWakeOnMotionMode ? kWakeOnMotionSize : 0;
    unsigned char* at = writeChip(bytes, descriptorOffset, static_cast<unsigned>(mode), trailing);
    if (mode == kSelfTestMode) {
        writeSelfTest(at, aSelfTestX, aSelfTestY, aSelfTestZ);
    } else if (mode == kWakeOnMotionMode) {
        writeWakeOnMotion(at, aWomMode, aWomThreshold);
    }
}

std::wstring AccelSpecificSettings::ToString() const { return accelForm().Write(*this); }

text::Bounds AccelSpecificSettings::TextBounds(std::string& refusal) const { return accelForm().Inside(*this, refusal); }

// Described from the same form that Read and Write use, so the option help follows any change to
// the key list.
boost::program_options::options_description AccelSpecificSettings::GetOptionDescription()
{
    return text::Recaption("Specific Accelerometer (id=0) Options", accelForm().Describe());
}

GyroSpecificSettings::GyroSpecificSettings(const unsigned char* data, unsigned offset, unsigned length,
                                           unsigned flagOffset)
{
    const BoundedBytes in(data, length, "GyroSpecificSettings", TAVORIN_HERE);
    const unsigned chip = readChipBits(in, flagOffset);
    gSensorMode = static_cast<int>(chip & 0x07u);
    // The bit is inverted: C3 clear means compensation is on. Chip bits of zero therefore give
    // mode 0 with compensation, the same as a default object.
    gTempCompensation = (chip & 0x08u) == 0;
    // Self-test is the only gyroscope mode with a payload; mode 3 reads nothing here, unlike in
    // the accelerometer.
    if (gSensorMode == kSelfTestMode) {
        readSelfTest(in.At(offset, kSelfTestSize, "self-test values"), gSelfTestX, gSelfTestY, gSelfTestZ);
    }
}

GyroSpecificSettings::GyroSpecificSettings(const std::wstring& text) { gyroForm().Read(text, *this, TAVORIN_HERE); }

void GyroSpecificSettings::GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const
{
    const int mode = gSensorMode & 0x07;
    // Switching compensation off is what sets C3. Mode 2 with it off gives 2 | 8 = 10: bit 7 of
    // block byte 3 gets 0 and the low bits of byte 4 get 5, which readChipBits turns back into 10.
    const unsigned chip = static_cast<unsigned>(mode) | (gTempCompensation ? 0u : 0x08u);
    unsigned char* at = writeChip(bytes, descriptorOffset, chip, mode == kSelfTestMode ? kSelfTestSize : 0);
    if (mode == kSelfTestMode) {
        writeSelfTest(at, gSelfTestX, gSelfTestY, gSelfTestZ);
    }
}

std::wstring GyroSpecificSettings::ToString() const { return gyroForm().Write(*this); }

text::Bounds GyroSpecificSettings::TextBounds(std::string& refusal) const { return gyroForm().Inside(*this, refusal); }

boost::program_options::options_description GyroSpecificSettings::GetOptionDescription()
{
    return text::Recaption("Specific Gyroscope (id=1) Options", gyroForm().Describe());
}

// `offset` is ignored because there is no payload; `length` still counts, as the chip bits are
// checked against it.
CompassSpecificSettings::CompassSpecificSettings(const unsigned char* data, unsigned /*offset*/, unsigned length,
                                                 unsigned flagOffset)
{
    const BoundedBytes in(data, length, "CompassSpecificSettings", TAVORIN_HERE);
    cSensorMode = static_cast<int>(readChipBits(in, flagOffset) & 0x07u);
}

CompassSpecificSettings::CompassSpecificSettings(const std::wstring& text)
{
    compassForm().Read(text, *this, TAVORIN_HERE);
}

void CompassSpecificSettings::GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const
{
    // No trailing bytes are asked for, so the returned pointer is dropped; the vector grows only
    // if it does not yet reach the chip bytes.
    writeChip(bytes, descriptorOffset, static_cast<unsigned>(cSensorMode) & 0x07u, 0);
}

std::wstring CompassSpecificSettings::ToString() const
{
    return compassForm().Write(*this);
}

text::Bounds CompassSpecificSettings::TextBounds(std::string& refusal) const { return compassForm().Inside(*this, refusal); }

boost::program_options::options_description CompassSpecificSettings::GetOptionDescription()
{
    return text::Recaption("Specific Compass (id=2) Options", compassForm().Describe());
}

// Splits the chip bits differently from the other sensors: the mode has 2 bits, which leaves C2
// and C3 for the high-pass code, and C4 is not used. At least one payload byte is required
// whatever the mode.
AccelHighGSpecificSettings::AccelHighGSpecificSettings(const unsigned char* data, unsigned offset, unsigned length,
                                                       unsigned flagOffset)
{
    const BoundedBytes in(data, length, "AccelHighGSpecificSettings", TAVORIN_HERE);
    const unsigned chip = readChipBits(in, flagOffset);
    // Chip bits 0x0B, for example, split into mode 3 and high-pass code 2.
    ahgSensorMode = static_cast<int>(chip & 0x03u);
    ahgHPF = static_cast<int>((chip >> 2) & 0x03u);
    const bool wakeOnMotion = ahgSensorMode == kWakeOnMotionMode;
    // This one check covers each of the reads below, at[0] alone or at[0] to at[6].
    const unsigned char* at =
        in.At(offset, wakeOnMotion ? kHighGWakeOnMotionSize : kHighGSize, "high-g settings");
    ahgEnableHPF = (at[0] & 0x01u) != 0;
    ahgRestoreCalibration = (at[0] & 0x02u) != 0;
    // Only at[0] has been checked in this case, so the reads further down must stay behind this
    // return.
    if (!wakeOnMotion) {
        return;
    }
    ahgWomMode = at[1] & 0x01;
    ahgCompareX = (at[1] >> 1) & 0x07;
    ahgCompareY = (at[1] >> 4) & 0x07;
    // Z straddles two bytes: its lowest bit is bit 7 of at[1], its upper two are bits 0-1 of
    // at[2]. With that bit set and at[2] ending in 01, Z is 1 | 2 = 3.
    ahgCompareZ = ((at[1] >> 7) & 0x01) | ((at[2] & 0x03) << 1);
    ahgChannelAEnable = (at[2] & 0x04u) != 0;
    ahgChannelBEnable = (at[2] & 0x08u) != 0;
    ahgChannelAMode = (at[2] >> 4) & 0x01;
    ahgChannelBMode = (at[2] >> 5) & 0x01;
    // Threshold and duration alternate channel by channel here, while the class declares both
    // thresholds first; GetBytes keeps this same order.
    ahgChannelAThreshold = at[3];
    ahgChannelADuration = at[4];
    ahgChannelBThreshold = at[5];
    ahgChannelBDuration = at[6];
}

AccelHighGSpecificSettings::AccelHighGSpecificSettings(const std::wstring& text)
{
    highGForm().Read(text, *this, TAVORIN_HERE);
}

void AccelHighGSpecificSettings::GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const
{
    // Masked to the 2 bits that are written, so the payload length matches the mode a reader will
    // see: 7 counts as 3.
    const bool wakeOnMotion = (ahgSensorMode & 0x03) == kWakeOnMotionMode;
    const unsigned chip = (static_cast<unsigned>(ahgSensorMode) & 0x03u) | ((static_cast<unsigned>(ahgHPF) & 0x03u) << 2);
    unsigned char* at =
        writeChip(bytes, descriptorOffset, chip, wakeOnMotion ? kHighGWakeOnMotionSize : kHighGSize);
    // Present in every mode, hence written before the early return.
    at[0] = static_cast<unsigned char>((ahgEnableHPF ? 0x01 : 0) | (ahgRestoreCalibration ? 0x02 : 0));
    if (!wakeOnMotion) {
        return;
    }
    // Cuts a value to its width before shifting it, so that an oversized one cannot spill into its
    // neighbours: bits(9, 3, 4) keeps 1 and gives 0x10.
    const auto bits = [](int value, unsigned width, unsigned shift) {
        return static_cast<unsigned char>((static_cast<unsigned>(value) & ((1u << width) - 1)) << shift);
    };
    // Wake-on-motion mode 1 with X = 2, Y = 3 and Z = 3 gives 0x01 | 0x04 | 0x30 | 0x80 = 0xB5;
    // only the lowest bit of Z fits here.
    at[1] = static_cast<unsigned char>(bits(ahgWomMode, 1, 0) | bits(ahgCompareX, 3, 1) | bits(ahgCompareY, 3, 4) |
                                       bits(ahgCompareZ, 1, 7));
    // Starts with the two bits of Z left over from at[1]. Bits 6 and 7 stay zero, and the
    // constructor does not read them.
    at[2] = static_cast<unsigned char>(bits(ahgCompareZ >> 1, 2, 0) | bits(ahgChannelAEnable, 1, 2) |
                                       bits(ahgChannelBEnable, 1, 3) | bits(ahgChannelAMode, 1, 4) |
                                       bits(ahgChannelBMode, 1, 5));
    // These four members are a byte wide already, so they need no cut.
    at[3] = ahgChannelAThreshold;
    at[4] = ahgChannelADuration;
    at[5] = ahgChannelBThreshold;
    at[6] = ahgChannelBDuration;
}

std::wstring AccelHighGSpecificSettings::ToString() const
{
    return highGForm().Write(*this);
}

text::Bounds AccelHighGSpecificSettings::TextBounds(std::string& refusal) const { return highGForm().Inside(*this, refusal); }

boost::program_options::options_description AccelHighGSpecificSettings::GetOptionDescription()
{
    return text::Recaption("Specific Accelerometer High-G (id=3) Options", highGForm().Describe());
}

// All five chip bits are in use: C0-C2 mode, C3 differential mode, C4 interpolation. The payload
// is read in mode 3 only; otherwise `offset` is ignored.
BarometerSpecificSettings::BarometerSpecificSettings(const unsigned char* data, unsigned offset, unsigned length,
                                                     unsigned flagOffset)
{
    const BoundedBytes in(data, length, "BarometerSpecificSettings", TAVORIN_HERE);
    const unsigned chip = readChipBits(in, flagOffset);
    bSensorMode = static_cast<int>(chip & 0x07u);
    bDiffMode = static_cast<int>((chip >> 3) & 0x01u);
    // Not inverted, unlike the gyroscope's flag: a set bit means on, so chip bits of zero turn
    // interpolation off although the member starts as true.
    bInterpolation = (chip & 0x10u) != 0;
    if (bSensorMode == kWakeOnMotionMode) {
        readWakeOnMotion(in.At(offset, kWakeOnMotionSize, "wake-on-motion settings"), bWomMode, bWomThreshold);
    }
}

BarometerSpecificSettings::BarometerSpecificSettings(const std::wstring& text)
{
    barometerForm().Read(text, *this, TAVORIN_HERE);
}

void BarometerSpecificSettings::GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const
{
    const bool wakeOnMotion = (bSensorMode & 0x07) == kWakeOnMotionMode;
    // Mode 3 with difference and interpolation gives 3 | 8 | 16 = 27, which writeChip stores as
    // bit 7 of block byte 3 and 13 in the low bits of byte 4.
    const unsigned chip = (static_cast<unsigned>(bSensorMode) & 0x07u) |
                          ((static_cast<unsigned>(bDiffMode) & 0x01u) << 3) | (bInterpolation ? 0x10u : 0u);
    unsigned char* at = writeChip(bytes, descriptorOffset, chip, wakeOnMotion ? kWakeOnMotionSize : 0);
    // `at` has payload bytes behind it only in this case.
    if (wakeOnMotion) {
        writeWakeOnMotion(at, bWomMode, bWomThreshold);
    }
}

std::wstring BarometerSpecificSettings::ToString() const
{
    return barometerForm().Write(*this);
}

text::Bounds BarometerSpecificSettings::TextBounds(std::string& refusal) const { return barometerForm().Inside(*this, refusal); }

boost::program_options::options_description BarometerSpecificSettings::GetOptionDescription()
{
    return text::Recaption("Specific Barometer (id=0) Options", barometerForm().Describe());
}

// The bare class name, as there are no keys to print after it.
std::wstring TemperatureMPUSpecificSettings::ToString() const { return L"TemperatureMPUSpecificSettings"; }

// No keys: nothing to be outside.
text::Bounds TemperatureMPUSpecificSettings::TextBounds(std::string& /*refusal*/) const { return text::Bounds::Inside; }

boost::program_options::options_description TemperatureMPUSpecificSettings::GetOptionDescription()
{
    // An empty description is passed in because there is no form to describe, so the caption
    // stands without options.
    return text::Recaption("Specific Temperature (id=1) Options", {});
}

}  // namespace tavorin
