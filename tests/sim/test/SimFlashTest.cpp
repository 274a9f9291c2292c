/*
 * Drives a simulated device's flash store through framed requests and checks what comes back:
 * listings, block downloads, appending uploads, formats and status. Requests go in as frames for
 * node 5, the answers are parsed into typed commands, and after an upload the store itself is read
 * to confirm which bytes arrived. Faults are set on the store or the device before the request
 * they should disturb. Tests of delayed answers move time by adding to now and then call Tick,
 * which sends what has fallen due.
 */
#include <gtest/gtest.h>

#include "data/Strings.h"
#include "data/command/FlashCommands.h"
#include "sim/test/SimTestSupport.h"

namespace tavorin::sim::test {
namespace {

// The i / 251 term keeps the pattern from repeating every 256 bytes. With seed 7, byte 0 is 0,
// while byte 256 is 256 * 7 + 1 = 1793, which is 1 after the cast. A block taken from an offset
// wrong by 256 therefore doesn't compare equal.
std::vector<std::uint8_t> Counting(std::size_t size, unsigned seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * seed + i / 251);
    }
    return bytes;
}

// Puts node 5 with three files on a fresh device for each test. The helpers build on one another:
// Ask sends and parses, Result reduces a single answer to its flag, and Open and Create are Result
// with a file name.
class SimFlashTest : public SimDeviceFixture {
protected:
    void SetUp() override
    {
        // The device must exist before a node can be added to it.
        Make();
        auto node = Spec(5);
        // Two entries an answer make the three files need two answers, 2 + 1, so the listing test
        // sees a chunk index other than 0.
        node.listEntries = 2;
        // All of A.LOG's times lie below 150 and all of the other files' above it, which is what
        // lets the listing test cut between them. The sizes are chosen alike: 10000 bytes take
        // several read blocks, 300 take one.
        node.files = {{"A.LOG", Counting(10000, 7), 100, 110, 120},
                      {"B.LOG", Counting(300, 3), 200, 210, 220},
                      {"C.CFG", Counting(1, 5), 300, 310, 320}};
        // Copied before the node is moved into the device on the next line; afterwards node.files
        // can't be relied on.
        files = node.files;
        device->AddNode(std::move(node));
    }

    // The answers to one request, parsed.
    std::vector<std::shared_ptr<TavorinCommand>> Ask(const std::shared_ptr<TavorinCommand>& request)
    {
        std::vector<std::shared_ptr<TavorinCommand>> answers;
        // Each payload is one answer, so the vector's length is the number of answers and a silent
        // device gives an empty one. The checks inside are EXPECT, not ASSERT, because a fatal
        // assertion can't be used in a function that returns a value.
        for (const auto& payload : Exchange(CommandFrame(5, request))) {
            const TavorinCommands response(Items(payload));
            EXPECT_TRUE(response.GetIsResponse());
            EXPECT_EQ(2u, response.GetGroup());
            EXPECT_EQ(request->GetType(), response.GetType());
            answers.push_back(response.GetCommand());
        }
        return answers;
    }

    // Tells a refusal from silence: a refusal returns false and nothing else, while no answer, or
    // more than one, also fails the size check. The size is tested again in the return so that
    // answers[0] isn't touched when there is none. An answer of another type makes the reference
    // cast throw std::bad_cast.
    template <class Response>
    bool Result(const std::shared_ptr<TavorinCommand>& request)
    {
        const auto answers = Ask(request);
        EXPECT_EQ(1u, answers.size());
        return answers.size() == 1 && dynamic_cast<const Response&>(*answers[0]).result;
    }

    bool Open(const std::wstring& name)
    {
        auto request = std::make_shared<FlashOpenRequest>();
        request->filename = name;
        return Result<FlashOpenResponse>(request);
    }
    bool Create(const std::wstring& name)
    {
        auto request = std::make_shared<FlashCreateRequest>();
        request->filename = name;
        return Result<FlashCreateResponse>(request);
    }

