/*
 * Checks how a configuration container is read from an item's bytes, written back, copied, merged
 * and queried. An item is a length byte, presence bytes and then the records in bit order; a
 * record kind sits at bit kind + 2, behind two flag bits, and the lowest bit of a presence byte
 * says that another follows. Table-driven tests feed items through reader and writer and capture
 * the log, while later tests build containers from records and compare pointers to tell sharing
 * from copying. Error cases expect a logged line or an exception.
 */
#include "data/TavorinConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "data/Strings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using Bytes = std::vector<unsigned char>;

// Bit n of the mask stands for instance n + 1, so a mask of 0x04 is instance 3.
std::shared_ptr<SingleAxisConfig> singleAxis(std::uint8_t sensor, std::uint8_t mask)
{
    auto descriptor = std::make_shared<SingleAxisConfig>(sensor, 1, 0);
    descriptor->instanceMask = mask;
    return descriptor;
}

// Takes base-class pointers, so a test can also file a capability, or a descriptor of the wrong
// class, under the single-axis kind.
std::shared_ptr<GenericSensorConfig> singleAxisRecord(std::vector<std::shared_ptr<AxisConfig>> descriptors)
{
    auto record = std::make_shared<GenericSensorConfig>(CONFIG_SINGLE_AXIS);
    record->descriptors = std::move(descriptors);
    return record;
}

// Compares whole lines; a line that merely includes the wanted text does not count.
bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Turns the outcome of a call into text, so that calls expected to fail and calls expected to
// succeed fit into one table. Success gives "(no error)"; an exception not derived from
// std::exception passes through.
std::string tavorinConfigErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(TavorinConfig, NamesEveryRecordKind)
{
    // A name's place in the array is the number of its kind, so the order here is part of what is
    // checked.
    const wchar_t* const names[] = {
        L"RadioConfig",       L"GlobalSamplingConfig", L"AccelConfig",      L"CompassConfig",
        L"TripleAxisConfig",  L"StatusConfig",         L"HeartBeatConfig",  L"TemperatureConfig",
        L"CorrelationConfig", L"LoggingConfig",        L"IMAConfig",        L"RTCConfig",
        L"SingleAxisConfig",  L"GyroConfig",           L"QuadAxisConfig",   L"ADCConfig",
        L"DetectionConfig",   L"ADC2Config",           L"AccelConfigExt",   L"CompassConfigExt",
        L"DualAxisConfig",    L"RaskBoardConfig",      L"OtherAxisConfig",
    };
    for (unsigned kind = 0; kind < sizeof names / sizeof names[0]; ++kind) {
        EXPECT_EQ(TavorinConfig::GetName(static_cast<ConfigType>(kind)), names[kind]) << kind;
        EXPECT_EQ(TavorinConfig::GetConfigType(names[kind]), kind);
    }
    EXPECT_EQ(TavorinConfig::GetName(CONFIG_NONE), L"0xFF");
    // 23 is the first number past the names. 256 must not be cut to eight bits on the way, or it
    // would become 0 and come out as RadioConfig.
    for (const unsigned other : {23u, 30u, 254u, 256u, 0xFFFFFFFFu}) {
        EXPECT_EQ(TavorinConfig::GetName(static_cast<ConfigType>(other)), L"") << other;
    }
    // An unknown name gives 23, one past the last named kind. The text "0xFF" that stands for
    // CONFIG_NONE is not read back either, so the two functions are inverse for the named kinds
    // alone.
    EXPECT_EQ(TavorinConfig::GetConfigType(L"Foo"), 23u);
    EXPECT_EQ(TavorinConfig::GetConfigType(L"0xFF"), 23u);
}

// One container without records and its exact bytes. The test builds the bytes from the container
// and the container from the bytes.
struct ItemCase {
    std::string name;
    std::function<void(TavorinConfig&)> build;
    // Number of presence bits in the first presence byte, next to its lowest bit. With 5, the top
    // two bits are left for the marker 0x80; with 7, the byte has no room for one.
    unsigned firstLen;
    Bytes item;
    bool isRequest;
    std::vector<unsigned> bits;  // besides the flags
    Bytes requestData;
};

