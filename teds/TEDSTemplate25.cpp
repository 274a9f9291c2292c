/*
 * Decodes an accelerometer template field by field and prints it as an indented block. Parse fills
 * a new object through a FieldReader that moves the caller's parser, so the order and widths of
 * its calls are the stream layout, and one changed width would shift every later field. Flag bits
 * decide which optional groups are present. A refused field throws with a bit position, so a
 * half-filled object does not reach the caller.
 */
#include "teds/TEDSTemplate25.h"

#include <iomanip>
#include <sstream>

#include "teds/TEDSException.h"
#include "teds/TEDSParser.h"

namespace {

// The name serves only the refusal text when the data ends inside the field.
struct SkippedField {
    const char* name;
    unsigned bits;
};

// Read only to pass over them: the extended-functionality block (which
// replaces the sensitivity and high-pass fields) and the transfer function.
// The quotation marks are U+201C and U+201D in UTF-8.
constexpr SkippedField kExtendedFunctionality[] = {
    {"%DefaultFR", 2},
    {"%Passive", 1},
    {"%Sens@Ref[\xE2\x80\x9C" "01\xE2\x80\x9D]", 16},
    {"%Sens@Ref[\xE2\x80\x9C" "10\xE2\x80\x9D]", 16},
    {"%TF_HP_S[\xE2\x80\x9C" "01\xE2\x80\x9D]", 8},
    {"%TF_HP_S[\xE2\x80\x9C" "10\xE2\x80\x9D]", 8},
};

// These take 7 + 9 + 9 + 7 + 6 = 38 bits and are in the stream only when the transfer function
// flag is 1.
constexpr SkippedField kTransferFunction[] = {
    {"%TF_SP", 7}, {"%TF_KPr", 9}, {"%TF_KPq", 9}, {"%TF_SL", 7}, {"%TempCoef", 6},
};

// Bounds both the check in Parse and the name table in Print, which must stay in step.
constexpr std::uint32_t kDirectionCount = 3;

// Reads the template's fields in order, each refusal naming its field.
class FieldReader {
public:
    explicit FieldReader(TEDSParser& parser) : parser_(parser) {}

    // Takes the complete refusal text, where the other readers take a field name that Fail puts
    // into a sentence.
    std::uint32_t Flag(const char* refusal)
    {
        std::uint32_t value = 0;
        if (!parser_.ParseUnInt(1, value)) {
            TEDSTemplate25::ParseFail(parser_, refusal, 1);
        }
        return value;
    }

    std::uint32_t Unsigned(const char* name, unsigned bits)
    {
        std::uint32_t value = 0;
        if (!parser_.ParseUnInt(bits, value)) {
            Fail(name, bits);
        }
        return value;
    }

    double RelativeResolution(const char* name, unsigned bits, double start, double tolerance)
    {
        double value = 0;
        if (!parser_.ParseConRelRes(bits, start, tolerance, value)) {
            Fail(name, bits);
        }
        return value;
    }

    double Resolution(const char* name, unsigned bits, double start, double step)
    {
        double value = 0;
        if (!parser_.ParseConRes(bits, start, step, value)) {
            Fail(name, bits);
        }
        return value;
    }

    TEDSDate Date(const char* name, unsigned bits)
    {
        TEDSDate value;
        if (!parser_.ParseDate(bits, value)) {
            Fail(name, bits);
        }
        return value;
    }

    std::string Characters(const char* name, unsigned count)
    {
        std::string value;
        if (!parser_.ParseChr5(count, value)) {
            // The refusal needs the width in bits: 3 characters are 15.
            Fail(name, 5 * count);
        }
        return value;
    }

    template <std::size_t N>
    void Skip(const SkippedField (&fields)[N])
    {
        for (const SkippedField& field : fields) {
            // The value is dropped, but the read moves the cursor and still refuses a field that
            // is cut short.
            Unsigned(field.name, field.bits);
        }
    }

    [[noreturn]] void Fail(const char* name, unsigned bits)
    {
        TEDSTemplate25::ParseFail(parser_, std::string("Invalid value for ") + name, bits);
    }

private:
    TEDSParser& parser_;
};

}  // namespace

