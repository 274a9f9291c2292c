/*
 * Checks how GenericSensorConfig turns a chain of axis descriptors into bytes and option text and
 * back again. A record starts with two bytes, a 4-bit revision above a 12-bit total length that
 * counts those two bytes, and the descriptors follow back to back. The descriptor kind is not in
 * the bytes, so the caller passes it along. An unsupported revision or a cut record header throws,
 * while a bad length or descriptor is logged and the descriptors that could be read are kept.
 */
#include "data/config/GenericSensorConfig.h"

#include <boost/program_options.hpp>

#include <memory>

#include "DescriptorTestSupport.h"
#include "data/config/ChipSpecificSettings.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;
using test::narrow;

// A kind outside this list, such as CONFIG_ADC2 in the ChainRead cases, yields a chain without
// descriptors.
constexpr ConfigType kChainKinds[] = {CONFIG_TRIPLE_AXIS, CONFIG_SINGLE_AXIS, CONFIG_QUAD_AXIS, CONFIG_DUAL_AXIS,
                                      CONFIG_OTHER_AXIS};

// Reads from an exact-size copy, so that a read past the input is caught.
GenericSensorConfig readGenericSensor(const Bytes& bytes, ConfigType kind, unsigned inputLength)
{
    const auto copy = std::make_unique<unsigned char[]>(inputLength + 1);
    // std::min keeps the copy inside the source when inputLength is larger than the vector.
    // make_unique zero-fills the array, so positions beyond the source read as 0.
    std::copy(bytes.begin(), bytes.begin() + std::min<std::size_t>(inputLength, bytes.size()), copy.get());
    return GenericSensorConfig(copy.get(), kind, inputLength);
}

GenericSensorConfig readGenericSensor(const Bytes& bytes, ConfigType kind)
{
    return readGenericSensor(bytes, kind, static_cast<unsigned>(bytes.size()));
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A 24-byte descriptor of sensor 0. The low four bits of the first byte give the length in 4-byte
// words, here 6 × 4 = 24; the next two bits hold the descriptor revision and the top two the
// header revision. The second byte is the sensor ID and the third the descriptor type.
const Bytes kAccelerometer{0x06, 0x00, 0x00, 0xFF, 0xF3, 0x01, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x10, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
const Bytes kDual{0x02, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x78, 0x00};

TEST(GenericSensorConfig, EmptyChains)
{
    for (const ConfigType kind : kChainKinds) {
        const GenericSensorConfig empty(kind);
        // An empty chain is just its header, whose total length of 2 counts itself. These bytes
        // are the same for each kind, which is why the reader has to be told the kind.
        EXPECT_EQ(test::bytesOf(empty), (Bytes{0x00, 0x02}));
        EXPECT_EQ(empty.GetConfigType(), kind);
        const GenericSensorConfig readBack = readGenericSensor({0x00, 0x02}, kind);
        EXPECT_TRUE(readBack.descriptors.empty());
        EXPECT_TRUE(readBack.ToSimpleString(100).empty());
    }
    EXPECT_EQ(narrow(GenericSensorConfig(CONFIG_QUAD_AXIS).ToString()), "QuadAxisConfig --configRevision=0");
}

// Without a usable header there is no chain to return, so the constructor throws. In {0x10, 0x02}
// the upper four bits of the first byte hold revision 1, above the supported 0; {0x00} ends before
// the second header byte.
TEST(GenericSensorConfig, UnreadableRecordsThrow)
{
    const struct {
        Bytes bytes;
        const char* error;
        const char* line;
    } cases[] = {
        {{0x10, 0x02}, "Unsupported generic chainable configuration version",
         "Unsupported generic chainable configuration version: 1, max=0"},
        {{0x00}, "GenericSensorConfig too short for generic header", "GenericSensorConfig too short for generic header"},
    };
    for (const auto& c : cases) {
        test::LogCapture log(0);
        EXPECT_EQ(test::errorOf([&] { readGenericSensor(c.bytes, CONFIG_TRIPLE_AXIS); }), c.error);
        EXPECT_TRUE(test::logged(log, c.line)) << c.line;
    }
}

// One chain read: descriptors counts those that survive, and lines holds the beginnings of the
// expected log messages in order, empty when the read must stay silent.
struct ChainCase {
    const char* name;
    ConfigType kind;
    Bytes bytes;
    unsigned inputLength;
    std::size_t descriptors;
    std::vector<std::string> lines;
    // The record written back, when it is not the bytes read.
    Bytes written;
};

// GoogleTest finds this by argument-dependent lookup and prints the name on failure instead of a
// dump of the struct's bytes.
void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }

class ChainRead : public testing::TestWithParam<ChainCase> {};

TEST_P(ChainRead, Descriptors)
{
    const ChainCase& c = GetParam();
    test::LogCapture log(0);
    const GenericSensorConfig chain = readGenericSensor(c.bytes, c.kind, c.inputLength);
    EXPECT_EQ(chain.descriptors.size(), c.descriptors);
    const auto texts = log.Texts();
    // The sizes are asserted first because the loop indexes c.lines by the position in texts. This
    // also fails a case that logs an extra message.
    ASSERT_EQ(texts.size(), c.lines.size()) << (texts.empty() ? "" : texts[0]);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // rfind with position 0 can match just at the start, which makes this a prefix test.
        EXPECT_EQ(texts[i].rfind(c.lines[i], 0), 0u) << texts[i];
    }
    EXPECT_EQ(test::hex(test::bytesOf(chain)), test::hex(c.written.empty() ? c.bytes : c.written));
}