TEST(TavorinConfig, ItemsWithoutRecordsTravelBothWays)
{
    const std::vector<ItemCase> cases{
        {"empty", [](TavorinConfig&) {}, 5, {0x02, 0x80}, false, {}, {}},
        {"request for global sampling",
         [](TavorinConfig& c) {
             c.SetIsRequest(true);
             // Kind 1 goes to bit 3. In 0x92 that is the 0x10, the 0x02 is the request flag and
             // the 0x80 is the marker. Sensor -1 asks for no particular sensor, so no argument
             // block follows.
             c.AddConfig(CONFIG_GLOBAL_SAMPLING, -1, AXIS_CONFIGURATION);
         },
         5, {0x02, 0x92}, true, {3}, {}},
        {"request for single-axis sensor 1",
         [](TavorinConfig& c) {
             c.SetIsRequest(true);
             // Kind 12 goes to bit 14: the first presence byte holds bits 0 to 4, the second 5 to
             // 11 and the third starts at 12, which puts bit 14 at 0x08. The block length 0x0005
             // counts its own two bytes plus the three argument bytes.
             c.AddConfig(CONFIG_SINGLE_AXIS, 1, AXIS_CONFIGURATION);
         },
         5, {0x09, 0x83, 0x01, 0x08, 0x00, 0x05, 0x40, 0x03, 0x01}, true, {14}, {0x40, 0x03, 0x01}},
        {"request for sensor 2 capabilities carries the descriptor type",
         [](TavorinConfig& c) {
             c.SetIsRequest(true);
             // Asking for capabilities appends one byte to the arguments, which raises their inner
             // length to 4, the block length to 6 and the item length to 0x0A.
             c.AddConfig(CONFIG_SINGLE_AXIS, 2, AXIS_CAPABILITY);
         },
         5, {0x0A, 0x83, 0x01, 0x08, 0x00, 0x06, 0x40, 0x04, 0x02, 0x01}, true, {14}, {0x40, 0x04, 0x02, 0x01}},
        {"flash block without marker",
         [](TavorinConfig& c) {
             c.SetIsRequest(true);
             // The same request as above with seven bits in the first byte: 0x12 in place of 0x92,
             // as the marker is gone.
             c.AddConfig(CONFIG_GLOBAL_SAMPLING, -1, AXIS_CONFIGURATION);
         },
         7, {0x02, 0x12}, true, {3}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The default constructor stands for a first length of 5. Another layout has to be chosen
        // by reading an empty buffer with that length.
        TavorinConfig built = c.firstLen == 5 ? TavorinConfig() : TavorinConfig(Bytes{}, c.firstLen);
        c.build(built);
        EXPECT_EQ(built.GetBytes(), c.item);

        const TavorinConfig read(c.item, c.firstLen);
        EXPECT_EQ(read.GetIsRequest(), c.isRequest);
        EXPECT_FALSE(read.GetIsDefault());
        // A request names kinds by their presence bits but holds no records, so HasConfigs stays
        // false even where a bit below is set.
        EXPECT_FALSE(read.HasConfigs());
        EXPECT_EQ(read.GetRequestData(), c.requestData);
        // Bits 0 and 1 are the flags, already checked through their getters. The loop runs past
        // the last bit a short item carries, where Get has to answer false.
        for (unsigned bit = 2; bit < 30; ++bit) {
            const bool expected = std::find(c.bits.begin(), c.bits.end(), bit) != c.bits.end();
            EXPECT_EQ(read.GetDBF().Get(bit), expected) << bit;
        }
        EXPECT_EQ(read.GetBytes(), c.item);
    }
    // Reading an empty buffer leaves a presence field of no bits, not even the two flags.
    EXPECT_EQ(TavorinConfig(Bytes{}, 5).GetDBF().GetBitCount(), 0u);
}

TEST(TavorinConfig, LengthByteMismatchIsOnlyAWarning)
{
    test::LogCapture log(-1);
    // The length byte claims 5 but the item has 2 bytes. The real size governs the reading, and
    // writing puts the correct 0x02 in its place.
    const TavorinConfig read(Bytes{0x05, 0x92}, 5);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"size mismatch: qdpLength=5, packetSize=2"});
    EXPECT_EQ(read.GetBytes(), (Bytes{0x02, 0x92}));
}

// An item whose records are unsupported, empty or cut short, with the log lines and presence bits
// that reading it must give.
struct ReadCase {
    std::string name;
    Bytes item;
    std::vector<std::string> logged;  // among the lines up to level 1
    std::vector<unsigned> bits;
    bool reencodes;
};

