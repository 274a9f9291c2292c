/*
 * Checks the descriptors that wrap settings of non-axis sensors in an axis header, for
 * configurations and capabilities alike. The sensor id together with the descriptor type selects
 * the payload class, the payload parses its own part of the bytes or text, and the descriptor adds
 * the header in front when writing. Bytes without a payload class are kept as unparsed data and
 * written back. Payload errors leave the byte reader as exceptions but are logged and dropped by
 * the text parser. The last test sends a mixed chain through the sensor configuration in both
 * forms.
 */
#include "data/config/OtherAxisConfig.h"

#include <boost/program_options.hpp>

#include <functional>
#include <typeinfo>

#include "PayloadTestSupport.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/IOCapability.h"
#include "data/config/IOConfiguration.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SchedulerSettings.h"
#include "data/config/TOFConfiguration.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;
using Settings = std::shared_ptr<SpecificSensorSettings>;

// Attaches a payload without checking that its class fits the sensor id, which some tests use to
// build mismatches. Header revision 1 counts bytes in a 3-byte header; revision 0 counts 4-byte
// words in a 2-byte header and pads the end with zeros.
template <class Descriptor>
Descriptor withPayload(std::uint8_t sensorID, Settings payload, std::uint8_t headerRevision = 1)
{
    Descriptor descriptor(sensorID, headerRevision, 0);
    descriptor.specificSensorSettings = std::move(payload);
    return descriptor;
}

// Each call builds a new object, so tests cannot affect one another through it. Port id 3 appears
// as port 4 in the readable form.
std::shared_ptr<IOConfiguration> ioConfiguration()
{
    auto io = std::make_shared<IOConfiguration>();
    auto port = std::make_shared<IOConfigurationDescriptorSpecific>(3);
    port->modeDescriptors = {std::make_shared<IOModeDescriptorOutput>(), std::make_shared<IOModeDescriptorSync>()};
    // Building the common entry from its bare text gives it a default gateway setting, so the
    // payload has both kinds of entry.
    io->descriptors = {port, std::make_shared<IOConfigurationDescriptorCommon>(L"IOConfigurationDescriptorCommon")};
    return io;
}

std::shared_ptr<PowerManagementSettings> powerSettings()
{
    auto power = std::make_shared<PowerManagementSettings>();
    auto biPolar = std::make_shared<PowerManagementConfigBiPolar>();
    biPolar->posOutputVoltage = 12.0f;
    power->configs = {biPolar, std::make_shared<PowerManagementConfigUniPolar>()};
    return power;
}