    // The read answers' file pointers; their bytes must be the file's.
    std::vector<std::uint32_t> Read(std::uint32_t size, const std::vector<std::uint8_t>& file)
    {
        // The request names no file: it reads the one opened before, so callers pass the matching
        // contents to compare with. Each block is compared at its own file pointer, which leaves
        // the order of the blocks to the caller's check of the returned pointers.
        auto request = std::make_shared<FlashReadRequest>();
        request->readSize = size;
        std::vector<std::uint32_t> pointers;
        for (const auto& answer : Ask(request)) {
            const auto& block = dynamic_cast<const FlashReadResponse&>(*answer);
            pointers.push_back(block.filePointer);
            EXPECT_LE(block.filePointer + block.rawdata.size(), file.size());
            EXPECT_TRUE(std::equal(block.rawdata.begin(), block.rawdata.end(), file.begin() + block.filePointer));
        }
        return pointers;
    }

    // What the node was given, kept as the expected contents and used again to fill the nodes of
    // the seed test.
    std::vector<SimFile> files;
};

TEST_F(SimFlashTest, ListsTheFilesCreatedAfterTheTimeInNumberedAnswers)
{
    // The request's fromTime is left as constructed, and all three files are expected.
    const auto answers = Ask(std::make_shared<FlashListExRequest>());
    ASSERT_EQ(2u, answers.size());
    std::vector<FlashFileItem> listed;
    for (std::size_t k = 0; k < answers.size(); ++k) {
        const auto& answer = dynamic_cast<const FlashListExResponse&>(*answers[k]);
        EXPECT_EQ(0, answer.listExVersion);
        // Chunk indexes count from 0 in the order of sending, so the entries can be joined as they
        // come and still match the order of files.
        EXPECT_EQ(k, answer.chunkIndex);
        listed.insert(listed.end(), answer.flashFile.begin(), answer.flashFile.end());
    }
    // Fatal, because the loop below indexes listed by the positions in files.
    ASSERT_EQ(files.size(), listed.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        EXPECT_EQ(utils::str2wstr(files[k].name), listed[k].filename);
        EXPECT_EQ(files[k].bytes.size(), listed[k].filesize);
        EXPECT_EQ(files[k].createTime, listed[k].createTime);
        EXPECT_EQ(files[k].accessTime, listed[k].accessTime);
        EXPECT_EQ(files[k].modifyTime, listed[k].modifyTime);
    }
    auto later = std::make_shared<FlashListExRequest>();
    // 150 leaves out A.LOG, whose latest time is 120. B.LOG and C.CFG remain and fit in one answer
    // of two entries.
    later->fromTime = 150;
    const auto recent = Ask(later);
    ASSERT_EQ(1u, recent.size());
    const auto& entries = dynamic_cast<const FlashListExResponse&>(*recent[0]).flashFile;
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(L"B.LOG", entries[0].filename);
    EXPECT_EQ(L"C.CFG", entries[1].filename);
}

TEST_F(SimFlashTest, DownloadsAFileInBlocks)
{
    // A missing file must be answered with a false result; Result would report a missing answer as
    // a failure of its own.
    EXPECT_FALSE(Open(L"NONE.LOG"));
    ASSERT_TRUE(Open(L"A.LOG"));
    std::vector<std::uint32_t> expected;
    // Ten blocks of 1000 bytes are expected, at 0, 1000 and so on up to 9000.
    for (std::uint32_t at = 0; at < 10000; at += 1000) {
        expected.push_back(at);
    }
    EXPECT_EQ(expected, Read(10000, files[0].bytes));
    EXPECT_TRUE(Result<FlashCloseResponse>(std::make_shared<FlashCloseRequest>()));
    ASSERT_TRUE(Open(L"B.LOG"));
    // WholeFile asks for no particular length. The 300 bytes of B.LOG fit in one block, so a
    // single pointer, 0, comes back.
    EXPECT_EQ((std::vector<std::uint32_t>{0}), Read(SimStorage::WholeFile, files[1].bytes));
}

TEST_F(SimFlashTest, AStalledReadSendsOnlyTheFirstBlocks)
{
    // The read would take ten blocks; the stall ends it after three, at pointers 0, 1000 and 2000,
    // with no further answer to mark the end.
    device->Storage(5).Faults().stallAfter = 3;
    ASSERT_TRUE(Open(L"A.LOG"));
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1000, 2000}), Read(10000, files[0].bytes));
}