TEST(TavorinConfig, ReadsRecordsWithinTheItem)
{
    // In the first item, bit 21 is kind 19, for which no bytes are skipped. Bit 22, dual axis,
    // therefore still finds its header 0x0002, a record of two header bytes and no descriptors. In
    // the last item the record at bit 3 needs 10 bytes and 3 are left.
    const std::vector<ReadCase> cases{
        {"unsupported kind consumes nothing",
         {0x07, 0x81, 0x01, 0x01, 0x18, 0x00, 0x02},
         {"Unsupported config type, bit=21", "packet length exceeded, bit=21 configLen=0"},
         {21, 22},
         true},
        {"generic header of length 0",
         {0x06, 0x81, 0x01, 0x08, 0x00, 0x00},
         {"Empty or oversized GenericSensorConfig (single axis), length=0, offset=3, packetSize=5"},
         {14},
         false},
        {"fixed record beyond the item",
         {0x05, 0x90, 0x07, 0x00, 0x00},
         {"packet length exceeded, bit=3 configLen=10"},
         {3},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log(1);
        const TavorinConfig read(c.item, 5);
        const auto lines = log.Texts();
        for (const auto& line : c.logged) {
            EXPECT_TRUE(contains(lines, line)) << line;
        }
        // The presence bits must be those of the item even when no record could be read for them.
        for (unsigned bit = 0; bit < read.GetDBF().GetBitCount(); ++bit) {
            EXPECT_EQ(read.GetDBF().Get(bit), std::find(c.bits.begin(), c.bits.end(), bit) != c.bits.end()) << bit;
        }
        // The two items with damaged records are compared in
        // UndecodableRecordIsWrittenBackUnchanged, which expects them back as they came.
        if (c.reencodes) {
            EXPECT_EQ(read.GetBytes(), c.item);
        }
    }
    const TavorinConfig dual(Bytes{0x07, 0x81, 0x01, 0x01, 0x18, 0x00, 0x02}, 5);
    // Had the unsupported kind before it consumed any byte, the dual-axis header would not be
    // found and this getter would throw.
    EXPECT_TRUE(dual.GetGenericSensorConfig(CONFIG_DUAL_AXIS).descriptors.empty());
    EXPECT_FALSE(TavorinConfig(Bytes{0x06, 0x81, 0x01, 0x08, 0x00, 0x00}, 5).HasConfigs());
    EXPECT_FALSE(TavorinConfig(Bytes{0x05, 0x90, 0x07, 0x00, 0x00}, 5).HasConfigs());
}

// A record that cannot be decoded keeps its bit and its bytes: the item is
// written back as it came and the records behind it stay in their places.
TEST(TavorinConfig, UndecodableRecordIsWrittenBackUnchanged)
{
    // The gyro is the last of three kinds, so there is a good record behind the one to be damaged;
    // it shows whether the reader still finds its place afterwards.
    TavorinConfig built;
    built.AddConfig(std::make_shared<GlobalSamplingConfig>());
    const auto singleAxes = singleAxisRecord({singleAxis(3, 1)});
    built.AddConfig(singleAxes);
    built.AddConfig(std::make_shared<GyroConfig>());
    const Bytes valid = built.GetBytes();
    Bytes singleAxesBytes;
    singleAxes->GetBytes(singleAxesBytes);
    Bytes item = valid;
    // Records are written in bit order, global sampling, single axis, gyro, so the start of the
    // single-axis record is found by counting back from the end. Its first byte holds the revision
    // in the upper four bits.
    const std::size_t singleAxisStart = valid.size() - GyroConfig::GetLength() - singleAxesBytes.size();
    // Record revision 1, which no reader takes.
    item[singleAxisStart] |= 0x10;

    const TavorinConfig read(item, 5);
    EXPECT_FALSE(read.HasConfig(CONFIG_SINGLE_AXIS));
    // The presence bit outlives the failed decoding. Without it the kept bytes would be written
    // back with nothing to announce them.
    EXPECT_TRUE(read.GetDBF().Get(CONFIG_SINGLE_AXIS + 2));
    EXPECT_TRUE(read.HasConfig(CONFIG_GLOBAL_SAMPLING));
    EXPECT_TRUE(read.HasConfig(CONFIG_GYRO));
    // The kept bytes have to survive each way out of the container: plain writing, a second
    // reading, a deep copy and the text form.
    EXPECT_EQ(read.GetBytes(), item);
    EXPECT_EQ(TavorinConfig(read.GetBytes(), 5).GetBytes(), item);
    EXPECT_EQ(read.GetDeepCopy().GetBytes(), item);
    EXPECT_EQ(TavorinConfig(read.ToString()).GetBytes(), item);

    // A record added later takes the kind's place.
    TavorinConfig mended = read.GetContainerCopy();
    mended.AddConfig(singleAxisRecord({singleAxis(3, 1)}));
    EXPECT_EQ(mended.GetBytes(), valid);

    // What lies beyond the item is kept to its end.
    for (const Bytes& cut : {Bytes{0x05, 0x90, 0x07, 0x00, 0x00}, Bytes{0x06, 0x81, 0x01, 0x08, 0x00, 0x00}}) {
        EXPECT_EQ(TavorinConfig(cut, 5).GetBytes(), cut);
    }
}

TEST(TavorinConfig, PresenceFieldCutShortGivesNoBits)
{
    // In the first and third item the last byte has its lowest bit set and so promises another
    // presence byte that is not there; the second item ends before the field begins.
    for (const Bytes& item : {Bytes{0x02, 0x81}, Bytes{0x01}, Bytes{0x03, 0x83, 0x01}}) {
        test::LogCapture log(0);
        const TavorinConfig read(item, 5);
        EXPECT_EQ(read.GetDBF().GetBitCount(), 0u);
        EXPECT_FALSE(read.HasConfigs());
        // The reported size leaves out the length byte, so the three items give 1, 0 and 2.
        EXPECT_TRUE(contains(log.Texts(), "configuration item without a complete presence field, packetSize=" +
                                              std::to_string(item.size() - 1)));
    }
}

TEST(TavorinConfig, RequestWithTwoGenericKindsHasNoArguments)
{
    // Sensor 1 is asked of the single-axis kind, yet with a second generic kind in the request the
    // reader finds no arguments. The request flag itself still arrives.
    TavorinConfig request;
    request.SetIsRequest(true);
    request.AddConfig(CONFIG_SINGLE_AXIS, 1, AXIS_CONFIGURATION);
    request.AddConfig(CONFIG_TRIPLE_AXIS, -1, AXIS_CONFIGURATION);
    test::LogCapture quiet(-2);
    const TavorinConfig read(request.GetBytes(), 5);
    EXPECT_TRUE(read.GetIsRequest());
    EXPECT_TRUE(read.GetRequestData().empty());
}

TEST(TavorinConfig, RecordsAndRequestArgumentsWriteTheRecordsOnly)
{
    TavorinConfig config;
    config.SetIsRequest(true);
    config.AddConfig(CONFIG_SINGLE_AXIS, 1, AXIS_CONFIGURATION);
    config.AddConfig(std::make_shared<GlobalSamplingConfig>());
    // The arguments stay readable in this container, but once it holds a record they are left out
    // of the bytes.
    EXPECT_EQ(config.GetRequestData(), (Bytes{0x40, 0x03, 0x01}));
    // One length byte, three presence bytes, because bit 14 of the single-axis kind lies in the
    // third, and the global record.
    EXPECT_EQ(config.GetBytes().size(), 1u + 3u + GlobalSamplingConfig::GetLength());

    const TavorinConfig copy = config.GetDeepCopy();
    // The deep copy carries over what the bytes carry, so the arguments are gone while the bytes
    // are equal and the record is a new object.
    EXPECT_TRUE(copy.GetRequestData().empty());
    EXPECT_NE(copy.GetConfig(CONFIG_GLOBAL_SAMPLING), config.GetConfig(CONFIG_GLOBAL_SAMPLING));
    EXPECT_EQ(copy.GetBytes(), config.GetBytes());
}

// An item, the bytes the container writes for it, and whether the radio record counts as held
// after reading.
struct RoundTripCase {
    std::string name;
    unsigned firstLen;
    Bytes item;
    // What the container writes.
    Bytes written;
    bool hasRadio;
    // Set: the level-0 line that says the records were kept as received.
    bool keptAsReceived;
};

// An item with a block of request arguments 4101 bytes long: more than the
// twelve bits the writer has for its length.
Bytes overlongArguments()
{
    // The header 0x10, 0x05 makes the length 0x1005, which is 4101; twelve bits end at 4095.
    Bytes item{0x00, 0x83, 0x01, 0x08, 0x10, 0x05, 0x40, 0x03, 0x01};
    // Pads the item to its full 1 + 3 + 4101 bytes, so that the block is refused for its length
    // and not for being cut short.
    item.resize(1 + 3 + 0x1005, 0x00);
    return item;
}

// Whatever the reader accepts, the container writes bytes that read again as
// the same container.
TEST(TavorinConfig, WrittenItemsReadBackAsTheSameContainer)
{
    // With seven bits in the first byte, 0xFA is the request flag, a clear default flag and kinds
    // 0 to 4, radio to triple axis; 0xF8 is the same without the request. The length byte 0x00 in
    // several items is wrong on purpose, which costs a warning and is corrected on writing.
    const std::vector<RoundTripCase> cases{
        // A request for the radio and four more kinds, one of them triple
        // axis, whose radio record has flag bits no radio record keeps:
        // written as read, it would give a request with an empty argument
        // block.
        {"request whose records would write as arguments", 7, {0x00, 0xFA, 0x28, 0x01, 0x00, 0x29, 0xFA, 0xFA},
         {0x08, 0xFA, 0x28, 0x01, 0x00, 0x29, 0xFA, 0xFA}, false, true},
        {"same record without the request bit is read", 7, {0x00, 0xF8, 0x28, 0x01, 0x00, 0x29, 0xFA, 0xFA},
         {0x08, 0xF8, 0x00, 0x01, 0x00, 0x29, 0xFA, 0xFA}, true, false},
        {"request with a radio record that writes as read", 7, {0x08, 0xFA, 0x02, 0x01, 0x00, 0x29, 0xFA, 0xFA},
         {0x08, 0xFA, 0x02, 0x01, 0x00, 0x29, 0xFA, 0xFA}, true, false},
        {"request with an empty argument block", 7, {0x00, 0xFA, 0x00, 0x01, 0x00, 0x29, 0xFA, 0xFA},
         {0x02, 0xFA}, false, false},
        {"request arguments", 5, {0x09, 0x83, 0x01, 0x08, 0x00, 0x05, 0x40, 0x03, 0x01},
         {0x09, 0x83, 0x01, 0x08, 0x00, 0x05, 0x40, 0x03, 0x01}, false, false},
        // A block of one byte whose header would end in the byte behind it:
        // only the block would be written back, so it is no argument block
        // but a single-axis record without descriptors.
        {"request argument header ending beyond its block", 5, {0x08, 0x83, 0x01, 0x08, 0x00, 0x03, 0x01, 0x01},
         {0x06, 0x83, 0x01, 0x08, 0x00, 0x02}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log(0);
        const TavorinConfig read(c.item, c.firstLen);
        EXPECT_EQ(read.HasConfig(CONFIG_RADIO), c.hasRadio);
        const Bytes written = read.GetBytes();
        EXPECT_EQ(written, c.written);
        // Written bytes may differ from the item received, but from here on nothing may change:
        // the second reading has to give the same bytes, arguments and readable text.
        const TavorinConfig again(written, c.firstLen);
        EXPECT_EQ(again.GetBytes(), written);
        EXPECT_EQ(again.GetRequestData(), read.GetRequestData());
        EXPECT_EQ(again.ToReadableString(true), read.ToReadableString(true));
        // Compares two truth values, so the line must appear in the cases that keep their records
        // undecoded and must be absent in the others.
        EXPECT_EQ(contains(log.Texts(), "configuration request whose records would be written back as request "
                                        "arguments; its records are kept undecoded, as received"),
                  c.keptAsReceived);
    }

    test::LogCapture quiet(-2);
    const Bytes overlong = overlongArguments();
    const TavorinConfig read(overlong, 5);
    EXPECT_TRUE(read.GetRequestData().empty()) << "not an argument block";
    const Bytes written = read.GetBytes();
    // The bytes need not equal the long item, but they have to be stable when read and written
    // once more.
    EXPECT_EQ(TavorinConfig(written, 5).GetBytes(), written);
}

// Copying a container copies a handle: a change through one is seen through the other, which holds
// for records and flags alike. GetDeepCopy is the way to a state that later changes do not reach.
TEST(TavorinConfig, CopiesShareOneStateAndDeepCopiesDoNot)
{
    TavorinConfig original;
    const TavorinConfig shared = original;  // NOLINT: the copy is the point
    const TavorinConfig deep = original.GetDeepCopy();
    original.AddConfig(std::make_shared<RadioConfig>());
    original.SetIsDefault(true);
    EXPECT_TRUE(shared.HasConfig(CONFIG_RADIO));
    EXPECT_TRUE(shared.GetIsDefault());
    EXPECT_FALSE(deep.HasConfigs());
    EXPECT_FALSE(deep.GetIsDefault());

    test::LogCapture log(0);
    // A null record is logged and otherwise ignored; the call does not throw.
    original.AddConfig(nullptr);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"nullptr configuration"});
}