// Four bytes are one word, hence the leading 0x01. For sensor 1 the third byte holds the
// descriptor type, 1 for a capability; for sensor 2 a capability writes 0 there.
TEST(OtherAxisConfig, BareHeaders)
{
    const struct {
        Bytes bytes;
        Bytes expected;
    } cases[] = {
        {test::bytesOf(OtherAxisConfig(2, 0, 0)), {0x01, 0x02, 0x00, 0x00}},
        {test::bytesOf(OtherAxisConfig(1, 0, 0)), {0x01, 0x01, 0x00, 0x00}},
        {test::bytesOf(OtherAxisCapability(1, 0, 0)), {0x01, 0x01, 0x01, 0x00}},
        {test::bytesOf(OtherAxisCapability(2, 0, 0)), {0x01, 0x02, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bytes, c.expected);
    }
    // Sensor 2 has a payload class, but none is attached here, so the mask and the readable form
    // must cope with a null pointer.
    const OtherAxisConfig config(2, 0, 0);
    EXPECT_EQ(config.GetConfigType(), CONFIG_OTHER_AXIS);
    EXPECT_EQ(config.GetDescriptorType(), AXIS_CONFIGURATION);
    EXPECT_EQ(OtherAxisCapability(0, 0, 0).GetDescriptorType(), AXIS_CAPABILITY);
    // Without a payload there is nothing to ask.
    EXPECT_EQ(config.GetInstanceMask(), 0);
    EXPECT_TRUE(config.ToSimpleString(100).empty());
    EXPECT_TRUE(OtherAxisCapability(1, 0, 0).ToSimpleString(100).empty());
}

// One descriptor in bytes with what reading it must produce.
struct PayloadCase {
    const char* name;
    // Reads as the concrete descriptor class and returns it through the base, so that
    // configurations and capabilities share one test.
    std::function<std::shared_ptr<AxisConfig>(const Bytes&)> read;
    Bytes bytes;
    // The name that opens the descriptor's text. It depends on the sensor and on the descriptor
    // type, not on the C++ class alone.
    const char* classWord;
    // A reference is enough, because type_info objects last until the program ends.
    const std::type_info& payloadClass;
};

// Lets GoogleTest name the case in failure messages.
void PrintTo(const PayloadCase& c, std::ostream* out) { *out << c.name; }

template <class Descriptor>
std::shared_ptr<AxisConfig> readDescriptor(const Bytes& bytes)
{
    return std::make_shared<Descriptor>(test::readEntry<Descriptor>(bytes));
}

// The two descriptor classes each have their own payload member, so the class has to be found
// first. The pointer cast tests for a configuration; the reference cast then throws if the object
// is not a capability either. The result refers into the descriptor, which must therefore outlive
// it.
const Settings& payloadOf(const AxisConfig& descriptor)
{
    if (const auto* config = dynamic_cast<const OtherAxisConfig*>(&descriptor)) {
        return config->specificSensorSettings;
    }
    return dynamic_cast<const OtherAxisCapability&>(descriptor).specificSensorSettings;
}

class OtherAxisPayloads : public testing::TestWithParam<PayloadCase> {};

TEST_P(OtherAxisPayloads, ByteFormRoundTrips)
{
    const PayloadCase& c = GetParam();
    test::LogCapture log(0);
    const auto descriptor = c.read(c.bytes);
    EXPECT_TRUE(log.Texts().empty());
    const Settings& payload = payloadOf(*descriptor);
    // Ends the test on a missing payload, since the next lines dereference it.
    ASSERT_NE(payload, nullptr);
    // typeid on the dereferenced pointer gives the class that was really created, not the declared
    // base.
    EXPECT_EQ(typeid(*payload), c.payloadClass);
    // Once a payload class has taken the bytes, none may remain as unparsed data, or the text
    // would carry them twice.
    EXPECT_TRUE(descriptor->GetUnparsedData().empty());
    EXPECT_EQ(test::hex(test::bytesOf(*descriptor)), test::hex(c.bytes));

    const std::string text = narrow(descriptor->ToString());
    EXPECT_EQ(text.rfind(std::string(c.classWord) + " --headerRevision=", 0), 0u) << text;
    // The payload's own text stands in quotes inside the descriptor's, and the unparsed data
    // prints as an empty range.
    EXPECT_NE(text.find("--unparsedData='[0,0) ' --specificSensorSettings=\"" + narrow(payload->ToString()) + "\""),
              std::string::npos)
        << text;
}

// The configuration cases take their bytes from the writer, while the capability cases spell them
// out: 0x40 is header revision 1, then come the length, the sensor id and the type byte 1. The IO
// capability's length 0x15 = 21 is 4 header bytes, 2 and 15. The GNSS and scheduler cases use
// revision 0, so they also show that its zero padding is accepted silently and written again.
INSTANTIATE_TEST_SUITE_P(
    OtherAxisConfig, OtherAxisPayloads,
    testing::Values(
        PayloadCase{"power management", readDescriptor<OtherAxisConfig>,
                    test::bytesOf(withPayload<OtherAxisConfig>(0, powerSettings())), "PowerManagementConfig",
                    typeid(PowerManagementSettings)},
        PayloadCase{"IO ports", readDescriptor<OtherAxisConfig>,
                    test::bytesOf(withPayload<OtherAxisConfig>(1, ioConfiguration())), "IOConfig",
                    typeid(IOConfiguration)},
        PayloadCase{"GNSS", readDescriptor<OtherAxisConfig>,
                    test::bytesOf(withPayload<OtherAxisConfig>(2, std::make_shared<GPSConfiguration>(), 0)),
                    "GPSConfig", typeid(GPSConfiguration)},
        PayloadCase{"scheduler", readDescriptor<OtherAxisConfig>,
                    test::bytesOf(withPayload<OtherAxisConfig>(3, std::make_shared<SchedulerSettings>(), 0)),
                    "SchedulerConfig", typeid(SchedulerSettings)},
        PayloadCase{"time of flight", readDescriptor<OtherAxisConfig>,
                    test::bytesOf(withPayload<OtherAxisConfig>(10, std::make_shared<TOFConfiguration>())), "TOFConfig",
                    typeid(TOFConfiguration)},
        PayloadCase{"power capabilities", readDescriptor<OtherAxisCapability>,
                    {0x40, 0x0C, 0x00, 0x01, 0x04, 0x00, 0x21, 0x5A, 0x04, 0x01, 0x00, 0x00},
                    "PowerManagementCapability", typeid(PowerManagementCapabilities)},
        PayloadCase{"IO capabilities", readDescriptor<OtherAxisCapability>,
                    test::concat({{0x40, 0x15, 0x01, 0x01}, {0x02, 0x03}, Bytes(15, 0x00)}), "IOCapability",
                    typeid(IOCapability)}),
    test::caseName<PayloadCase>);

TEST(OtherAxisConfig, SensorWithoutPayloadClass)
{
    // The length 2 means two words, 8 bytes. The 6 bytes after the header are kept whole,
    // including the zeros at the end, since without a payload class padding cannot be told from
    // data.
    const Bytes bytes{0x02, 0x04, 0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x00};
    const auto descriptor = test::readEntry<OtherAxisConfig>(bytes);
    EXPECT_EQ(descriptor.specificSensorSettings, nullptr);
    EXPECT_EQ(descriptor.GetUnparsedData(), (Bytes{0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x00}));
    EXPECT_EQ(test::bytesOf(descriptor), bytes);
    EXPECT_EQ(narrow(descriptor.ToString()),
              "OtherAxisConfig --headerRevision=0 --sensorRevision=0 --sensorID=4 --descriptorType=0 "
              "--unparsedData='[0,6) AABBCCDD 0000'");
    EXPECT_TRUE(descriptor.ToSimpleString(100).empty());
    EXPECT_EQ(descriptor.GetInstanceMask(), 0);
    // The text carries the unparsed bytes, so the descriptor can be rebuilt from it without loss.
    EXPECT_EQ(test::bytesOf(OtherAxisConfig(descriptor.ToString())), bytes);
}

TEST(OtherAxisConfig, InstanceMasksAndReadableForms)
{
    auto tof = std::make_shared<TOFConfiguration>();
    tof->instanceMask = 0x0C;
    auto gps = std::make_shared<GPSConfiguration>();
    gps->instanceMask = 0x03;
    gps->mod = 2;
    // A GPS payload under the id of power management: the mask depends on the sensor id first, so
    // 0 is returned without looking at the payload.
    auto gpsAsPower = withPayload<OtherAxisConfig>(0, gps);
    EXPECT_EQ(withPayload<OtherAxisConfig>(10, tof).GetInstanceMask(), 0x0C);
    EXPECT_EQ(withPayload<OtherAxisConfig>(2, gps).GetInstanceMask(), 0x03);
    EXPECT_EQ(gpsAsPower.GetInstanceMask(), 0);
    EXPECT_EQ(withPayload<OtherAxisConfig>(1, ioConfiguration()).GetInstanceMask(), 0);
    EXPECT_EQ(withPayload<OtherAxisCapability>(1, std::make_shared<IOCapability>()).GetInstanceMask(), 0);

    // For the sensors with a readable form the descriptor only passes on the payload's text
    // together with the argument.
    EXPECT_EQ(withPayload<OtherAxisConfig>(2, gps).ToSimpleString(50), gps->ToSimpleString(50));
    EXPECT_EQ(withPayload<OtherAxisConfig>(10, tof).ToSimpleString(50), tof->ToSimpleString(50));
    EXPECT_EQ(narrow(withPayload<OtherAxisConfig>(1, ioConfiguration()).ToSimpleString(50)).rfind("  I/O port 4: ", 0),
              0u);
    EXPECT_TRUE(withPayload<OtherAxisConfig>(3, std::make_shared<SchedulerSettings>()).ToSimpleString(50).empty());
    // Sensor 4 has no readable form, so the attached payload does not matter.
    EXPECT_TRUE(withPayload<OtherAxisConfig>(4, gps).ToSimpleString(50).empty());

    // A payload of a class that does not belong to the sensor id.
    const auto wrong = withPayload<OtherAxisConfig>(2, std::make_shared<SchedulerSettings>());
    // Here the id does ask the payload, and the cast to the class expected for sensor 2 throws
    // instead of giving a null pointer.
    EXPECT_THROW(wrong.GetInstanceMask(), std::bad_cast);
    EXPECT_THROW(wrong.ToSimpleString(50), std::bad_cast);
    EXPECT_THROW(withPayload<OtherAxisCapability>(0, gps).ToSimpleString(50), std::bad_cast);

    // Copies share the payload.
    const OtherAxisConfig original = withPayload<OtherAxisConfig>(10, tof);
    const OtherAxisConfig copy = original;
    // The change is made through the original pointer after copying, yet it appears in the copy.
    // Code that needs an independent descriptor has to copy the payload too.
    tof->sensorCount = 5;
    EXPECT_EQ(copy.ToString(), original.ToString());
    EXPECT_NE(narrow(copy.ToString()).find("--sensorCount=5"), std::string::npos);
}

TEST(OtherAxisConfig, PayloadErrorsFromBytesLeave)
{
    test::LogCapture log(0);
    // One word is 4 bytes, of which 2 remain after the header, while the scheduler needs 4. The
    // reader logs the sizes and then throws, and the descriptor's constructor lets the error
    // through.
    EXPECT_EQ(test::errorOf([] { test::readEntry<OtherAxisConfig>({0x01, 0x03, 0x01, 0x4F}); }),
              "Scheduler payload too small");
    EXPECT_EQ(test::errorOf([] { test::readEntry<OtherAxisConfig>(test::concat({{0x40, 0x22, 0x02}, Bytes(31, 0)})); }),
              "GPSConfiguration payload too small");
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Payload too small: required=4, offset=2, length=4",
                                                     "Payload too small: required=27, offset=3, length=34"}));
}