TEST_F(SimFlashTest, UploadsByAppendingAndARefusedWriteAppendsNothing)
{
    // Only the second write is refused. The count is kept for the command type, so the create
    // request before the writes doesn't use it up.
    device->Storage(5).Faults().refuseNth[FlashWrite] = 2;
    ASSERT_TRUE(Create(L"FW.BIN"));
    const auto data = Counting(600, 11);
    const std::vector<bool> results = {true, false, true};
    for (unsigned k = 0; k < 3; ++k) {
        auto write = std::make_shared<FlashWriteRequest>();
        // Write k carries the bytes from k * 200 up to (k + 1) * 200. The request holds no
        // position: where the bytes land follows from the writes accepted before it.
        write->data.assign(data.begin() + k * 200, data.begin() + (k + 1) * 200);
        EXPECT_EQ(results[k], Result<FlashWriteResponse>(write)) << k;
    }
    EXPECT_TRUE(Result<FlashCloseResponse>(std::make_shared<FlashCloseRequest>()));
    // The refused bytes 200 to 399 leave no gap, so the third write lands directly behind the
    // first and the file has 400 bytes.
    std::vector<std::uint8_t> expected(data.begin(), data.begin() + 200);
    expected.insert(expected.end(), data.begin() + 400, data.end());
    EXPECT_EQ(expected, device->Storage(5).Find("FW.BIN")->bytes);
}

TEST_F(SimFlashTest, AStalledUploadLeavesTheWritesAfterTheFirstUnansweredAndUnwritten)
{
    // Unlike a refusal, which answers with false, this fault gives the writes after the first no
    // answer at all.
    device->Storage(5).Faults().answeredOnly[FlashWrite] = 1;
    ASSERT_TRUE(Create(L"UP.BIN"));
    const auto data = Counting(400, 9);
    std::vector<std::size_t> answers;
    for (unsigned k = 0; k < 2; ++k) {
        auto write = std::make_shared<FlashWriteRequest>();
        write->data.assign(data.begin() + k * 200, data.begin() + (k + 1) * 200);
        // Ask rather than Result, since Result would count the second write's silence as a
        // failure.
        answers.push_back(Ask(write).size());
    }
    EXPECT_EQ((std::vector<std::size_t>{1, 0}), answers);
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + 200), device->Storage(5).Find("UP.BIN")->bytes);
    // Other commands are still answered.
    EXPECT_TRUE(Result<FlashCloseResponse>(std::make_shared<FlashCloseRequest>()));
}