TEST(TavorinConfig, AContainerCopyHoldsTheSameRecordsInAContainerOfItsOwn)
{
    TavorinConfig original;
    original.AddConfig(std::make_shared<RadioConfig>());
    original.SetIsDefault(true);
    TavorinConfig copy = original.GetContainerCopy();
    // The copy holds the very same record object, so editing a field of the record would show in
    // both containers. What is separate is the set of records and the flags, as the changes below
    // show.
    EXPECT_EQ(copy.GetConfig(CONFIG_RADIO).get(), original.GetConfig(CONFIG_RADIO).get());
    EXPECT_TRUE(copy.GetIsDefault());

    copy.AddConfig(std::make_shared<StatusConfig>());
    copy.SetIsDefault(false);
    EXPECT_FALSE(original.HasConfig(CONFIG_STATUS));
    EXPECT_TRUE(original.GetIsDefault());
}

// Adding a generic record merges it with the one held. A held descriptor gives way to a new one
// with the same sensor and instance mask; the others are carried over behind the new ones.
TEST(TavorinConfig, GenericRecordKeepsHeldDescriptorsItDoesNotReplace)
{
    const auto held3 = singleAxis(3, 1);
    const auto held5 = singleAxis(5, 1);
    TavorinConfig config;
    config.AddConfig(singleAxisRecord({held3, held5}));

    const auto new3 = singleAxis(3, 1);
    const auto added = singleAxisRecord({new3});
    config.AddConfig(added);
    const auto& descriptors = config.GetGenericSensorConfig(CONFIG_SINGLE_AXIS).descriptors;
    ASSERT_EQ(descriptors.size(), 2u);
    // The new descriptor for sensor 3 comes first and the untouched one for sensor 5 follows.
    // Comparing pointers shows that the descriptors are taken over, not copied.
    EXPECT_EQ(descriptors[0], new3);
    EXPECT_EQ(descriptors[1], held5);
    // The caller's record is the one that ends up held, so it now has two descriptors although it
    // was built with one. Do not reuse a record after adding it as if it were unchanged.
    EXPECT_EQ(added->descriptors.size(), 2u);  // changed in place

    // Another instance of sensor 3 is no replacement.
    config.AddConfig(singleAxisRecord({singleAxis(3, 2)}));
    // The newest descriptor is listed first: mask 2 gives instance 2, then mask 1 gives instance
    // 1.
    EXPECT_EQ(config.GetInstances(CONFIG_SINGLE_AXIS, 3, AXIS_CONFIGURATION), (std::vector<unsigned>{2, 1}));

    // Capabilities alone are replaced whole.
    TavorinConfig capabilities;
    capabilities.AddConfig(singleAxisRecord({std::make_shared<SingleAxisCapability>(2, 1, 0)}));
    const auto fresh = singleAxisRecord({singleAxis(4, 1)});
    capabilities.AddConfig(fresh);
    // The capability of sensor 2 is not carried over, although nothing in the new record replaces
    // sensor 2.
    EXPECT_EQ(capabilities.GetGenericSensorConfig(CONFIG_SINGLE_AXIS).descriptors.size(), 1u);
}