TEST(OtherAxisConfig, TextForms)
{
    // Reading from bytes first gives a descriptor whose payload was created by the reader, and its
    // text is then parsed again.
    const OtherAxisConfig gps = test::readEntry<OtherAxisConfig>(
        test::bytesOf(withPayload<OtherAxisConfig>(2, std::make_shared<GPSConfiguration>())));
    const OtherAxisConfig readBack(gps.ToString());
    EXPECT_EQ(readBack.ToString(), gps.ToString());
    EXPECT_EQ(test::bytesOf(readBack), test::bytesOf(gps));

    // A payload text that fails leaves no payload; the unparsed bytes of the
    // text are written instead.
    {
        test::LogCapture log(0);
        const OtherAxisConfig failed(L"GPSConfig --headerRevision=1 --sensorID=2 --unparsedData='0102' "
                                     L"--specificSensorSettings=\"GPSConfiguration --onTime=soon\"");
        const auto texts = log.Texts();
        EXPECT_EQ(failed.specificSensorSettings, nullptr);
        // Revision 1: 3 header bytes and the 2 unparsed bytes make the length 5.
        EXPECT_EQ(test::bytesOf(failed), (Bytes{0x40, 0x05, 0x02, 0x01, 0x02}));
        ASSERT_EQ(texts.size(), 2u);
        // The payload logs its own failure, then the descriptor logs the error it caught with its
        // class name in front. Nothing leaves the constructor.
        EXPECT_EQ(texts[0].rfind("GPSConfiguration exception: ", 0), 0u);
        EXPECT_EQ(texts[1].rfind("OtherAxisConfig GPSConfiguration exception: ", 0), 0u);
    }
    // Without the key a payload class still gets its text defaults.
    const OtherAxisConfig scheduler(L"SchedulerConfig --sensorID=3");
    ASSERT_NE(scheduler.specificSensorSettings, nullptr);
    // 2 header bytes, 4 payload bytes and 2 of padding make 8, so the first byte counts 2 words.
    EXPECT_EQ(test::bytesOf(scheduler), (Bytes{0x02, 0x03, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00}));
    // Sensor 4 has no payload class, so the payload text is ignored even though it names a real
    // class.
    EXPECT_EQ(OtherAxisConfig(L"X --sensorID=4 --specificSensorSettings=\"GPSConfiguration\"").specificSensorSettings,
              nullptr);

    // A class is its descriptor type, whatever the text says.
    EXPECT_EQ(OtherAxisConfig(L"X --sensorID=1 --descriptorType=1").GetDescriptorType(), AXIS_CONFIGURATION);
    EXPECT_EQ(OtherAxisCapability(L"X --sensorID=1").GetDescriptorType(), AXIS_CAPABILITY);

    {
        test::LogCapture log(-1);
        // A key without a value fails in the descriptor's own parser, so this error is thrown,
        // unlike a failure inside the payload's text.
        EXPECT_EQ(test::errorOf([] { OtherAxisConfig(L"X --specificSensorSettings"); })
                      .rfind("OtherAxisConfig exception: ", 0),
                  0u);
        EXPECT_EQ(test::errorOf([] { OtherAxisCapability(L"X --specificSensorSettings"); })
                      .rfind("OtherAxisCapability exception: ", 0),
                  0u);
    }
    std::ostringstream printed;
    printed << OtherAxisConfig::GetOptionDescription() << OtherAxisCapability::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("OtherAxisConfig allowed options:", 0), 0u);
    EXPECT_NE(printed.str().find("AxisConfig allowed options:"), std::string::npos);
    EXPECT_NE(printed.str().find("OtherAxisCapability allowed options:"), std::string::npos);
}

