/*
 * Checks the I/O mode descriptors in three forms: bytes, option text and readable text. A
 * parameterised suite runs the same four tests over seven mode classes, using factories that hide
 * the concrete class behind the common base pointer. Those tests cover what the classes share:
 * defaults, the length check, the fixed id and parse errors. The plain tests below cover what
 * differs, such as fields that depend on the trigger type, number encodings and the layout of the
 * readable text.
 */
#include "data/config/IOModeDescriptor.h"

#include <boost/program_options.hpp>

#include <functional>
#include <memory>

#include "PayloadTestSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;
using Mode = std::shared_ptr<IOModeDescriptor>;

// Each mode's class, its default object's bytes, and its readers.
struct ModeCase {
    const char* name;
    // The first byte is the mode's id and the size is its full length; the tests take both from
    // here instead of listing them separately.
    Bytes defaultBytes;
    std::function<Mode()> make;
    // Reads into the concrete class directly, without choosing the class by the id byte.
    std::function<Mode(const Bytes&)> read;
    std::function<Mode(const std::wstring&)> parse;
};

// Lets GoogleTest name the case in failure messages.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

// Builds the case for one class. The lambdas capture nothing, as the class is fixed by the
// template argument, and the returned pointers convert to the base pointer that the function types
// ask for.
template <class D>
ModeCase modeCase(const char* name, Bytes defaultBytes)
{
    return {name, std::move(defaultBytes), [] { return std::make_shared<D>(); },
            [](const Bytes& bytes) { return std::make_shared<D>(test::readEntry<D>(bytes)); },
            [](const std::wstring& text) { return std::make_shared<D>(text); }};
}

// Takes the base pointer, so the bytes come from the virtual writer of the concrete class.
Bytes modeBytes(const Mode& mode) { return test::bytesOf(*mode); }

class ModeClasses : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeClasses, DefaultsBothWays)
{
    const ModeCase& c = GetParam();
    const Mode made = c.make();
    // Comparing as hex text makes a failure readable byte by byte.
    EXPECT_EQ(test::hex(modeBytes(made)), test::hex(c.defaultBytes));
    EXPECT_EQ(made->GetDescrLength(), static_cast<int>(c.defaultBytes.size()));
    EXPECT_EQ(static_cast<unsigned>(made->GetModeID()), c.defaultBytes[0]);

    test::LogCapture log(0);
    const Mode read = c.read(c.defaultBytes);
    // The printed text covers the fields, so equal texts show that reading the default bytes
    // changed none of them.
    EXPECT_EQ(read->ToString(), made->ToString());
    EXPECT_EQ(modeBytes(c.parse(made->ToString())), c.defaultBytes);
    // Neither the byte reader nor the text parser may complain about what the class itself wrote.
    EXPECT_TRUE(log.Texts().empty());
}

// The length must match exactly: one byte too many is refused like no bytes, and the object keeps
// its default values in both cases.
TEST_P(ModeClasses, WrongLengthKeepsDefaults)
{
    const ModeCase& c = GetParam();
    Bytes longer = c.defaultBytes;
    longer.push_back(0xFF);
    test::LogCapture log(0);
    EXPECT_EQ(modeBytes(c.read(longer)), c.defaultBytes);
    EXPECT_EQ(modeBytes(c.read({})), c.defaultBytes);
    const std::string size = std::to_string(c.defaultBytes.size());
    // The longer input gives one line, since its id byte is there. The empty one gives two: the
    // base class misses the id first, then the length check of the mode's own class fails.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"_descrLength != descrLength: " + std::to_string(longer.size()) +
                                                         " < " + size,
                                                     "_ioLength=0 < 1", "_descrLength != descrLength: 0 < " + size}));
}