// Merging adds what the other container holds and leaves the rest alone, including this
// container's own request flag and requested kinds. It also renews the note of which sensors came
// with the last record of a kind.
TEST(TavorinConfig, MergeTakesNewRecordsAndTheLastReceived)
{
    TavorinConfig other;
    other.AddConfig(std::make_shared<GlobalSamplingConfig>());
    other.AddConfig(singleAxisRecord({singleAxis(3, 1)}));
    const TavorinConfig received(other.GetBytes(), 5);

    TavorinConfig config;
    config.SetIsRequest(true);
    config.AddConfig(CONFIG_RADIO, -1, AXIS_CONFIGURATION);
    config.AddConfig(singleAxisRecord({singleAxis(5, 1)}));
    EXPECT_TRUE(config.IsLastReceived(CONFIG_SINGLE_AXIS, 5));
    config.Merge(received);

    EXPECT_TRUE(config.GetIsRequest());
    EXPECT_TRUE(config.GetDBF().Get(CONFIG_RADIO + 2));
    // Different objects: the merged record is a copy, so changing it later does not reach the
    // container it came from.
    EXPECT_NE(config.GetConfig(CONFIG_GLOBAL_SAMPLING), received.GetConfig(CONFIG_GLOBAL_SAMPLING));
    EXPECT_TRUE(config.HasConfig(CONFIG_SINGLE_AXIS, 3));
    EXPECT_TRUE(config.HasConfig(CONFIG_SINGLE_AXIS, 5));
    EXPECT_TRUE(config.IsLastReceived(CONFIG_SINGLE_AXIS, 3));
    // Sensor 5 is still held but did not come with the last record, which is what makes the answer
    // false.
    EXPECT_FALSE(config.IsLastReceived(CONFIG_SINGLE_AXIS, 5));
    // No triple-axis record has been added here at all, and for such a kind the answer is true.
    EXPECT_TRUE(config.IsLastReceived(CONFIG_TRIPLE_AXIS, 9));
}