const std::string kEmpty = test::hex({0x00, 0x02});

// A length fault ends the walk, as it gives no next offset: in the zero length case the total is 2
// + 24 + 2 = 28, the accelerometer is kept and the fault is at offset 26. A length of 12 at offset
// 10 would end at 22, past the total of 14. A fault inside a descriptor of known length costs just
// that descriptor: the 8-byte one at offset 2 is left out and the walk goes on at 10, so the
// written total shrinks from 34 to 26.
INSTANTIATE_TEST_SUITE_P(
    Records, ChainRead,
    testing::Values(
        ChainCase{"total beyond the input", CONFIG_TRIPLE_AXIS, {0x00, 0x05, 0x00, 0x00}, 4, 0,
                  {"GenericSensorConfig totalLength > input: 5 > 4"}, {0x00, 0x02}},
        ChainCase{"total 0", CONFIG_TRIPLE_AXIS, {0x00, 0x00}, 2, 0, {}, {0x00, 0x02}},
        ChainCase{"total 1", CONFIG_DUAL_AXIS, {0x00, 0x01}, 2, 0, {}, {0x00, 0x02}},
        ChainCase{"bare header passes through", CONFIG_SINGLE_AXIS, {0x00, 0x06, 0x01, 0x02, 0x05, 0x00}, 6, 1, {}, {}},
        ChainCase{"descriptor type without a class passes through", CONFIG_OTHER_AXIS,
                  {0x00, 0x07, 0x40, 0x05, 0x00, 0x02, 0xAA}, 7, 1, {}, {}},
        ChainCase{"zero length stops", CONFIG_TRIPLE_AXIS, concat({{0x00, 0x1C}, kAccelerometer, {0x00, 0x00}}), 28, 1,
                  {"AxisConfig invalid length: configLength=0, offset=26, totalLength=28"},
                  concat({{0x00, 0x1A}, kAccelerometer})},
        ChainCase{"length beyond the record stops", CONFIG_DUAL_AXIS,
                  concat({{0x00, 0x0E}, kDual, {0x03, 0x00, 0x00, 0xFF}}), 14, 1,
                  {"AxisConfig invalid length: configLength=12, offset=10, totalLength=14"},
                  concat({{0x00, 0x0A}, kDual})},
        ChainCase{"kind outside the chain keeps nothing", CONFIG_ADC2, concat({{0x00, 0x0A}, kDual}), 10, 0, {},
                  {0x00, 0x02}},
        ChainCase{"descriptor too short for its fields left out", CONFIG_TRIPLE_AXIS,
                  concat({{0x00, 0x22}, {0x02, 0x00, 0x00, 0xFF, 0xF3, 0x01, 0x78, 0x00}, kAccelerometer}), 34, 1,
                  {"TripleAxisConfig too short for offset: needs 9 bytes, length=8",
                   "GenericSensorConfig descriptor exception=TripleAxisConfig too short for offset, offset=2"},
                  concat({{0x00, 0x1A}, kAccelerometer})},
        ChainCase{"unsupported descriptor revision left out", CONFIG_DUAL_AXIS,
                  concat({{0x00, 0x12}, {0x12, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x78, 0x00}, kDual}), 18, 1,
                  {"Unsupported generic descriptor version: 1, max=0",
                   "GenericSensorConfig descriptor exception=Unsupported generic descriptor version, offset=2"},
                  concat({{0x00, 0x0A}, kDual})},
        ChainCase{"unsupported header revision stops", CONFIG_DUAL_AXIS,
                  concat({{0x00, 0x12}, kDual, {0x82, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x78, 0x00}}), 18, 1,
                  {"Unsupported generic descriptor header version: 2, max=1",
                   "GenericSensorConfig descriptor exception=Unsupported generic descriptor header version, offset=10"},
                  concat({{0x00, 0x0A}, kDual})},
        ChainCase{"header cut by the record stops", CONFIG_QUAD_AXIS, {0x00, 0x03, 0x41}, 3, 0,
                  {"AxisConfig too short for header: needs 3 bytes, length=1",
                   "GenericSensorConfig descriptor exception=AxisConfig too short for header, offset=2"},
                  {0x00, 0x02}}));