TEST_P(ModeClasses, ForeignIdKeepsItsOwn)
{
    const ModeCase& c = GetParam();
    const unsigned own = c.defaultBytes[0];
    // Any id but the class's own will do; 2 serves for the other classes and 5 for the class whose
    // own id is 2.
    const unsigned foreign = own == 2 ? 5 : 2;
    test::LogCapture log(-1);
    const Mode parsed = c.parse(L"X --modeID=" + std::to_wstring(foreign));
    EXPECT_EQ(static_cast<unsigned>(parsed->GetModeID()), own);
    // The length must stay the class's own as well. An ADC text with id 2 still writes 1 byte, not
    // the 9 bytes of id 2.
    EXPECT_EQ(modeBytes(parsed).size(), c.defaultBytes.size());
    EXPECT_EQ(modeBytes(parsed)[0], own);
    // A wrong count ends the test here, before the first line is accessed.
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0], std::string(c.name) + " modeID=" + std::to_string(foreign) + " is not its own, kept " +
                                  std::to_string(own));
}

TEST_P(ModeClasses, TextFailures)
{
    const ModeCase& c = GetParam();
    test::LogCapture log(-1);
    // The id is parsed by the base class, so its prefix appears whichever mode class is being
    // built.
    EXPECT_EQ(test::errorOf([&] { c.parse(L"X --modeID=seven"); }).rfind("IOModeDescriptor exception: ", 0), 0u);
}

// The trigger input's 0x08 is its send-timestamp flag, which is on by default while the other
// three are off. The generator at the end cuts the 16 letters of "IOModeDescriptor" from each
// name, leaving test names such as ADC; GoogleTest needs these to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    IOModeDescriptor, ModeClasses,
    testing::Values(modeCase<IOModeDescriptorADC>("IOModeDescriptorADC", {0x00}),
                    modeCase<IOModeDescriptorDAC>("IOModeDescriptorDAC", {0x01}),
                    modeCase<IOModeDescriptorSync>("IOModeDescriptorSync", {0x02, 0, 0, 0, 0, 0, 0, 0, 0}),
                    modeCase<IOModeDescriptorTriggerInput>("IOModeDescriptorTriggerInput",
                                                           {0x03, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00}),
                    modeCase<IOModeDescriptorTriggerOutput>("IOModeDescriptorTriggerOutput",
                                                            {0x04, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00}),
                    modeCase<IOModeDescriptorInput>("IOModeDescriptorInput", {0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
                    modeCase<IOModeDescriptorOutput>("IOModeDescriptorOutput",
                                                     {0x06, 0x00, 0x00, 0x00, 0x00, 0x13, 0x88})),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name).substr(16); });

TEST(IOModeDescriptor, Lengths)
{
    const struct {
        std::uint32_t id;
        int length;
    } cases[] = {{0, 1}, {1, 1}, {2, 9}, {3, 8}, {4, 8}, {5, 7}, {6, 7}, {7, 1}, {8, 1}, {255, 1}};
    for (const auto& c : cases) {
        IOModeDescriptor descriptor(IOModeID::ADC);
        // The length follows the id passed in, not the object's own ADC id. Ids from 7 up have no
        // layout of their own and count as the id byte alone.
        descriptor.SetDescrLength(static_cast<IOModeID>(c.id));
        EXPECT_EQ(descriptor.GetDescrLength(), c.length) << c.id;
    }
    EXPECT_EQ(IOModeDescriptor(L"IOModeDescriptor").GetModeID(), IOModeID::Undetermined);
    // The base class has no name to print, so its text starts with the space before the first
    // option.
    EXPECT_EQ(narrow(IOModeDescriptor(IOModeID::Output).ToString()), " --modeID=6");
}

