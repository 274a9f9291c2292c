// The replay registry: names, creation and its refusals, listeners by name,
// queries, pacing values and the decoding state seeded for a given node.
#include <gtest/gtest.h>

#include <fstream>

#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "io/logger/LogReader.h"
#include "tests/io/logger/ReplaySupport.h"

namespace tavorin::test {
namespace {

// Exercises the replay registry through LogReader's static calls. UpdateLogReader makes a replay,
// and the later calls reach it by its file name, while samples and events carry that name with
// "log:" in front. Listeners may be added before the replay they wait for exists. Two tables cover
// the arithmetic of the read interval and the node knowledge a decoder starts with.
struct PacingCase {
    std::uint32_t readInterval;
    std::uint32_t timerIntervalMs;
    std::uint32_t samplesPerTick;
};

class Pacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, FromTheReadInterval)
{
    const ReadPacing pacing = LogReader::CalculateReadInterval(GetParam().readInterval);
    EXPECT_EQ(pacing.timerIntervalMs, GetParam().timerIntervalMs);
    EXPECT_EQ(pacing.samplesPerTick, GetParam().samplesPerTick);
}

// Read as microseconds per sample, 1500 is met exactly by 2 samples every 3 ms and 3330 by 100
// every 333 ms. Others come close: 33333 gives 25 samples every 834 ms, which is 33360 each. An
// interval of 0 expects a timer of 0 and one sample, and even the largest 32-bit value stays at
// 1000 ms.
INSTANTIATE_TEST_SUITE_P(ReadIntervals, Pacing,
                         ::testing::Values(PacingCase{0, 0, 1}, PacingCase{1, 1, 1000}, PacingCase{5, 1, 1000},
                                           PacingCase{9, 1, 1000}, PacingCase{10, 1, 100},
                                           PacingCase{100, 1, 10}, PacingCase{999, 99, 100},
                                           PacingCase{1000, 1, 1}, PacingCase{1500, 3, 2},
                                           PacingCase{3330, 333, 100}, PacingCase{5000, 5, 1},
                                           PacingCase{12330, 617, 50}, PacingCase{33333, 834, 25},
                                           PacingCase{1000000, 1000, 1}, PacingCase{1234567, 996, 1},
                                           PacingCase{4294970, 999, 1}, PacingCase{5000000, 1000, 1},
                                           PacingCase{4294967295u, 1000, 1}));

TEST(LogReaderName, PrefixAddedOnce)
{
    // An empty name gives the bare prefix, and a name that already has it comes back unchanged.
    EXPECT_EQ(LogReader::GetNameWithLogPrefix(L""), L"log:");
    EXPECT_EQ(LogReader::GetNameWithLogPrefix(L"log:x"), L"log:x");
    EXPECT_EQ(LogReader::GetNameWithLogPrefix(L"x"), L"log:x");
}

using Registry = ReplayTest;

TEST_F(Registry, RefusesMissingFilesAndFormatsThatCannotBeReplayed)
{
    // These three files do exist, so their refusal below is down to the format; "missing.tvlog" is
    // the one that is never created.
    for (const char* name : {"run.bvh", "run.mat", "run.v3d"}) {
        std::ofstream(dir.Path() / name) << "content";
    }
    for (const char* name : {"missing.tvlog", "run.bvh", "run.mat", "run.v3d"}) {
        const std::wstring file = (dir.Path() / name).wstring();
        LogReaderSettings settings = Settings(file, 5000);
        // Lets the format follow from the file name, which is how one loop can cover all four
        // cases.
        settings.logFileType = LOG_FILE_BY_EXTENSION;
        EXPECT_FALSE(LogReader::UpdateLogReader(settings, {clock, nullptr})) << name;
        // A refused replay must not leave an entry behind under its name.
        EXPECT_FALSE(LogReader::HasLogReader(file, false)) << name;
    }
}

TEST_F(Registry, CreationClearsSamplesLeftUnderItsName)
{
    const std::wstring file = NodeLog().Write(dir.Path() / "left.tvlog");
    const std::wstring source = L"log:" + file;
    // Placed under the prefixed name before there is a replay. The assertion that follows makes
    // sure the 0 at the end comes from clearing and not from an empty start.
    DataBuffer::Receive(source, NodeLog::kNode, Sample());
    ASSERT_EQ(Received(source), 1u);
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(file, 5000, false), {clock, nullptr}));
    EXPECT_EQ(Received(source), 0u);
    EXPECT_TRUE(DataBuffer::GetSamples(source, NodeLog::kNode, 10, false).empty());
}