// A record with a value outside its text bounds is kept as the node sent
// it (the node is timed by it), and each such kind is warned about once.
TEST(TavorinConfig, MergeKeepsValuesOutsideTheTextBoundsAndWarnsOnce)
{
    TavorinConfig held;
    held.AddConfig(std::make_shared<RadioConfig>());

    TavorinConfig sent;
    auto radio = std::make_shared<RadioConfig>();
    radio->nSlots = 0;
    sent.AddConfig(radio);
    auto sampling = std::make_shared<GlobalSamplingConfig>();
    // With nSlots 0 this makes two records outside their bounds; the status record below, with an
    // interval of 7, stays inside and must not be warned about.
    sampling->frameSize = 0;
    sent.AddConfig(sampling);
    auto status = std::make_shared<StatusConfig>();
    status->interval = 7;
    sent.AddConfig(status);
    const TavorinConfig received(sent.GetBytes(), 5);

    test::LogCapture log(-1);
    held.Merge(received);
    // The same content is merged three times, the last time from a container decoded anew, so
    // remembering the object or the container would not be enough to keep the warnings from
    // repeating.
    held.Merge(received);
    held.Merge(TavorinConfig(sent.GetBytes(), 5));
    EXPECT_EQ(held.GetRadioConfig().nSlots, 0u);
    ASSERT_TRUE(held.HasConfig(CONFIG_GLOBAL_SAMPLING));
    EXPECT_EQ(held.GetGlobalSamplingConfig().frameSize, 0u);
    EXPECT_EQ(held.GetStatusConfig().interval, 7u);
    std::vector<std::string> warned;
    for (const auto& line : log.Texts()) {
        // Other log lines are passed over, and of a matching one the text up to the first blank is
        // kept, which is the name of the record.
        if (line.find("outside its text bounds") != std::string::npos) {
            warned.push_back(line.substr(0, line.find(' ')));
        }
    }
    EXPECT_EQ(warned, (std::vector<std::string>{"RadioConfig", "GlobalSamplingConfig"}));

    radio->nSlots = 20;
    // The container sent holds radio by pointer, so the new slot count is in the bytes written
    // here. A valid value then replaces the odd one, and the merge below shows that an odd one can
    // replace it again.
    held.Merge(TavorinConfig(sent.GetBytes(), 5));
    EXPECT_EQ(held.GetRadioConfig().nSlots, 20u);
    radio->nSlots = 0;
    held.Merge(sent);
    EXPECT_EQ(held.GetRadioConfig().nSlots, 0u);
}

// A getter call and the exception text it must give; "(no error)" marks a call that has to
// succeed.
struct GetterCase {
    std::string name;
    std::function<void(const TavorinConfig&)> get;
    std::string error;
};