TEST(GenericSensorConfig, MixedTripleAxisRecord)
{
    GenericSensorConfig chain(CONFIG_TRIPLE_AXIS);
    chain.descriptors.push_back(std::make_shared<TripleAxisConfig>(0, 0, 0));
    auto gyro = std::make_shared<TripleAxisConfig>(6, 1, 0);
    auto settings = std::make_shared<GyroSpecificSettings>();
    settings->gSensorMode = 2;
    settings->gSelfTestY = 77;
    gyro->specificSensorSettings = settings;
    gyro->sensitivity = 2000;
    chain.descriptors.push_back(gyro);
    // The first byte gives 3 words, the 12 bytes passed to the constructor, and the second is
    // sensor ID 4. These bytes have to leave the chain as they came in, which the comparison with
    // the end of the record checks.
    const Bytes unknown{0x03, 0x04, 0x01, 0x02, 0xF3, 0xFF, 0x7F, 0x01, 0x02, 0x03, 0x04, 0x05};
    chain.descriptors.push_back(std::make_shared<TripleAxisConfig>(unknown.data(), 12));

    const Bytes bytes = test::bytesOf(chain);
    const GenericSensorConfig readBack = readGenericSensor(bytes, CONFIG_TRIPLE_AXIS);
    ASSERT_EQ(readBack.descriptors.size(), 3u);
    EXPECT_EQ(test::bytesOf(readBack), bytes);
    EXPECT_EQ(Bytes(bytes.end() - 12, bytes.end()), unknown);

    const GenericSensorConfig fromText(readBack.ToString(), CONFIG_TRIPLE_AXIS);
    EXPECT_EQ(fromText.ToString(), readBack.ToString());
    // The argument 100 appears as the sampling rate and the sensitivity of 2000 as the gyroscope's
    // range. The third descriptor adds an empty line.
    EXPECT_EQ(narrow(readBack.ToSimpleString(100)),
              "  Accelerometer: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 Hz, Range: ±2 g\n"
              "  Gyroscope: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 Hz, Range: ±2000 °/s\n"
              "\n");
}

