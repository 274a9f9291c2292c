// Opening a firmware update file for an update: its checks and messages, and
// the transfer data of every target (chunks, prefix, loader payload, file to
// upload, boot time); the image checksum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/FirmwareUpdateFile.h"
#include "dll/FirmwareSettings.h"
#include "io/RRPHandler.h"
#include "support/FirmwareFiles.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::HexBytes;
using test::Join;
using test::U32;

// A handler whose file holds the given bytes.
class FileFixture {
public:
    // With write set to false the path is set but no file is created, which gives the case of a
    // missing file. The directory belongs to the fixture, so the file is still there when Open
    // reads it later.
    explicit FileFixture(const Bytes& bytes, bool write = true)
    {
        FirmwareSettings settings;
        settings.firmwareFile = (dir_.Path() / "update.fwu").wstring();
        if (write) {
            test::WriteBytes(settings.firmwareFile, bytes);
        }
        handler = std::make_unique<RRPHandler>(L"port", 1, settings);
    }

    // Fills file and returns the message for the user, which is empty on success.
    std::wstring Open() { return handler->OpenFWUFile(file); }

    std::unique_ptr<RRPHandler> handler;
    FirmwareUpdateFile file;

private:
    test::TempDir dir_;
};

// The number has a high byte, 0xAB, that must not reach the transfer data: the prefixes expected
// below end in 123456.
std::shared_ptr<TargetComponent> Target(std::uint32_t bootTime, std::shared_ptr<HexFile> image)
{
    auto target = std::make_shared<TargetComponent>();
    target->bootTime = bootTime;
    target->pcaNumber = 0xAB123456;
    target->imageFile = std::move(image);
    return target;
}

// Builds a file with any pair of versions. Only the version field is changed afterwards; the body
// keeps the newest layout. A case whose body must really be read in an old layout therefore spells
// out its bytes, as the last one of OpenFile does.
Bytes FwuWith(std::uint32_t fileVersion, std::uint32_t layoutVersion,
              std::vector<std::shared_ptr<TargetComponent>> targets)
{
    FirmwareUpdateFile file;
    file.fileVersion = fileVersion;
    file.firmwareID = 2;
    file.targets = std::move(targets);
    Bytes bytes = test::FwuBytes(file);
    // The writer emits the newest layout; put the layout field back.
    const Bytes layout = U32(layoutVersion);
    std::copy(layout.begin(), layout.end(), bytes.begin() + 13);
    return bytes;
}

// The smallest image that still counts as something to transfer: one data segment of one byte,
// which gives one chunk.
std::shared_ptr<HexFile> SomeImage()
{
    return test::Image({{0x08000000, HexBytes("01")}});
}

struct OpenCase {
    const char* name;
    Bytes bytes;
    bool exists;
    std::wstring message;
};

// GoogleTest finds this by its argument type and prints the name in place of the raw bytes of the
// case.
void PrintTo(const OpenCase& c, std::ostream* out)
{
    *out << c.name;
}

// Fixture of the parameterized cases. The plain tests of the same name below do not use it.
class OpenFile : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenFile, ChecksFileAndVersions)
{
    FileFixture fixture(GetParam().bytes, GetParam().exists);
    EXPECT_EQ(fixture.Open(), GetParam().message);
}