TEST(TavorinConfig, GettersNameWhatIsMissing)
{
    // On an empty container the message names the class that was asked for. The case of a fixed
    // kind differs: CONFIG_STATUS is no generic kind, so it is refused as such before anything is
    // looked up.
    const std::vector<GetterCase> cases{
        {"radio", [](const TavorinConfig& c) { c.GetRadioConfig(); }, "RadioConfig not found"},
        {"global", [](const TavorinConfig& c) { c.GetGlobalSamplingConfig(); }, "GlobalSamplingConfig not found"},
        {"accel", [](const TavorinConfig& c) { c.GetAccelConfig(); }, "AccelConfig not found"},
        {"compass", [](const TavorinConfig& c) { c.GetCompassConfig(); }, "CompassConfig not found"},
        {"status", [](const TavorinConfig& c) { c.GetStatusConfig(); }, "StatusConfig not found"},
        {"heartbeat", [](const TavorinConfig& c) { c.GetHeartBeatConfig(); }, "HeartBeatConfig not found"},
        {"temperature", [](const TavorinConfig& c) { c.GetTemperatureConfig(); }, "TemperatureConfig not found"},
        {"correlation", [](const TavorinConfig& c) { c.GetCorrelationConfig(); }, "CorrelationConfig not found"},
        {"logging", [](const TavorinConfig& c) { c.GetLoggingConfig(); }, "LoggingConfig not found"},
        {"ima", [](const TavorinConfig& c) { c.GetIMAConfig(); }, "IMAConfig not found"},
        {"rtc", [](const TavorinConfig& c) { c.GetRTCConfig(); }, "RTCConfig not found"},
        {"gyro", [](const TavorinConfig& c) { c.GetGyroConfig(); }, "GyroConfig not found"},
        {"adc", [](const TavorinConfig& c) { c.GetADCConfig(); }, "ADCConfig not found"},
        {"detection", [](const TavorinConfig& c) { c.GetDetectionConfig(); }, "DetectionConfig not found"},
        {"adc2", [](const TavorinConfig& c) { c.GetADC2Config(); }, "ADC2Config not found"},
        {"accel ext", [](const TavorinConfig& c) { c.GetAccelConfigExt(); }, "AccelConfigExt not found"},
        {"rask", [](const TavorinConfig& c) { c.GetRaskBoardConfig(); }, "RaskBoardConfig not found"},
        {"generic", [](const TavorinConfig& c) { c.GetGenericSensorConfig(CONFIG_TRIPLE_AXIS); },
         "GenericSensorConfig not found"},
        {"generic of a fixed kind", [](const TavorinConfig& c) { c.GetGenericSensorConfig(CONFIG_STATUS); },
         "Unknown GenericSensorConfig type"},
        {"dual", [](const TavorinConfig& c) { c.GetDualAxisConfig(1); }, "DualAxisConfig not found"},
        {"triple", [](const TavorinConfig& c) { c.GetTripleAxisConfig(1); }, "TripleAxisConfig not found"},
        {"quad", [](const TavorinConfig& c) { c.GetQuadAxisConfig(1); }, "QuadAxisConfig not found"},
        {"other", [](const TavorinConfig& c) { c.GetOtherAxisConfig(1); }, "OtherAxisConfig not found"},
        {"other capability", [](const TavorinConfig& c) { c.GetOtherAxisCapability(1); },
         "OtherAxisCapability not found"},
        {"single", [](const TavorinConfig& c) { c.GetSingleAxisConfig(3, -1); }, "SingleAxisConfig not found"},
    };
    const TavorinConfig empty;
    for (const auto& c : cases) {
        EXPECT_EQ(tavorinConfigErrorOf([&] { c.get(empty); }), c.error) << c.name;
    }

    TavorinConfig sensor3;
    sensor3.AddConfig(singleAxisRecord({singleAxis(3, 1)}));
    // The text tells which step failed: sensorIDtype when no descriptor of that class has the
    // sensor, instancetype when the sensor is there but not the instance. An instance of -1
    // accepts any, while 0 matches none as counting starts at 1. Sensor 259 must not wrap to 3.
    const std::vector<GetterCase> descriptorCases{
        {"by instance", [](const TavorinConfig& c) { c.GetSingleAxisConfig(3, 2); },
         "SingleAxisConfig instancetype not found"},
        {"instance 0", [](const TavorinConfig& c) { c.GetSingleAxisConfig(3, 0); },
         "SingleAxisConfig instancetype not found"},
        {"unknown sensor", [](const TavorinConfig& c) { c.GetSingleAxisConfig(4, -1); },
         "SingleAxisConfig sensorIDtype not found"},
        {"unknown sensor by instance", [](const TavorinConfig& c) { c.GetSingleAxisConfig(4, 1); },
         "SingleAxisConfig sensorIDtype not found"},
        {"capability", [](const TavorinConfig& c) { c.GetSingleAxisCapability(3, -1); },
         "SingleAxisCapability sensorIDtype not found"},
        {"sensor above 255", [](const TavorinConfig& c) { c.GetSingleAxisConfig(259, -1); },
         "SingleAxisConfig sensorIDtype not found"},
        {"found", [](const TavorinConfig& c) { c.GetSingleAxisConfig(3, 1); }, "(no error)"},
    };
    for (const auto& c : descriptorCases) {
        EXPECT_EQ(tavorinConfigErrorOf([&] { c.get(sensor3); }), c.error) << c.name;
    }

    // A record or descriptor of another class is a bad cast.
    TavorinConfig odd;
    // The generic record is filed under the radio kind, so the lookup succeeds and it is the cast
    // to RadioConfig that fails.
    odd.AddConfig(std::make_shared<GenericSensorConfig>(CONFIG_RADIO));
    EXPECT_THROW(odd.GetRadioConfig(), std::bad_cast);
    sensor3.AddConfig(singleAxisRecord({std::make_shared<TripleAxisConfig>(7, 1, 0)}));
    EXPECT_THROW(sensor3.GetSingleAxisConfig(7, -1), std::bad_cast);
}