TEST_F(Registry, ListenersWaitingByNameOrForEveryReplay)
{
    const std::wstring first = NodeLog().Write(dir.Path() / "first.tvlog");
    const std::wstring second = NodeLog().Write(dir.Path() / "second.tvlog");
    const auto plain = std::make_shared<RecordingListener>();
    const auto prefixed = std::make_shared<RecordingListener>();
    const auto everyReplay = std::make_shared<RecordingListener>();
    LogReader::AddListener(first, plain);
    // Listeners are matched by the name as given to UpdateLogReader, so this one waits for a name
    // that never comes and stays without events, although the events themselves carry the prefixed
    // source.
    LogReader::AddListener(L"log:" + first, prefixed);
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(first, 5000, false), {clock, nullptr}));
    // Added after the first replay exists, before the second.
    LogReader::AddListener(L"", everyReplay);
    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(second, 5000, false), {clock, nullptr}));

    const auto events = plain->Events();
    // Creation alone tells the listener two things in this order: the status "opening" and a
    // progress of 0 percent for node 0.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, ReplayEvent::Status);
    EXPECT_EQ(events[0].source, L"log:" + first);
    EXPECT_TRUE(events[0].connected);
    EXPECT_EQ(events[0].text, L"opening");
    EXPECT_EQ(events[1].kind, ReplayEvent::Progress);
    EXPECT_EQ(events[1].type, PROGRESS_REPLAY);
    EXPECT_EQ(events[1].node, 0u);
    EXPECT_EQ(events[1].percent, 0);
    EXPECT_EQ(events[1].text, L"");
    EXPECT_TRUE(prefixed->Events().empty());

    // The later replay's opening, then the end of both files.
    ASSERT_EQ(everyReplay->Take().size(), 2u);
    // Asking for up to 1000 samples takes each replay to its end, which is what brings the
    // "stopped" status counted below.
    EXPECT_TRUE(LogReader::getSamples(first, 1000).size() == 1u);
    EXPECT_TRUE(LogReader::getSamples(second, 1000).size() == 1u);
    std::map<std::wstring, int> stopped;
    for (const auto& event : everyReplay->Take()) {
        if (event.kind == ReplayEvent::Status && event.text == L"stopped") {
            ++stopped[event.source];
        }
    }
    // Comparing the whole map demands exactly one stop per replay, including the first, which was
    // already there when the listener was added.
    EXPECT_EQ(stopped, (std::map<std::wstring, int>{{L"log:" + first, 1}, {L"log:" + second, 1}}));
    EXPECT_TRUE(prefixed->Events().empty());
    LogReader::RemoveListener(L"", everyReplay);
    LogReader::RemoveListener(L"log:" + first, prefixed);
}

TEST_F(Registry, UnknownNamesGiveNeutralAnswers)
{
    const std::wstring name = (dir.Path() / "none.tvlog").wstring();
    EXPECT_TRUE(LogReader::getSamples(name, 10).empty());
    EXPECT_EQ(LogReader::GetSourceInfo(name).ToString(), LogWriterSourceInfo().ToString());
    EXPECT_EQ(LogReader::getTransformer(name), nullptr);
    EXPECT_EQ(LogReader::GetProgress(name), 0u);
    EXPECT_FALSE(LogReader::HasLogReader(name, false));
    EXPECT_FALSE(LogReader::HasLogReader(name, true));
    // True although there was nothing to remove: the answer says that no replay of that name is
    // left.
    EXPECT_TRUE(LogReader::RemoveLogReader(name));
}

// The first two values go into the settings; the other two are what the decoder should then know
// about node 5, with version telling whether the hardware type is to be reported.
struct SeedCase {
    unsigned node;
    unsigned hardwareType;
    std::uint64_t serial;
    bool version;
};

class SeededNode : public ReplayTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(SeededNode, DecodingStateKnowsTheGivenNode)
{
    const auto path = dir.Path() / "bare.tvlog";
    // Nothing is added to the log before it is written, so what the decoder knows about node 5 has
    // to come from the settings.
    LogFixture().Write(path);
    LogReaderSettings settings = Settings(path.wstring(), 5000, false);
    settings.validateSettings.nodeID = GetParam().node;
    settings.validateSettings.hardwareType = GetParam().hardwareType;
    ASSERT_TRUE(LogReader::UpdateLogReader(settings, {clock, nullptr}));
    const auto decoder = LogReader::getTransformer(path.wstring());
    ASSERT_TRUE(decoder);
    // Node 5 is asked for in every row, also where the settings name node 0 and nothing is
    // expected to be known.
    constexpr unsigned kGiven = 5;
    EXPECT_EQ(decoder->getSerialInfo(kGiven).serialNr, GetParam().serial);
    const ServiceResponseGetVersion version = decoder->getServiceInfo(kGiven);
    EXPECT_EQ(static_cast<unsigned>(version.hardwareID), GetParam().version ? GetParam().hardwareType : 0u);
    EXPECT_EQ(static_cast<unsigned>(version.hardwareRevisionID), 0u);
    EXPECT_EQ(decoder->getSerialInfo(0).serialNr, 0u);
}

// Type 3 and node 5 make 3 * 524288 + 5 = 1572869, the type sitting above the lowest 19 bits.
// Without a type the serial number is just 5 and no version is seeded; a type without a node seeds
// nothing.
INSTANTIATE_TEST_SUITE_P(GivenNodes, SeededNode,
                         ::testing::Values(SeedCase{5, 3, 3u * (1u << 19) + 5u, true}, SeedCase{5, 0, 5, false},
                                           SeedCase{0, 3, 0, false}));

}  // namespace
}  // namespace tavorin::test