// Versions 0x10300 to 0x10800 are accepted, so 0x102FF and 0x10801 are the nearest ones outside. A
// file is refused when both its versions lie past the same limit; a layout alone outside the range
// is let through. A layout of 0 stands for the file version, so there a single number decides. One
// target without anything to transfer is enough to refuse the whole file.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFile,
    ::testing::Values(
        OpenCase{"missing file", {}, false, L"Cannot open fwu file."},
        OpenCase{"empty file", {}, true, L"Invalid fwu file."},
        OpenCase{"only the magic", test::WithMagic({}), true, L"Invalid fwu file."},
        OpenCase{"another magic",
                 [] {
                     Bytes bytes = test::WithMagic(test::ExampleFwuBody());
                     // Changes a single byte of a file that otherwise opens, so the refusal can
                     // come from nothing but the magic.
                     bytes[0] = 'X';
                     return bytes;
                 }(),
                 true, L"Invalid fwu file."},
        OpenCase{"a magic too short", Bytes{'Z', 'o', 'l'}, true, L"Invalid fwu file."},
        OpenCase{"the example", test::WithMagic(test::ExampleFwuBody()), true, L""},
        OpenCase{"no targets", test::WithMagic(test::FwuHeader(0x10800, 0x10800, 0)), true,
                 L"No targets in fwu file."},
        OpenCase{"nothing to transfer", FwuWith(0x10800, 0x10800, {Target(1, SomeImage()), Target(1, nullptr)}),
                 true, L"Invalid targets in fwu file."},
        OpenCase{"layout 0 takes the file version: too new", FwuWith(0x10801, 0, {Target(1, SomeImage())}), true,
                 L"Incompatible fwu file (too new)."},
        OpenCase{"layout 0 takes the file version: too old", FwuWith(0x102FF, 0, {Target(1, SomeImage())}), true,
                 L"Incompatible fwu file (too old)."},
        OpenCase{"both too new", FwuWith(0x10801, 0x10801, {Target(1, SomeImage())}), true,
                 L"Incompatible fwu file (too new)."},
        OpenCase{"only the layout too new", FwuWith(0x10800, 0x10801, {Target(1, SomeImage())}), true, L""},
        OpenCase{"both too old", FwuWith(0x102FF, 0x102FF, {Target(1, SomeImage())}), true,
                 L"Incompatible fwu file (too old)."},
        OpenCase{"only the layout too old",
                 test::WithMagic(Join({test::FwuHeader(0x10300, 0x102FF, 1), U32(0x10000), U32(1), U32(0), U32(1),
                                       U32(0), U32(0), U32(0), U32(1), {0}, U32(0x100), U32(1), {0xAA}})),
                 true, L""}));

// The first target has nothing to transfer and fails the file. The second must be prepared all the
// same, which its one chunk shows.
TEST(OpenFile, EveryTargetIsVisitedAfterAFailure)
{
    FileFixture fixture(FwuWith(0x10800, 0x10800, {Target(1, nullptr), Target(3, SomeImage())}));
    EXPECT_EQ(fixture.Open(), L"Invalid targets in fwu file.");
    ASSERT_EQ(fixture.handler->GetTargets().size(), 2u);
    EXPECT_EQ(fixture.handler->GetTargets().at(1).chunks.size(), 1u);
}

// Up to and including 0x10500 the boot time is halved, and the odd value shows the rounding: 7
// becomes 3. From 0x10501 on it stays at 7.
TEST(OpenFile, BootTimesHalveUpToFileVersion150)
{
    const struct {
        std::uint32_t fileVersion;
        std::uint32_t bootTime;
    } cases[] = {{0x10500, 3}, {0x10501, 7}, {0x10300, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileVersion);
        FileFixture fixture(FwuWith(c.fileVersion, 0x10800, {Target(7, SomeImage())}));
        ASSERT_EQ(fixture.Open(), L"");
        EXPECT_EQ(fixture.handler->GetTargets().at(0).bootTime, c.bootTime);
    }
}

TEST(OpenFile, TheExampleFileIsPrepared)
{
    FileFixture fixture(test::WithMagic(test::ExampleFwuBody()));
    ASSERT_EQ(fixture.Open(), L"");
    ASSERT_EQ(fixture.handler->GetTargets().size(), 1u);
    const TargetData& data = fixture.handler->GetTargets().at(0);
    // The record starts with its own length: 0x0C is 12, the 8 bytes of length and address plus 4
    // bytes of data.
    EXPECT_EQ(data.chunks, std::vector<Bytes>{HexBytes("0000000C 08000000 DEADBEEF")});
    // The prefix is one byte of firmware id, here 2, followed by the low three bytes of the
    // target's number.
    EXPECT_EQ(data.prefix, HexBytes("02123456"));
    EXPECT_EQ(data.bootTime, 2u);
    EXPECT_EQ(data.info.name, L"main");
    EXPECT_EQ(data.info.pcaNumber, 0x123456u);
    EXPECT_EQ(data.info.version, 0x000B03u);
    EXPECT_EQ(data.info.target, 0);
    EXPECT_TRUE(data.loaderPayload.empty());
    EXPECT_TRUE(data.uploadName.empty());
    // This and the next check cover the progress of the transfer, which must start from the
    // beginning.
    EXPECT_FALSE(data.prefixPending);
    EXPECT_EQ(data.nextChunk, 0u);
}