TEST_F(SimFlashTest, RequestsInTheWideItemListAreServedAlike)
{
    // The wide list's 16-bit length counts its two bytes: one more than the
    // item's own length byte. A write of 300 bytes needs the wide length.
    const auto wide = [](const std::shared_ptr<TavorinCommand>& command) {
        const auto item = TavorinCommands(command).GetBytes();
        const std::size_t length = item.size() + 1;
        // The length goes high byte first: 0x0130 would be sent as 01 30.
        std::vector<std::uint8_t> body = {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
        // Skips the item's own length byte, which the two bytes above replace.
        body.insert(body.end(), item.begin() + 1, item.end());
        return HostFrame(5, std::make_shared<DataProtocolHeader>(QDP2, 0), body);
    };
    auto create = std::make_shared<FlashCreateRequest>();
    create->filename = L"WIDE.BIN";
    auto write = std::make_shared<FlashWriteRequest>();
    write->data = Counting(300, 13);
    // The create must go first, as the write appends to the file it makes. Both are converted to
    // the base pointer because an initializer list needs one element type.
    for (const auto& request : {std::shared_ptr<TavorinCommand>(create), std::shared_ptr<TavorinCommand>(write)}) {
        const auto answers = Exchange(wide(request));
        ASSERT_EQ(1u, answers.size());
        const TavorinCommands response(Items(answers[0]));
        EXPECT_EQ(request->GetType(), response.GetType());
    }
    // Fatal, because the next line dereferences the found file.
    ASSERT_NE(nullptr, device->Storage(5).Find("WIDE.BIN"));
    EXPECT_EQ(write->data, device->Storage(5).Find("WIDE.BIN")->bytes);
}

TEST_F(SimFlashTest, EveryFlashCommandIsRecordedWithItsAnswers)
{
    // The close gets no answer but must still be recorded, with an empty list of answers.
    device->Storage(5).Faults().unanswered.insert(FlashClose);
    ASSERT_TRUE(Open(L"A.LOG"));
    // Moves the clock between the open and the read so that their records carry different times.
    now += 5;
    Read(2500, files[0].bytes);
    // Sent through Exchange because Result would fail on the missing answer.
    Exchange(CommandFrame(5, std::make_shared<FlashCloseRequest>()));

    const auto records = device->FlashRecords();
    ASSERT_EQ(3u, records.size());
    const std::vector<unsigned> types = {FlashOpen, FlashRead, FlashClose};
    // One answer to the open, three blocks for 2500 bytes (1000, 1000 and 500), and none to the
    // close.
    const std::vector<std::size_t> answers = {1, 3, 0};
    for (std::size_t k = 0; k < records.size(); ++k) {
        EXPECT_EQ(5u, records[k].address) << k;
        EXPECT_EQ(types[k], records[k].request.GetType()) << k;
        EXPECT_FALSE(records[k].request.GetIsResponse()) << k;
        EXPECT_EQ(answers[k], records[k].answers.size()) << k;
    }
    EXPECT_EQ(now - 5, records[0].time);
    EXPECT_EQ(now, records[1].time);
    const auto& last = dynamic_cast<const FlashReadResponse&>(*records[1].answers[2].GetCommand());
    EXPECT_EQ(2000u, last.filePointer);
    EXPECT_EQ(500u, last.rawdata.size());
}

TEST_F(SimFlashTest, TheShortListingNamesEveryFileWithItsSize)
{
    // Entries are gathered over however many answers come; only their order and total are checked,
    // not the split.
    std::vector<FlashFileItem> listed;
    for (const auto& answer : Ask(std::make_shared<FlashListRequest>())) {
        const auto& entries = dynamic_cast<const FlashListResponse&>(*answer).flashFile;
        listed.insert(listed.end(), entries.begin(), entries.end());
    }
    ASSERT_EQ(files.size(), listed.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        EXPECT_EQ(utils::str2wstr(files[k].name), listed[k].filename);
        EXPECT_EQ(files[k].bytes.size(), listed[k].filesize);
    }
}

TEST_F(SimFlashTest, AFormatOfTheConfigurationRestoresTheDefaults)
{
    TavorinConfig write;
    auto sampling = std::make_shared<GlobalSamplingConfig>(device->Config(5).GetGlobalSamplingConfig());
    // Flips the value so that the node differs from its defaults; without this a format that
    // restored nothing would go unnoticed.
    sampling->transmitEnable = !sampling->transmitEnable;
    write.AddConfig(sampling);
    device->Receive(HostFrame(5, std::make_shared<DataProtocolHeader>(QDP, 0), write.GetBytes()));
    // Makes sure the write took effect. Had it been ignored, the last check of this test would
    // pass without any restoring.
    ASSERT_EQ(sampling->transmitEnable, device->Config(5).GetGlobalSamplingConfig().transmitEnable);

    // A plain format empties the store but leaves the configuration alone, so the count of
    // configuration formats stays 0. The same command with formatConfig set raises it to 1.
    EXPECT_TRUE(Result<FlashFormatResponse>(std::make_shared<FlashFormatRequest>()));
    EXPECT_TRUE(device->Storage(5).Files().empty());
    EXPECT_EQ(0u, device->ConfigFormats(5));
    auto format = std::make_shared<FlashFormatRequest>();
    format->formatConfig = true;
    EXPECT_TRUE(Result<FlashFormatResponse>(format));
    EXPECT_EQ(1u, device->ConfigFormats(5));
    EXPECT_NE(sampling->transmitEnable, device->Config(5).GetGlobalSamplingConfig().transmitEnable);
}

TEST_F(SimFlashTest, FaultsLeaveOutOrDelayTheAnswersOfAType)
{
    device->Storage(5).Faults().unanswered.insert(FlashClose);
    // Held back for 300 ms, so nothing may come at 299 and exactly one answer at 300.
    device->Storage(5).Faults().delayMs[FlashOpen] = 300;
    EXPECT_TRUE(Exchange(CommandFrame(5, std::make_shared<FlashCloseRequest>())).empty());
    auto open = std::make_shared<FlashOpenRequest>();
    open->filename = L"A.LOG";
    EXPECT_TRUE(Exchange(CommandFrame(5, open)).empty());
    now += 299;
    device->Tick();
    EXPECT_TRUE(transport->Take().empty());
    now += 1;
    device->Tick();
    EXPECT_EQ(1u, ParseFrames(transport->Take()).payloads.size());
}

TEST_F(SimFlashTest, SpacedAnswersOfAListingComeOneByOneAndTheListingSizeCanChange)
{
    // With one entry an answer the three files take three answers. The spacing holds only the
    // later two, at 100 and 200 ms after the first.
    device->SetListEntries(5, 1);
    device->Storage(5).Faults().spacingMs[FlashListEx] = 100;
    const auto first = Exchange(CommandFrame(5, std::make_shared<FlashListExRequest>()));
    ASSERT_EQ(1u, first.size()) << "the first answer is not held";
    for (const std::uint8_t chunk : {1, 2}) {
        // Stops one millisecond short of each due time, so an answer that comes early, or both
        // held ones coming together, is caught.
        now += 99;
        device->Tick();
        EXPECT_TRUE(transport->Take().empty());
        now += 1;
        device->Tick();
        const auto payloads = ParseFrames(transport->Take()).payloads;
        ASSERT_EQ(1u, payloads.size());
        const TavorinCommands answer(Items(payloads[0]));
        EXPECT_EQ(chunk, dynamic_cast<const FlashListExResponse&>(*answer.GetCommand()).chunkIndex);
    }
}

TEST_F(SimDeviceFixture, AFixedReplyDelayHoldsEveryAnswerInOrder)
{
    SimDevice::Options options;
    // The requests go in at 0 and 10 ms, so their answers are due at 50 and 60. Had the second
    // restarted the wait of the first, the tick at 50 would bring nothing.
    options.replyDelayMs = 50;
    Make(options);
    AddNode(5);
    EXPECT_TRUE(Exchange(ServiceFrame(5, SERVICE_DEVICE, 3)).empty());
    now += 10;
    EXPECT_TRUE(Exchange(ServiceFrame(5, SERVICE_DEVICE, 2)).empty());
    now += 40;
    device->Tick();
    const auto first = ParseFrames(transport->Take()).payloads;
    now += 10;
    device->Tick();
    const auto second = ParseFrames(transport->Take()).payloads;
    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(1u, second.size());
    const auto version = NodeIdentity::Node(32, 5).version;
    // Compares from the end backwards, so the headers in front of the version bytes don't matter.
    // It also shows that the request sent first is answered first.
    EXPECT_TRUE(std::equal(version.rbegin(), version.rend(), first[0].rbegin()));
}

TEST_F(SimFlashTest, TheSameSeedGivesTheSameBytesFaultsIncluded)
{
    auto download = [this](std::uint32_t seed) {
        SimDevice::Options options;
        options.seed = seed;
        // Builds a new device on every call, so no state of the previous download carries over and
        // the seed is the only thing that differs between calls.
        Make(options);
        auto node = Spec(5);
        node.files = files;
        device->AddNode(std::move(node));
        device->Storage(5).Faults().repeatBlock = 2;
        device->Storage(5).Faults().swapBlock = 5;
        // Refers into the device just made, so it has to be fetched after Make and again for each
        // download.
        auto& sent = device->Faults().At(Direction::Send);
        sent.corruptEvery = 3;
        sent.noiseEvery = 2;
        Open(L"A.LOG");
        // Received directly and taken raw from the transport: the comparison is of the bytes on
        // the line, corruption and noise included, which parsing into payloads would hide.
        device->Receive(CommandFrame(5, [] {
            auto read = std::make_shared<FlashReadRequest>();
            read->readSize = SimStorage::WholeFile;
            return read;
        }()));
        return transport->Take();
    };
    const auto first = download(7);
    EXPECT_EQ(first, download(7));
    // Without this check the test would also pass if the seed had no effect.
    EXPECT_NE(first, download(8));
}

class SimFlashUploadTest : public SimFlashTest, public ::testing::WithParamInterface<bool> {};

// Uploads 2033 + 2033 + 934 = 5000 bytes in three writes, each cut into several frames, and
// compares the stored file as a whole. A lost, doubled or misplaced fragment shows as a difference
// there.
TEST_P(SimFlashUploadTest, LargeWritesArriveAsFragmentedTransportMessages)
{
    ASSERT_TRUE(Create(L"FW.BIN"));
    const auto data = Counting(5000, 13);
    const std::vector<std::size_t> sizes = {2033, 2033, 934};
    std::size_t at = 0;
    std::uint8_t seqID = 0;
    for (const auto size : sizes) {
        auto write = std::make_shared<FlashWriteRequest>();
        write->data.assign(data.begin() + at, data.begin() + at + size);
        at += size;
        const auto carried =
            Carried(std::make_shared<DataProtocolHeader>(QDP, 0), TavorinCommands(write).GetBytes());
        std::vector<std::vector<std::uint8_t>> answers;
        // One sequence number for each message, counting from 1, shared by all of its fragments.
        // The frames are exchanged one at a time, and whatever comes back on the way is collected.
        for (const auto& frame : FragmentFrames(5, carried, GetParam(), ++seqID, 229)) {
            for (auto& payload : Exchange(frame)) {
                answers.push_back(std::move(payload));
            }
        }
        ASSERT_FALSE(answers.empty()) << size;
        // The write's answer is expected as the last payload; those before it aren't looked at.
        const TavorinCommands response(Items(answers.back()));
        ASSERT_TRUE(response.GetCommand());
        EXPECT_TRUE(dynamic_cast<const FlashWriteResponse&>(*response.GetCommand()).result);
    }
    EXPECT_TRUE(Result<FlashCloseResponse>(std::make_shared<FlashCloseRequest>()));
    EXPECT_EQ(data, device->Storage(5).Find("FW.BIN")->bytes);
}

// Runs the upload with the flag both false and true.
INSTANTIATE_TEST_SUITE_P(ReliableFlag, SimFlashUploadTest, ::testing::Bool());

TEST_F(SimFlashTest, StatusAnswerCarriesTheSizesCodeVersionAndFilesSet)
{
    struct Case {
        const char* name;
        SimFlashStatus status;
        // The file count the answer should carry: 3 is the number of files in the store, sent when
        // the status sets no count of its own.
        std::uint32_t files;
    };
    SimFlashStatus wide;
    // 2^40 doesn't fit in 32 bits, so a size cut to 32 bits on the way would show. The shift needs
    // the 64-bit operand for the same reason.
    wide.memorySize = std::uint64_t{1} << 40;
    wide.freeMemorySize = 100u << 20;
    wide.code = 2;
    SimFlashStatus counted = wide;
    counted.fileCount = 0xFFFFFFFF;
    counted.state = 3;
    // Version 0 gets sizes of 2^30 and 2^20, which both fit in 32 bits.
    SimFlashStatus narrow;
    narrow.version = 0;
    narrow.memorySize = 1u << 30;
    narrow.freeMemorySize = 1u << 20;
    narrow.code = 1;
    const Case cases[] = {{"version 1, files of the store", wide, 3},
                          {"version 1, count set", counted, 0xFFFFFFFF},
                          {"version 0", narrow, 3}};
    for (const Case& c : cases) {
        device->SetFlashStatus(5, c.status);
        const auto answers = Ask(std::make_shared<FlashStatusRequest>());
        ASSERT_EQ(answers.size(), 1u) << c.name;
        const auto& status = dynamic_cast<const FlashStatusResponse&>(*answers[0]);
        EXPECT_EQ(status.version, c.status.version) << c.name;
        EXPECT_EQ(status.state, c.status.state) << c.name;
        EXPECT_EQ(status.code, c.status.code) << c.name;
        EXPECT_EQ(status.memorySize, c.status.memorySize) << c.name;
        EXPECT_EQ(status.freeMemorySize, c.status.freeMemorySize) << c.name;
        EXPECT_EQ(status.nFileSequences, c.files) << c.name;
    }
}

}  // namespace
}  // namespace tavorin::sim::test