std::shared_ptr<TEDSTemplate25> TEDSTemplate25::Parse(TEDSParser& parser)
{
    // The constructor is reachable only from here and from derived classes.
    struct Made : TEDSTemplate25 {};
    const auto made = std::make_shared<Made>();
    TEDSTemplate25& t = *made;
    // Holds a reference to the parser, so its reads and the direct ParseFail calls below see the
    // same position.
    FieldReader read(parser);

    t.force_ = read.Flag("Invalid Acceleration / Force bit") == 1;
    if (t.force_) {
        // The flag is consumed by now, so the position named is the one just behind it.
        ParseFail(parser, "Force not supported", 1);
    }
    if (read.Flag("Invalid Extended Functionality bit") == 1) {
        // Passes over 51 bits where the other branch reads 24; the sensitivity and the cut-off
        // stay as constructed.
        read.Skip(kExtendedFunctionality);
    } else {
        // The factor per step is 1 + 2 * 1.5e-4 = 1.0003, so raw 1 gives 5.0015e-7. An all-ones
        // field is no refusal: it is stored as not-a-number and parsing goes on.
        t.sensitivityAtReference_ = read.RelativeResolution("%Sens@Ref", 16, 5e-7, 1.5e-4);
        // Steps by the factor 1.06: raw 2 gives 0.005618.
        t.highPassCutOff_ = read.RelativeResolution("%TF_HP_S", 8, 0.005, 0.03);
    }
    t.direction_ = read.Unsigned("%Direction", 2);
    // Two bits can hold 3, which has no axis name and is refused here although the read itself
    // succeeded.
    if (t.direction_ >= kDirectionCount) {
        read.Fail("%Direction", 2);
    }
    t.weight_ = read.RelativeResolution("%Weight", 6, 0.1, 0.1);
    t.sign_ = read.Unsigned("%Sign", 1);
    if (read.Flag("Invalid Transfer Function bit") == 1) {
        // Nothing is stored from this block, but it must be consumed or the reference frequency
        // would be read from its first bits.
        read.Skip(kTransferFunction);
    }
    t.referenceFrequency_ = read.RelativeResolution("%Reffreq", 8, 0.35, 0.0175);
    // Five bits cover 15 to 30 in steps of 0.5, as raw 31 is the not-a-number marker.
    t.referenceTemperature_ = read.Resolution("%RefTemp", 5, 15, 0.5);
    t.calibrationDate_ = read.Date("%CalDate", 16);
    t.calibrationInitials_ = read.Characters("%CalInitials", 3);
    // Plain integers have no marker value, so the period runs up to 4095 and the measurement ID
    // below up to 2047.
    t.calibrationPeriod_ = read.Unsigned("%CalPeriod", 12);
    t.measurementId_ = read.Unsigned("%MeasID", 11);
    return made;
}

// Hides the base class's function of the same name, so the unqualified calls in Parse end here and
// their messages carry the bit range.
void TEDSTemplate25::ParseFail(const TEDSParser& parser, const std::string& message, unsigned count)
{
    throw TEDSParse25Exception(parser.LogMessageAddBitPrefix(message, count));
}

std::string TEDSTemplate25::GetName() const
{
    return "Accelerometer/Force transducer with constant current amplifier";
}

std::string TEDSTemplate25::Print() const
{
    static const char* const kDirections[kDirectionCount] = {"X", "Y", "Z"};
    std::ostringstream text;
    // Holds for every floating-point value below, so 23 prints as 23.000000; the integer fields
    // are not affected.
    text << std::fixed << std::setprecision(6);
    text << "Template 25 - " << GetName() << ":\n"
         << "  Measurement:\n";
    if (!force_) {
        text << "    Accelerometer:\n"
             << "      %Sens@Ref:    " << sensitivityAtReference_ << " V/(m/s^2)\n"
             << "      %TF_HP_S:     " << highPassCutOff_ << " Hz\n";
    }
    // Guards the array index; a direction out of range leaves its line out.
    if (direction_ < kDirectionCount) {
        text << "    %Direction:     " << kDirections[direction_] << '\n';
    }
    text << "    %Weight:        " << weight_ << " g\n"
         << "  Electrical signal output:\n";
    if (sign_ == 0) {
        text << "    %Sign:          POSITIVE\n";
    } else if (sign_ == 1) {
        text << "    %Sign:          NEGATIVE\n";
    }
    text << "  Calibration Information:\n"
         << "    %Reffreq:       " << referenceFrequency_ << " Hz\n"
         << "    %RefTemp:       " << referenceTemperature_ << " *C\n"
         << "    %CalDate:       " << calibrationDate_.ToString() << '\n'
         << "    %CalInitials:   " << calibrationInitials_ << '\n'
         << "    %CalPeriod:     " << calibrationPeriod_ << " days\n"
         << "  Misc.:\n"
         << "    %MeasID:        " << measurementId_ << '\n';
    return text.str();
}