// The last four bytes of a trigger output change their meaning with the type: a float duration for
// pulse, a flag byte for level, and zeros for the others. The text and readable forms show the
// extra fields under the same condition.
TEST(IOModeDescriptor, TriggerOutputByType)
{
    const struct {
        std::uint32_t type;
        float pulse;
        // 0.5 as a 32-bit float is 0x3F000000, written with the high byte first.
        Bytes tail;
        const char* textEnd;
        const char* readable;
    } cases[] = {
        {0, 0.5f, {0x3F, 0x00, 0x00, 0x00}, " --resetFrameCounter=false --pulseDuration=0.5",
         "Trigger Settings: Output Type: Pulse, Start of Flash Logging: yes, Stop of Flash Logging: no, "
         "Reset of Frame Counter: no, Pulse Duration: 0.5 s"},
        {1, 0.5f, {0x01, 0x00, 0x00, 0x00}, " --levelResetStopLogging=true --levelResetGPIOReset=false",
         "Trigger Settings: Output Type: Level, Start of Flash Logging: yes, Stop of Flash Logging: no, "
         "Reset of Frame Counter: no, Reset Stop Flash Logging: yes, Reset GPIO: no"},
        {2, 0.5f, {0x00, 0x00, 0x00, 0x00}, " --resetFrameCounter=false",
         "Trigger Settings: Output Type: Toggle, Start of Flash Logging: yes, Stop of Flash Logging: no, "
         "Reset of Frame Counter: no"},
        {0xFFFFFFFF, 0.5f, {0x00, 0x00, 0x00, 0x00}, " --resetFrameCounter=false", "Trigger Settings: Disabled"},
    };
    for (const auto& c : cases) {
        IOModeDescriptorTriggerOutput trigger;
        trigger.triggerType = c.type;
        // The duration is set for each type, so its absence from the level, toggle and disabled
        // results shows that the type decides, not the value.
        trigger.pulseDuration = c.pulse;
        const Bytes bytes = test::bytesOf(trigger);
        // Skips the id, the type and two more bytes to reach the part that depends on the type.
        EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.end()), c.tail) << c.type;
        const std::string text = narrow(trigger.ToString());
        // Compares only the end of the text, where the fields that depend on the type stand.
        EXPECT_EQ(text.substr(text.size() - std::string(c.textEnd).size()), c.textEnd) << text;
        EXPECT_EQ(narrow(trigger.ToSimpleString()), c.readable);
        EXPECT_EQ(IOModeDescriptorTriggerOutput(trigger.ToString()).ToString(), trigger.ToString());
    }
    // Only the low 8 bits of the type travel: disabled comes back as 255.
    IOModeDescriptorTriggerOutput disabled;
    disabled.triggerType = 0xFFFFFFFF;
    const auto readBack = test::readEntry<IOModeDescriptorTriggerOutput>(test::bytesOf(disabled));
    // 0xFFFFFFFF keeps only 0xFF in its single byte. 255 is a different value from the one that
    // reads as disabled, so the flags are printed again, without a type name.
    EXPECT_EQ(readBack.triggerType, 255u);
    EXPECT_EQ(narrow(readBack.ToSimpleString()),
              "Trigger Settings: , Start of Flash Logging: yes, Stop of Flash Logging: no, Reset of Frame Counter: no");
}