TEST(OtherAxisConfig, WritersRefuseWhatTheHeaderCannotCount)
{
    auto io = std::make_shared<IOConfiguration>();
    for (std::uint8_t port = 0; port < 30; ++port) {  // 3 + 30 × 2 bytes
        io->descriptors.push_back(std::make_shared<IOConfigurationDescriptorSpecific>(port));
    }
    // In revision 0 the 63 bytes are padded to 64, which is 16 words and more than the header's
    // count can hold.
    const OtherAxisConfig tooLong = withPayload<OtherAxisConfig>(1, io, 0);
    test::LogCapture log(0);
    // The byte already in the buffer must survive: the writer has to notice the excess length
    // before it changes the caller's data.
    Bytes bytes{0xAA};
    EXPECT_EQ(test::errorOf([&] { tooLong.GetBytes(bytes); }), "AxisConfig descriptor too long for its header");
    EXPECT_EQ(bytes, Bytes{0xAA});
    // The same payload fits revision 1, which counts bytes: 3 header bytes, the type byte and 60
    // bytes of port entries.
    EXPECT_EQ(test::bytesOf(withPayload<OtherAxisConfig>(1, io, 1)).size(), 64u);
}

// Mixes configurations and capabilities in one chain, including both kinds for the same sensor, so
// that reading has to tell them apart by the type byte and find each start from the length before
// it.
TEST(OtherAxisConfig, InTheDescriptorChain)
{
    GenericSensorConfig chain(CONFIG_OTHER_AXIS);
    auto gps = std::make_shared<GPSConfiguration>();
    gps->adoptMod = true;
    gps->mod = 100000;
    // The last descriptor has sensor id 7 and no payload, so a bare header has to pass through the
    // chain as well.
    chain.descriptors = {
        std::make_shared<OtherAxisConfig>(withPayload<OtherAxisConfig>(0, powerSettings())),
        std::make_shared<OtherAxisCapability>(withPayload<OtherAxisCapability>(
            0, std::make_shared<PowerManagementCapabilities>(L"P --powerCapability=\"C --descrID=2\""))),
        std::make_shared<OtherAxisConfig>(withPayload<OtherAxisConfig>(1, ioConfiguration())),
        std::make_shared<OtherAxisCapability>(withPayload<OtherAxisCapability>(
            1, std::make_shared<IOCapability>(L"I --ioCapability=\"D --ioID=3 --capSyncOutput=true\""))),
        std::make_shared<OtherAxisConfig>(withPayload<OtherAxisConfig>(2, gps)),
        std::make_shared<OtherAxisConfig>(withPayload<OtherAxisConfig>(3, std::make_shared<SchedulerSettings>(), 0)),
        std::make_shared<OtherAxisConfig>(withPayload<OtherAxisConfig>(10, std::make_shared<TOFConfiguration>())),
        std::make_shared<OtherAxisConfig>(OtherAxisConfig(7, 0, 0)),
    };
    const Bytes bytes = test::bytesOf(chain);
    const test::Exact exact(bytes);
    test::LogCapture log(0);
    const GenericSensorConfig readBack(exact.data(), CONFIG_OTHER_AXIS, exact.size());
    EXPECT_TRUE(log.Texts().empty());
    // Ends the test on a wrong count, as the loop indexes both lists with the same number.
    ASSERT_EQ(readBack.descriptors.size(), chain.descriptors.size());
    for (std::size_t i = 0; i < chain.descriptors.size(); ++i) {
        const AxisConfig& written = *chain.descriptors[i];
        const AxisConfig& read = *readBack.descriptors[i];
        // typeid on references compares the concrete classes, which shows that the chain's reader
        // built a capability or a configuration as written.
        EXPECT_EQ(typeid(read), typeid(written)) << i;
        EXPECT_EQ(read.GetSensorID(), written.GetSensorID()) << i;
    }
    EXPECT_EQ(test::bytesOf(readBack), bytes);

    // The text form must rebuild the same chain, down to the same bytes, with the payload texts
    // nested inside the descriptor texts.
    const GenericSensorConfig fromText(readBack.ToString(), CONFIG_OTHER_AXIS);
    EXPECT_EQ(fromText.ToString(), readBack.ToString());
    EXPECT_EQ(test::bytesOf(fromText), bytes);
    // In the chain's text a capability has a key of its own, --sensorCapability.
    EXPECT_NE(narrow(readBack.ToString()).find(" --sensorCapability=\"IOCapability --headerRevision=1 "),
              std::string::npos);
    // Only the IO, GPS and time-of-flight configurations add readable text, in chain order. Power
    // management, the scheduler, the capabilities and sensor 7 add nothing, not even an empty
    // line.
    EXPECT_EQ(narrow(readBack.ToSimpleString(100)),
              narrow(ioConfiguration()->ToSimpleString() + gps->ToSimpleString(100) +
                     TOFConfiguration().ToSimpleString(100)));
}

}  // namespace
}  // namespace tavorin