TEST(GenericSensorConfig, SingleAxisRecordWithChannelLists)
{
    // The total 0x34 is 52: 2 header bytes, 40 for the configuration and 10 for the capability.
    // Both descriptors use header revision 1, the 0x40 in their first byte, where the second byte
    // is the length in bytes and sensor ID and type move up by one.
    const Bytes record{
        0x00, 0x34,
        // Sensor 2, revision 1: header with type byte, block, offset, scale, sensitivity,
        0x40, 0x28, 0x02, 0x00, 0x00, 0xFF, 0x33, 0x00, 0x78, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01,
        // then input stage, user GPIO in mode 2 and metadata.
        0x00, 0x10, 0x02,
        0x0E, 0x02, 0x00, 0xFF, 0x03, 0x00, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x10, 0x03, 0x41, 0x42, 0x43,
        // Its capabilities: mask, user GPIO and metadata.
        0x40, 0x0A, 0x02, 0x01, 0x01, 0x0E, 0x13, 0x10, 0x01, 0x00};
    const GenericSensorConfig chain = readGenericSensor(record, CONFIG_SINGLE_AXIS);
    ASSERT_EQ(chain.descriptors.size(), 2u);
    // Both descriptors have sensor ID 2; their type byte, 0 or 1, decides the class.
    EXPECT_NE(dynamic_cast<const SingleAxisConfig*>(chain.descriptors[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<const SingleAxisCapability*>(chain.descriptors[1].get()), nullptr);
    EXPECT_EQ(hex(test::bytesOf(chain)), hex(record));

    const std::wstring text = chain.ToString();
    EXPECT_EQ(narrow(text).rfind("SingleAxisConfig --configRevision=0 --sensorConfig=\"VyraDAQChannel --", 0), 0u);
    EXPECT_NE(narrow(text).find(" --sensorCapability=\"VyraDAQChannel --"), std::string::npos);
    EXPECT_NE(narrow(text).find("--analogIn=\"SingleAxisConfig --headerRevision=1"), std::string::npos);
    // The text must carry the nested channel lists completely: the chain rebuilt from it has to
    // give the same 52 bytes, not just the same text.
    const GenericSensorConfig fromText(text, CONFIG_SINGLE_AXIS);
    EXPECT_EQ(fromText.ToString(), text);
    EXPECT_EQ(hex(test::bytesOf(fromText)), hex(record));
    EXPECT_EQ(narrow(chain.ToSimpleString(100)),
              "  VyraDAQ Channel: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 Hz\n");
}

// Copying a chain copies the shared pointers, not the descriptors, so a change made through one
// chain shows in the other.
TEST(GenericSensorConfig, CopiesShareDescriptors)
{
    GenericSensorConfig chain(CONFIG_QUAD_AXIS);
    chain.descriptors.push_back(std::make_shared<QuadAxisConfig>(0, 0, 0));
    const GenericSensorConfig copy = chain;
    ASSERT_EQ(copy.descriptors.size(), 1u);
    EXPECT_EQ(copy.descriptors[0], chain.descriptors[0]);
    // The unchecked cast holds because the element was created as a QuadAxisConfig.
    std::static_pointer_cast<QuadAxisConfig>(chain.descriptors[0])->sensitivity = 9;
    EXPECT_EQ(copy.ToString(), chain.ToString());
}

// Reads chains from option text, where each quoted element is the text of one descriptor. The
// first word of an element is not matched against the class name, so a short Q does as well.
TEST(GenericSensorConfig, TextForm)
{
    const std::wstring accel = TripleAxisConfig(0, 0, 0).ToString();
    const std::wstring compass = TripleAxisConfig(2, 1, 0).ToString();
    const std::wstring text = L"TripleAxisConfig --sensorConfig=\"" + accel + L"\" --sensorCapability=\"" + accel +
                              L"\" --sensorConfig=\"" + compass + L"\"";
    const GenericSensorConfig chain(text, CONFIG_TRIPLE_AXIS);
    // Three elements go in and two come out: the one given as sensorCapability is not kept for
    // this kind, so the compass ends up at index 1.
    ASSERT_EQ(chain.descriptors.size(), 2u);
    EXPECT_EQ(chain.descriptors[1]->GetSensorID(), 2);
    EXPECT_EQ(narrow(chain.ToString()).rfind("TripleAxisConfig --configRevision=0 --sensorConfig=\"AccelConfig --", 0),
              0u);
    EXPECT_EQ(GenericSensorConfig(chain.ToString(), CONFIG_TRIPLE_AXIS).ToString(), chain.ToString());

    // A kind without capability classes writes every descriptor as a configuration.
    const GenericSensorConfig typed(L"QuadAxisConfig --sensorConfig=\"Q --descriptorType=1\"", CONFIG_QUAD_AXIS);
    ASSERT_EQ(typed.descriptors.size(), 1u);
    EXPECT_EQ(typed.descriptors[0]->GetDescriptorType(), AXIS_CAPABILITY);
    EXPECT_EQ(GenericSensorConfig(typed.ToString(), CONFIG_QUAD_AXIS).ToString(), typed.ToString());

    // A bare header is written as a configuration, and its text reads back
    // through the kind's configuration class.
    const GenericSensorConfig bare = readGenericSensor({0x00, 0x06, 0x01, 0x02, 0x05, 0x00}, CONFIG_SINGLE_AXIS);
    // The element starts with a space where other descriptors write a class name. Of its 4 bytes,
    // three make up the header and the last is left as unparsed data at position 0.
    EXPECT_EQ(narrow(bare.ToString()),
              "SingleAxisConfig --configRevision=0 --sensorConfig=\" --headerRevision=0 --sensorRevision=0 "
              "--sensorID=2 --descriptorType=5 --unparsedData='[0,1) 00'\"");
    const GenericSensorConfig bareText(bare.ToString(), CONFIG_SINGLE_AXIS);
    ASSERT_EQ(bareText.descriptors.size(), 1u);
    EXPECT_NE(dynamic_cast<const SingleAxisConfig*>(bareText.descriptors[0].get()), nullptr);
    EXPECT_EQ(bareText.descriptors[0]->GetDescriptorType(), AXIS_CONFIGURATION);

    {
        test::LogCapture log(0);
        const GenericSensorConfig partly(L"QuadAxisConfig --sensorConfig=\"Q --sensorID=1\" "
                                         L"--sensorConfig=\"Q --scale1=wide\"",
                                         CONFIG_QUAD_AXIS);
        // The word wide is no number, so the second element is dropped and logged with its
        // arguments, while the first stays in the chain.
        EXPECT_EQ(partly.descriptors.size(), 1u);
        EXPECT_TRUE(test::logged(log, "GenericSensorConfig descriptor exception=QuadAxisConfig exception: "));
        EXPECT_TRUE(test::logged(log, ", for arguments=\"Q --scale1=wide\""));
    }
    test::LogCapture log(-1);
    // The revision has four bits in the record header, hence 15 as the upper bound. Unlike a bad
    // element, a bad option of the chain itself throws.
    EXPECT_EQ(test::errorOf([] { GenericSensorConfig(L"X --configRevision=16", CONFIG_DUAL_AXIS); }),
              "number=16 out of range[0,15]");
    EXPECT_EQ(test::errorOf([] { GenericSensorConfig(L"X --configRevision=a", CONFIG_DUAL_AXIS); })
                  .rfind("GenericConfig exception: ", 0),
              0u);

    std::ostringstream printed;
    printed << GenericSensorConfig::GetOptionDescription(CONFIG_DUAL_AXIS);
    EXPECT_EQ(printed.str().rfind("GenericSensorConfig allowed options:", 0), 0u);
    EXPECT_NE(printed.str().find("GenericConfig allowed options:"), std::string::npos);
    EXPECT_NE(printed.str().find("type DualAxisConfig, surround its options with"),
              std::string::npos);
}

// Writing checks both length fields: the 12-bit total holds at most 4095 bytes, and a descriptor's
// 4-bit word count at most 15 × 4 = 60.
TEST(GenericSensorConfig, WritersRefuseWhatTheHeadersCannotHold)
{
    GenericSensorConfig tooLong(CONFIG_TRIPLE_AXIS);
    for (int i = 0; i < 171; ++i) {  // 2 + 171 × 24 = 4106 bytes
        tooLong.descriptors.push_back(std::make_shared<TripleAxisConfig>(0, 0, 0));
    }
    GenericSensorConfig badDescriptor(CONFIG_DUAL_AXIS);
    badDescriptor.descriptors.push_back(std::make_shared<DualAxisConfig>(0, 0, 0));
    // The 120 hex digits are 60 bytes of unparsed data, so the descriptor's own header already
    // pushes it over the limit.
    badDescriptor.descriptors.push_back(
        std::make_shared<DualAxisConfig>(L"D --unparsedData=" + std::wstring(120, L'A')));  // 2 + 5 + 60 bytes

    const struct {
        const GenericSensorConfig& chain;
        const char* error;
    } cases[] = {
        {tooLong, "GenericSensorConfig too long for the generic header"},
        {badDescriptor, "AxisConfig descriptor too long for its header"},
    };
    for (const auto& c : cases) {
        test::LogCapture log(0);
        // The marker has to be all that is there after a failed write, so GetBytes must not leave
        // a partly written chain behind.
        Bytes bytes{0xAA};
        EXPECT_EQ(test::errorOf([&] { c.chain.GetBytes(bytes); }), c.error);
        EXPECT_EQ(bytes, Bytes{0xAA});
        EXPECT_TRUE(test::logged(log, c.error));
    }
    // One descriptor fewer fits: 2 + 170 × 24 = 4082. The cases refer to tooLong instead of
    // copying it, so this change has to come after the loop.
    tooLong.descriptors.pop_back();
    EXPECT_EQ(test::bytesOf(tooLong).size(), 2u + 170 * 24);
}

}  // namespace
}  // namespace tavorin