TEST(IOModeDescriptor, ReadableForms)
{
    IOModeDescriptorSync sync;
    sync.syncFreq = 1000.5f;
    sync.phaseShift = 0.25f;
    IOModeDescriptorTriggerInput edge;
    edge.startLogging = true;
    edge.holdOffTime = 1.5f;
    IOModeDescriptorTriggerInput disabled;
    disabled.triggerType = 0xFFFFFFFF;
    IOModeDescriptorInput input;
    input.lowLevelThreshold = -1500;
    input.highLevelThreshold = 2000;
    IOModeDescriptorInput thresholds = input;
    // The copy has the same levels as the object above; only these two switches make them appear
    // in the readable form.
    thresholds.setLowLevelThreshold = true;
    thresholds.setHighLevelThreshold = true;
    IOModeDescriptorOutput output;
    // Output voltages are held in thousandths: 3300 prints as 3.3 V.
    output.lowLevelVoltage = 3300;
    output.highlevelVoltage = 6600;
    output.enable50OhmImp = true;

    const struct {
        // A reference keeps the concrete class, so the virtual call below reaches it; a base class
        // value would cut the object down. The temporary ADC object lives as long as the table,
        // because it is bound in the braces that initialise it.
        const IOModeDescriptor& descriptor;
        const char* readable;
    } cases[] = {
        {IOModeDescriptorADC(), ""},
        {sync, "Sync Settings: Frequency: 1000.5 Hz, Phase Shift: 0.25 s"},
        {edge, "Trigger Settings: Input Type: Edge, Start Logging: yes, Stop Logging: no, Reset Frame Counter: no, "
               "Send Timestamp Message: yes, Hold-off Time: 1.5 s"},
        {disabled, "Trigger Settings: Disabled"},
        {input, "Input Settings: Invert Polarity: no, 50 Ohm Impedance: no"},
        {thresholds, "Input Settings: Low threshold: -1500 V, High threshold: 2000 V, Invert Polarity: no, "
                     "50 Ohm Impedance: no"},
        {output, "Output Settings: Voltage range: 3.3 V - 6.6 V, Invert Polarity: no, 50 Ohm Impedance: yes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(narrow(c.descriptor.ToSimpleString()), c.readable);
    }
}

TEST(IOModeDescriptor, LevelsAndValues)
{
    IOModeDescriptorInput input;
    input.lowLevelThreshold = -1500;
    input.setLowLevelThreshold = true;
    input.enable50OhmImp = true;
    const Bytes bytes = test::bytesOf(input);
    // Two flags are set, hence two bits in 0x0A. The low level -1500 is stored in 16 bits as 65536
    // - 1500 = 64036 = 0xFA24, and the high level in the last two bytes stays 0.
    EXPECT_EQ(bytes, (Bytes{0x05, 0x0A, 0x00, 0xFA, 0x24, 0x00, 0x00}));
    EXPECT_EQ(test::readEntry<IOModeDescriptorInput>(bytes).ToString(), input.ToString());

    IOModeDescriptorSync sync;
    sync.syncFreq = 2.0f;
    sync.phaseShift = -0.5f;
    // Floats go out high byte first: 2.0 is 0x40000000 and -0.5 is 0xBF000000.
    EXPECT_EQ(test::bytesOf(sync), (Bytes{0x02, 0x40, 0x00, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x00}));

    // Texts keep the low 16 bits; the text default of the high level is 0.
    const IOModeDescriptorOutput output(L"IOModeDescriptorOutput --modeID=6 --lowLevelVoltage=70000 "
                                        L"--highLevelVoltage=3300");
    // 70000 - 65536 = 4464.
    EXPECT_EQ(output.lowLevelVoltage, 4464);
    // The text above spells the key --highLevelVoltage, while the class prints it as
    // --highlevelVoltage. The value 3300 is therefore not taken, no error is raised, and the text
    // default applies instead of the 5000 of a default-built object.
    EXPECT_EQ(output.highlevelVoltage, 0);
    EXPECT_EQ(IOModeDescriptorOutput().highlevelVoltage, 5000);

    const IOModeDescriptorTriggerInput trigger(L"T --modeID=3 --triggerType=4294967295 --holdOffTime=0.125");
    // The text form carries the full 32 bits of the type, so the disabled value survives here,
    // unlike in the byte form.
    EXPECT_EQ(trigger.triggerType, 0xFFFFFFFFu);
    EXPECT_EQ(narrow(trigger.ToString()),
              "IOModeDescriptorTriggerInput --modeID=3 --triggerType=4294967295 --startLogging=false "
              "--stopLogging=false --resetFrameCounter=false --sendTimestampMessage=true --holdOffTime=0.125");

    test::LogCapture log(-1);
    // The id is valid, so the failure comes from the derived class's own option and bears its
    // name.
    EXPECT_EQ(test::errorOf([] { IOModeDescriptorSync(L"S --modeID=2 --syncFreq=fast"); })
                  .rfind("IOModeDescriptorSync exception: ", 0),
              0u);
    std::ostringstream printed;
    printed << IOModeDescriptorTriggerOutput::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("IOModeDescriptorTriggerOutput Options:", 0), 0u);
    EXPECT_NE(printed.str().find("--modeID"), std::string::npos);
}

}  // namespace
}  // namespace tavorin