// An image and the chunk sizes it must be cut into. No sizes means that there is nothing to
// transfer and the preparation must fail.
struct ChunkCase {
    const char* name;
    std::shared_ptr<HexFile> image;
    std::vector<std::size_t> sizes;
};

void PrintTo(const ChunkCase& c, std::ostream* out)
{
    *out << c.name;
}

class Chunks : public ::testing::TestWithParam<ChunkCase> {};

// Compares the cut in two ways: the sizes of the chunks, and their bytes joined together, which
// must equal the records built here from the segments. A lost, repeated or reordered byte thus
// shows up even when the sizes are right.
TEST_P(Chunks, CutEveryDataSegment)
{
    FirmwareUpdateFile file;
    file.fileVersion = 0x10800;
    // Larger than a byte on purpose: the prefix takes the low byte, 0xFF, and drops the rest.
    file.firmwareID = 0x1FF;
    file.targets = {Target(5, GetParam().image)};
    RRPHandler handler(L"port", 1, FirmwareSettings());
    EXPECT_EQ(handler.ParseTargetComponent(0, file), !GetParam().sizes.empty());
    const TargetData& data = handler.GetTargets().at(0);
    std::vector<std::size_t> sizes;
    Bytes joined;
    for (const auto& chunk : data.chunks) {
        sizes.push_back(chunk.size());
        joined.insert(joined.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(sizes, GetParam().sizes);
    // The records hold every segment's length, address and bytes in order.
    Bytes records;
    for (const auto& segment : GetParam().image->segments) {
        // Other record types add nothing to the transfer, so they are left out of the expected
        // bytes too.
        if (segment->type == HexData) {
            records = Join({records, U32(static_cast<std::uint32_t>(segment->data.size() + 8)),
                            U32(segment->address), segment->data});
        }
    }
    EXPECT_EQ(joined, records);
    if (!sizes.empty()) {
        EXPECT_EQ(data.prefix, HexBytes("FF123456"));
        EXPECT_EQ(data.bootTime, 5u);
    }
}

// Each data segment gets 8 bytes in front. The first chunk of a segment holds at most 1796 bytes,
// so 1788 data bytes just fit; later chunks hold up to 1800. Thus 3589 + 8 = 3597 bytes become
// 1796, 1800 and 1. A new segment starts a new chunk, even after one of 10 bytes, and an empty
// segment still sends its 8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Chunks,
    ::testing::Values(ChunkCase{"1788 bytes", test::Image({{0x100, Bytes(1788, 1)}}), {1796}},
                      ChunkCase{"1789 bytes", test::Image({{0x100, Bytes(1789, 2)}}), {1796, 1}},
                      ChunkCase{"3588 bytes", test::Image({{0x100, Bytes(3588, 3)}}), {1796, 1800}},
                      ChunkCase{"3589 bytes", test::Image({{0x100, Bytes(3589, 3)}}), {1796, 1800, 1}},
                      ChunkCase{"empty segment", test::Image({{0x100, Bytes()}}), {8}},
                      ChunkCase{"two segments", test::Image({{0x100, Bytes(2, 4)}, {0x800, Bytes(1789, 5)}}),
                                {10, 1796, 1}},
                      ChunkCase{"other record types", test::Image({{0x100, Bytes(4, 6)}}, HexStartLinearAddress),
                                {}}));

// The payload is the content of the start address record followed by the first data segment; the
// second segment, CC, is left out. The record is added last here, so its place in the file does
// not matter.
TEST(PrepareTarget, LoaderPayloadIsTheStartAddressThenTheFirstData)
{
    FirmwareUpdateFile file;
    auto target = Target(1, SomeImage());
    target->loaderFile = test::Image({{0x20000000, HexBytes("AABB")}, {0x20000010, HexBytes("CC")}});
    target->loaderFile->AddSegment(0, HexStartLinearAddress, HexBytes("08000123"));
    file.targets = {target};
    RRPHandler handler(L"port", 1, FirmwareSettings());
    EXPECT_TRUE(handler.ParseTargetComponent(0, file));
    EXPECT_EQ(handler.GetTargets().at(0).loaderPayload, HexBytes("08000123 AABB"));

    // The file shares this target, so changing it changes what the next handler reads. Without a
    // start address there is no payload, and with the image gone as well nothing is left to
    // transfer.
    target->loaderFile = test::Image({{0x20000000, HexBytes("AABB")}});
    target->imageFile.reset();
    RRPHandler withoutStart(L"port", 1, FirmwareSettings());
    EXPECT_FALSE(withoutStart.ParseTargetComponent(0, file));
    EXPECT_TRUE(withoutStart.GetTargets().at(0).loaderPayload.empty());
}

// The binary file is used when there is no image or the image has no segments. An image with data
// takes precedence, and a binary file without a name is not uploaded, which leaves the target with
// nothing to transfer.
TEST(PrepareTarget, ABinaryFileIsUploadedOnlyWithoutAnImage)
{
    auto binary = std::make_shared<BinaryFile>();
    binary->name = "cfg.bin";
    binary->data = HexBytes("0102");
    const struct {
        const char* name;
        std::shared_ptr<HexFile> image;
        std::string binaryName;
        std::wstring uploadName;
        std::size_t chunks;
    } cases[] = {
        {"no image", nullptr, "cfg.bin", L"cfg.bin", 0},
        {"empty image", std::make_shared<HexFile>(), "cfg.bin", L"cfg.bin", 0},
        {"image wins", SomeImage(), "cfg.bin", L"", 1},
        {"binary file without a name", nullptr, "", L"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one binary file, so its name is set anew before each handler reads it.
        binary->name = c.binaryName;
        FirmwareUpdateFile file;
        // The second target is there for the check of the name at the end, which needs a file with
        // more than one.
        file.targets = {Target(1, c.image), Target(1, c.image)};
        file.targets[0]->binaryFile = binary;
        file.targets[0]->name = "";
        RRPHandler handler(L"port", 1, FirmwareSettings());
        // Preparing succeeds when there is either a file to upload or at least one chunk, so the
        // expected result follows from the other two columns.
        EXPECT_EQ(handler.ParseTargetComponent(0, file), !c.uploadName.empty() || c.chunks > 0);
        const TargetData& data = handler.GetTargets().at(0);
        EXPECT_EQ(data.uploadName, c.uploadName);
        EXPECT_EQ(data.uploadData, c.uploadName.empty() ? Bytes() : binary->data);
        EXPECT_EQ(data.chunks.size(), c.chunks);
        // Only a lone target gets the name "main".
        EXPECT_EQ(data.info.name, L"");
    }
}

// A null entry at index 0 and an index past the end of the list must both be reported as a
// failure, without an exception.
TEST(PrepareTarget, AMissingTargetFails)
{
    FirmwareUpdateFile file;
    file.targets = {nullptr};
    RRPHandler handler(L"port", 1, FirmwareSettings());
    EXPECT_FALSE(handler.ParseTargetComponent(0, file));
    EXPECT_FALSE(handler.ParseTargetComponent(1, file));
}

// The checksum starts at 0 and is carried from one call to the next, one byte at a time. An empty
// text makes no call, so the starting value remains.
TEST(ImageChecksum, TakesEachByteIntoTheLowBits)
{
    const struct {
        std::string text;
        std::uint16_t crc;
    } cases[] = {{"abc", 0x17FF}, {"123456789", 0xA915}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint16_t crc = 0;
        for (const char byte : c.text) {
            // A plain char may be signed, so it is converted first to keep the checksum the same
            // on each platform.
            crc = RRPHandler::crc16_update(crc, static_cast<std::uint8_t>(byte));
        }
        EXPECT_EQ(crc, c.crc);
    }
}

}  // namespace
}  // namespace tavorin