TEST(TavorinConfig, PresenceTestsAndInstances)
{
    TavorinConfig config;
    config.AddConfig(std::make_shared<StatusConfig>());
    // The masks stand for instance 3, instances 1 and 2, and instance 8.
    config.AddConfig(singleAxisRecord({singleAxis(3, 0x04), singleAxis(3, 0x03), singleAxis(6, 0x80)}));
    // For a fixed kind the sensor and descriptor type are ignored, so even sensor 77 gives true.
    EXPECT_TRUE(config.HasConfig(CONFIG_STATUS, 77, AXIS_CAPABILITY));
    EXPECT_FALSE(config.HasConfig(CONFIG_RADIO, -1, AXIS_CONFIGURATION));
    EXPECT_TRUE(config.HasConfig(CONFIG_SINGLE_AXIS, -1, AXIS_CONFIGURATION));
    EXPECT_FALSE(config.HasConfig(CONFIG_SINGLE_AXIS, -1, AXIS_CAPABILITY));
    // Just -1 means any sensor; another negative number matches nothing, and 259 below must not be
    // taken for 259 - 256 = 3.
    EXPECT_FALSE(config.HasConfig(CONFIG_SINGLE_AXIS, -2, AXIS_CONFIGURATION));
    EXPECT_FALSE(config.HasConfig(CONFIG_SINGLE_AXIS, 259, AXIS_CONFIGURATION));
    EXPECT_TRUE(config.HasConfig(CONFIG_SINGLE_AXIS, 6, AXIS_CONFIGURATION));
    // Instances follow the order of the descriptors, and within one mask they go from the lowest
    // bit up: 0x04 gives 3, then 0x03 gives 1 and 2.
    EXPECT_EQ(config.GetInstances(CONFIG_SINGLE_AXIS, 3, AXIS_CONFIGURATION), (std::vector<unsigned>{3, 1, 2}));
    EXPECT_EQ(config.GetInstances(CONFIG_SINGLE_AXIS, 6, AXIS_CONFIGURATION), (std::vector<unsigned>{8}));
    EXPECT_TRUE(config.GetInstances(CONFIG_STATUS, 3, AXIS_CONFIGURATION).empty());
    // Instance 2 lies in mask 0x03, the second descriptor. Comparing addresses shows that the
    // getter returns the held object and not a copy.
    EXPECT_EQ(&config.GetSingleAxisConfig(3, 2), config.GetGenericSensorConfig(CONFIG_SINGLE_AXIS).descriptors[1].get());
    // A sensor that is not held at all also counts as last received.
    EXPECT_TRUE(config.IsLastReceived(CONFIG_SINGLE_AXIS, 200));
}

// Descriptors to hold and the sensor number that must be chosen from them; 0xFFFFFFFF stands for
// none.
struct SensorCase {
    std::string name;
    std::vector<std::shared_ptr<AxisConfig>> descriptors;
    unsigned preferred;
};

// Temperature sensors in order of preference: 6, 7, 4, 5, 1.
TEST(TavorinConfig, SensorOfAQuantityPrefersSamplingAndTransmitting)
{
    const auto sensor = [](std::uint8_t id, bool sampling, bool transmit) {
        auto descriptor = singleAxis(id, 1);
        descriptor->enableSampling = sampling;
        descriptor->enableTransmit = transmit;
        return descriptor;
    };
    // The first case picks sensor 1, last in preference, because it alone both samples and
    // transmits. In the third, sensor 5 transmits without sampling, which earns it nothing, so 7
    // wins by preference although 5 comes first in the record. Sensor 2 is no temperature sensor
    // and is passed over.
    const std::vector<SensorCase> cases{
        {"transmitting one wins", {sensor(7, false, false), sensor(4, true, false), sensor(1, true, true)}, 1},
        {"then a sampling one", {sensor(7, false, false), sensor(4, true, false)}, 4},
        {"then the first held", {sensor(5, false, true), sensor(7, false, false)}, 7},
        {"none of the candidates", {sensor(2, true, true)}, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        TavorinConfig config;
        config.AddConfig(singleAxisRecord(c.descriptors));
        EXPECT_EQ(config.GetSensorID(VALUE_TEMPERATURE), c.preferred) << c.name;
    }
    TavorinConfig config;
    config.AddConfig(singleAxisRecord(cases[0].descriptors));
    // The list gives the held candidates in order of preference, whether they sample or not, so 7
    // leads here although GetSensorID chooses 1.
    EXPECT_EQ(config.GetSensorIDs(VALUE_TEMPERATURE), (std::vector<unsigned>{7, 4, 1}));
    EXPECT_EQ(config.GetSensorID(VALUE_IMA), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tavorin
