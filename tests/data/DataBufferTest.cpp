/*
 * Drives the sample queues that the library keeps per source and node, and checks what clients get
 * back after cuts, batches, clean-up and concurrent use. Samples go in through
 * DataBuffer::Receive, often by way of fill, and come out through GetSamples or TakeQueued; seqNrs
 * reduces them to sequence numbers that compare with a list made by range. Queues and limits are
 * shared by the whole process, so the fixture removes the queues around each test. The last test
 * checks that the queues can still be used while the process exits.
 */
#include "data/DataBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "data/SampleData.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

// The sequence number identifies a sample in the expectations; lost is the loss count that
// GetStats adds up per queue.
Sample numbered(std::uint32_t seqNr, std::uint32_t lost = 0)
{
    Sample sample;
    SampleData::SetFrameInfo(sample, seqNr, 0, 0);
    SampleData::SetLostSamples(sample, lost);
    return sample;
}

std::vector<std::uint32_t> seqNrs(const std::vector<Sample>& samples)
{
    std::vector<std::uint32_t> numbers;
    for (const Sample& sample : samples) {
        numbers.push_back(sample.seqNr);
    }
    return numbers;
}

// Both ends are included, and first > last gives an empty list. The last number must stay below
// the type's maximum, or n would wrap to 0 and the loop would not end.
std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last)
{
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = first; n <= last; ++n) {
        numbers.push_back(n);
    }
    return numbers;
}

void fill(const std::wstring& source, unsigned node, std::uint32_t first, std::uint32_t last)
{
    for (std::uint32_t n = first; n <= last; ++n) {
        DataBuffer::Receive(source, node, numbered(n));
    }
}

// Takes everything out of the queue without changing it.
std::vector<std::uint32_t> peek(const std::wstring& source, unsigned node)
{
    const auto samples = DataBuffer::GetSamples(source, node, 0xFFFFFFFF, false);
    // Each sample counts as received again, so tests read GetStats before they peek. Under an
    // unchanged limit, putting back what the queue held causes no cut.
    for (const Sample& sample : samples) {
        DataBuffer::Receive(source, node, sample);
    }
    return seqNrs(samples);
}

// The registry is process-wide: every test starts and ends without queues.
class DataBufferTest : public testing::Test {
protected:
    // This removes queues, not necessarily limits: LimitZeroKeepsOnlyTheNewest shows a limit
    // surviving the clean-up of its source. A test that depends on a limit therefore sets it
    // itself.
    void SetUp() override { DataBuffer::CleanUp(L""); }
    void TearDown() override { DataBuffer::CleanUp(L""); }
};

TEST_F(DataBufferTest, FirstSampleCreatesTheQueue)
{
    // The first Receive adds the queue and logs it, the second finds it there and logs nothing.
    // The losses 2 + 5 give the 7 expected below.
    test::LogCapture log(1);
    DataBuffer::Receive(L"COM1", 3, numbered(1, 2));
    DataBuffer::Receive(L"COM1", 3, numbered(2, 5));
    DataBuffer::Receive(L"", 3, numbered(3));  // no source, ignored
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"receive: adding node_id=3"});
    unsigned long lost = 0;
    unsigned long received = 0;
    DataBuffer::GetStats(L"COM1", 3, lost, received);
    EXPECT_EQ(lost, 7u);
    EXPECT_EQ(received, 2u);
    EXPECT_TRUE(DataBuffer::GetSamples(L"", 3, 10, false).empty());
}

TEST_F(DataBufferTest, BeyondTheLimitTheNewestAreCut)
{
    DataBuffer::UpdateBufferSize(L"COM2", 100);
    // A queue may exceed its limit by a tenth before it is cut: 111 samples are held against a
    // limit of 100. The 112th finds 111, more than 110, so the queue is cut to its oldest 100 and
    // the new sample is added behind them.
    fill(L"COM2", 1, 1, 111);
    test::LogCapture log(1);
    DataBuffer::Receive(L"COM2", 1, numbered(112));
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Serial=COM2 Size=111 getting too high"});
    unsigned long lost = 0;
    unsigned long received = 0;
    DataBuffer::GetStats(L"COM2", 1, lost, received);
    EXPECT_EQ(received, 112u);  // the cut samples were received all the same
    auto expected = range(1, 100);
    expected.push_back(112);
    EXPECT_EQ(peek(L"COM2", 1), expected);
}

TEST_F(DataBufferTest, AQueueNobodyTookFromGivesItsSamplesInOrderOnceAClientTakes)
{
    DataBuffer::UpdateBufferSize(L"COM5", 100);
    // Held compact from the 111th on; the 112th cuts the queue to 100.
    fill(L"COM5", 1, 1, 120);
    EXPECT_EQ(seqNrs(DataBuffer::GetSamples(L"COM5", 1, 30, false)), range(1, 30));
    // Behind the compact ones, whole again.
    fill(L"COM5", 1, 121, 125);
    // The first take left 31 to 100 and 112 to 120, because 101 to 111 fell to the cut; 121 to 125
    // came after.
    auto expected = range(31, 100);
    const auto newer = range(112, 125);
    expected.insert(expected.end(), newer.begin(), newer.end());
    EXPECT_EQ(seqNrs(DataBuffer::GetSamples(L"COM5", 1, 1000, false)), expected);
    fill(L"COM5", 1, 126, 130);
    // The queue was empty before 126 arrived, so the newest three of its five samples are 128 to
    // 130.
    EXPECT_EQ(seqNrs(DataBuffer::GetSamples(L"COM5", 1, 3, true)), range(128, 130));
}

TEST_F(DataBufferTest, LimitZeroKeepsOnlyTheNewest)
{
    DataBuffer::UpdateBufferSize(L"COM3", 5);
    fill(L"COM3", 1, 1, 2);
    DataBuffer::CleanUp(L"COM3");  // the limit outlives the queues
    // A tenth of 5 is 0 in whole numbers, so six samples fit. The 7th finds 6, more than 5, cuts
    // to 1 to 5 and follows them.
    fill(L"COM3", 1, 1, 7);
    EXPECT_EQ(peek(L"COM3", 1), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 7}));

    test::LogCapture quiet(1);
    // Logs the one line that quiet should hold; the cut in the block below must not show at level
    // 1.
    fill(L"COM4", 1, 1, 1);
    {
        DataBuffer buffer(L"COM4", 1, 0);
        buffer.AddSample(numbered(1));
        buffer.AddSample(numbered(2));
        EXPECT_EQ(quiet.Texts(), std::vector<std::string>{"receive: adding node_id=1"});
    }
    test::LogCapture detail(2);
    // A buffer of its own, apart from the registry's queue for the same source and node, which
    // still holds sample 1. With limit 0 the 2nd and the 3rd sample each find one queued and cut
    // it, hence two messages for three samples, now visible at level 2.
    DataBuffer buffer(L"COM4", 1, 0);
    for (std::uint32_t n = 1; n <= 3; ++n) {
        buffer.AddSample(numbered(n));
    }
    EXPECT_EQ(seqNrs(buffer.GetSamples(10, false)), std::vector<std::uint32_t>{3});
    EXPECT_EQ(detail.Texts(), (std::vector<std::string>{"Serial=COM4 Size=1 getting too high",
                                                        "Serial=COM4 Size=1 getting too high"}));
}

TEST_F(DataBufferTest, ABatchIsQueuedAsItsSamplesOneByOne)
{
    // Fifteen samples against a limit of ten: the cut falls inside the
    // second batch.
    // COM7 takes the batches moved, COM9 copied; the copied batches stay.
    DataBuffer::UpdateBufferSize(L"COM6", 10);
    DataBuffer::UpdateBufferSize(L"COM7", 10);
    DataBuffer::UpdateBufferSize(L"COM9", 10);
    std::vector<Sample> first;
    std::vector<Sample> second;
    for (std::uint32_t n = 1; n <= 15; ++n) {
        // The losses repeat 1, 2, 0 and add up to 15 per source. The 13th sample finds 12 queued,
        // more than 10 + 1, and cuts to 1 to 10; the 15th does the same, which leaves 1 to 10 and
        // 15.
        DataBuffer::Receive(L"COM6", 1, numbered(n, n % 3));
        (n <= 7 ? first : second).push_back(numbered(n, n % 3));
    }
    // std::as_const selects the copying overload. The copies must come before the moves below,
    // which give the vectors' contents away.
    DataBuffer::Receive(L"COM9", 1, std::as_const(first));
    DataBuffer::Receive(L"COM9", 1, std::as_const(second));
    EXPECT_EQ(seqNrs(first), range(1, 7));
    EXPECT_EQ(seqNrs(second), range(8, 15));
    DataBuffer::Receive(L"COM7", 1, std::move(first));
    DataBuffer::Receive(L"COM7", 1, std::move(second));
    unsigned long lost[3] = {};
    unsigned long received[3] = {};
    // Read before the peeks, which would raise the counts.
    DataBuffer::GetStats(L"COM6", 1, lost[0], received[0]);
    DataBuffer::GetStats(L"COM7", 1, lost[1], received[1]);
    DataBuffer::GetStats(L"COM9", 1, lost[2], received[2]);
    EXPECT_EQ(lost[1], lost[0]);
    EXPECT_EQ(lost[2], lost[0]);
    EXPECT_EQ(received[1], 15u);
    EXPECT_EQ(received[2], 15u);
    EXPECT_EQ(peek(L"COM7", 1), peek(L"COM6", 1));
    EXPECT_EQ(peek(L"COM9", 1), peek(L"COM6", 1));

    // Without a source or samples nothing is queued.
    DataBuffer::Receive(L"", 1, std::vector<Sample>{numbered(1)});
    DataBuffer::Receive(L"COM8", 1, std::vector<Sample>{});
    // GetStats leaves its outputs alone when there is no queue, so 99 survives only if the empty
    // batch created none.
    unsigned long untouched = 99;
    DataBuffer::GetStats(L"COM8", 1, untouched, untouched);
    EXPECT_EQ(untouched, 99u);
    EXPECT_TRUE(DataBuffer::GetSamples(L"", 1, 10, false).empty());
}

TEST_F(DataBufferTest, LimitUpdates)
{
    fill(L"COM5", 1, 1, 2);
    DataBuffer::UpdateBufferSize(L"COM5", 1);  // existing queues too, from the next sample on
    DataBuffer::UpdateBufferSize(L"", 500);    // nothing
    // Sample 3 finds 1 and 2, more than the limit of 1, cuts to 1 and follows it. Sample 4 then
    // cuts 3 in the same way.
    fill(L"COM5", 1, 3, 4);
    EXPECT_EQ(peek(L"COM5", 1), (std::vector<std::uint32_t>{1, 4}));

    DataBuffer::UpdateBufferSize(L"COM5", 0);  // the default
    // One sample more than the queue holds without a cut. With a default of 10000 these are 11002:
    // the last finds 11001, cuts to 10000 and brings the size to 10001.
    fill(L"COM5", 2, 1, DataBuffer::kDefaultSize + DataBuffer::kDefaultSize / 10 + 2);
    EXPECT_EQ(DataBuffer::GetSamples(L"COM5", 2, 0xFFFFFFFF, false).size(), 10001u);

    // A limit near the top of the range must not wrap to a small one.
    DataBuffer::UpdateBufferSize(L"COM5", 0xFFFFFFFF);
    test::LogCapture log(2);
    fill(L"COM5", 1, 5, 7);
    EXPECT_EQ(peek(L"COM5", 1), (std::vector<std::uint32_t>{1, 4, 5, 6, 7}));
    EXPECT_TRUE(log.Texts().empty());
}

// Samples 1 to queued go in, taken comes out and kept stays. Taking the oldest leaves the rest, so
// 3 of 5 keeps 4 and 5; taking the newest also drops everything older, so kept is empty even for
// count 0.
struct TakeCase {
    std::uint32_t queued;
    unsigned count;
    bool newest;
    std::vector<std::uint32_t> taken;
    std::vector<std::uint32_t> kept;
};

// GoogleTest finds this function through the parameter's namespace and uses it to describe a case,
// for example as "3 newest of 5".
void PrintTo(const TakeCase& c, std::ostream* out)
{
    *out << c.count << (c.newest ? " newest" : " oldest") << " of " << c.queued;
}

class DataBufferTake : public DataBufferTest, public testing::WithParamInterface<TakeCase> {};

TEST_P(DataBufferTake, TakesAndKeeps)
{
    const TakeCase& c = GetParam();
    // The cases queue at most 10 samples, which fit without a cut even if the limit of 10 from the
    // batch test still applies to COM6.
    fill(L"COM6", 7, 1, c.queued);
    EXPECT_EQ(seqNrs(DataBuffer::GetSamples(L"COM6", 7, c.count, c.newest)), c.taken);
    EXPECT_EQ(peek(L"COM6", 7), c.kept);

    // The same in the two steps a caller may take apart.
    fill(L"COM6", 8, 1, c.queued);
    // The queue has changed as soon as TakeQueued returns, before anything is unpacked; MoveInto
    // then empties the pack.
    SampleQueue packed = DataBuffer::TakeQueued(L"COM6", 8, c.count, c.newest);
    EXPECT_EQ(packed.size(), c.taken.size());
    EXPECT_EQ(peek(L"COM6", 8), c.kept);
    std::vector<Sample> unpacked;
    packed.MoveInto(unpacked);
    EXPECT_EQ(seqNrs(unpacked), c.taken);
    EXPECT_TRUE(packed.empty());
}

TEST_F(DataBufferTest, TakingFromNoQueueGivesNothing)
{
    fill(L"COM6", 1, 1, 3);
    // Node 2 has no queue although its source has one, and COM9 has none at all. Neither call may
    // disturb node 1.
    EXPECT_TRUE(DataBuffer::TakeQueued(L"COM6", 2, 10, true).empty());
    EXPECT_TRUE(DataBuffer::TakeQueued(L"COM9", 1, 10, false).empty());
    EXPECT_EQ(peek(L"COM6", 1), range(1, 3));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, DataBufferTake,
    testing::Values(TakeCase{5, 0, false, {}, range(1, 5)}, TakeCase{5, 0, true, {}, {}},
                    TakeCase{5, 3, false, range(1, 3), range(4, 5)}, TakeCase{10, 3, false, range(1, 3), range(4, 10)},
                    TakeCase{10, 7, false, range(1, 7), range(8, 10)}, TakeCase{5, 3, true, range(3, 5), {}},
                    TakeCase{5, 5, false, range(1, 5), {}}, TakeCase{5, 10, false, range(1, 5), {}},
                    TakeCase{5, 10, true, range(1, 5), {}}));

TEST_F(DataBufferTest, StatsAndCleanUp)
{
    DataBuffer::Receive(L"COM7", 1, numbered(1, 4));
    DataBuffer::Receive(L"COM7", 2, numbered(1));
    DataBuffer::Receive(L"COM8", 1, numbered(1));
    DataBuffer::ClearStats(L"COM7", 1);
    // Starting at 99 makes sure that the zeros below were written by GetStats.
    unsigned long lost = 99;
    unsigned long received = 99;
    DataBuffer::GetStats(L"COM7", 1, lost, received);
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(peek(L"COM7", 1), std::vector<std::uint32_t>{1});  // the samples stay

    DataBuffer::CleanUp(L"COM7");  // both nodes of the source
    // With the queue gone nothing is written, so the sum stays 99 + 99 = 198.
    lost = received = 99;
    DataBuffer::GetStats(L"COM7", 2, lost, received);
    EXPECT_EQ(lost + received, 198u);
    EXPECT_TRUE(DataBuffer::GetSamples(L"COM7", 1, 10, false).empty());
    DataBuffer::GetStats(L"COM8", 1, lost, received);
    EXPECT_EQ(received, 1u);

    DataBuffer::CleanUp(L"");  // every source
    lost = received = 99;
    DataBuffer::GetStats(L"COM8", 1, lost, received);
    EXPECT_EQ(lost + received, 198u);
}

// Producers and a polling consumer on the one lock: every sample arrives once
// and in order. The limit holds everything, so nothing may be cut whatever
// the threads' pace.
TEST_F(DataBufferTest, ProducersAndPollingConsumer)
{
    constexpr unsigned kProducers = 4;
    constexpr std::uint32_t kPerProducer = 100000;
    constexpr unsigned kDataBufferNodes = 2;
    const std::wstring source = L"stress";
    // Two producers share each node, so a queue receives at most 2 * 100000 samples and stays
    // within its limit even if the consumer takes nothing.
    DataBuffer::UpdateBufferSize(source, 2 * kPerProducer);

    std::atomic<unsigned> running{kProducers};
    std::vector<std::thread> producers;
    for (unsigned p = 0; p < kProducers; ++p) {
        // p is captured by value because the loop changes it while the threads run.
        producers.emplace_back([&, p] {
            Sample sample;
            SampleData::SetAccel(sample, 1, 2, 3);
            SampleData::SetStatus(sample, STATUS_BAT_VOLTAGE, {true, 3.7, 370});
            for (std::uint32_t n = 0; n < kPerProducer; ++n) {
                SampleData::SetFrameInfo(sample, n, 0, p);
                SampleData::SetLostSamples(sample, 1);
                // Producers 0 and 2 feed node 0, 1 and 3 feed node 1, so each queue mixes two
                // number series.
                DataBuffer::Receive(source, p % kDataBufferNodes, sample);
            }
            // Counted down after the last Receive, so zero means that this producer's samples are
            // all queued.
            running.fetch_sub(1);
        });
    }

    std::vector<std::uint32_t> next(kProducers, 0);
    bool inOrder = true;
    unsigned polls = 0;
    const auto poll = [&](unsigned count) {
        for (unsigned node = 0; node < kDataBufferNodes; ++node) {
            for (const Sample& sample : DataBuffer::GetSamples(source, node, count, false)) {
                // Order holds per producer, not between the two in a queue: index names the
                // producer and next holds the number expected from it. A mismatch is remembered,
                // but the counting goes on so that the totals can still be compared.
                inOrder = inOrder && sample.index % kDataBufferNodes == node && sample.seqNr == next[sample.index];
                ++next[sample.index];
            }
        }
    };
    // Alternately the oldest part of each queue and all of it.
    while (running.load() != 0) {
        poll(++polls % 2 == 0 ? 3200 : 0xFFFFFFFF);
    }
    for (auto& producer : producers) {
        producer.join();
    }
    poll(0xFFFFFFFF);  // what arrived after the last poll

    EXPECT_TRUE(inOrder);
    EXPECT_EQ(next, std::vector<std::uint32_t>(kProducers, kPerProducer));
    unsigned long totalReceived = 0;
    for (unsigned node = 0; node < kDataBufferNodes; ++node) {
        unsigned long lost = 0;
        unsigned long received = 0;
        DataBuffer::GetStats(source, node, lost, received);
        // Each sample was sent with one loss, so both counters must agree.
        EXPECT_EQ(lost, received);
        totalReceived += received;
    }
    EXPECT_EQ(totalReceived, kProducers * kPerProducer);
}

// Two clients taking the oldest part of one queue while it fills: each sees
// its samples in order, and between them every sample once.
TEST_F(DataBufferTest, TwoClientsOfOneQueueEachSeeItInOrder)
{
    constexpr std::uint32_t kSamples = 100000;
    const std::wstring source = L"shared";
    DataBuffer::UpdateBufferSize(source, kSamples);

    std::atomic<bool> producing{true};
    std::thread producer([&] {
        for (std::uint32_t n = 0; n < kSamples; ++n) {
            DataBuffer::Receive(source, 1, numbered(n));
        }
        producing = false;
    });
    std::vector<std::uint32_t> seen[2];
    const auto client = [&](std::vector<std::uint32_t>& numbers) {
        for (bool last = false; !last;) {
            // Read before the take, so a client that sees the end still takes once more. That take
            // is limited to 64 samples, so some may remain for the check at the end.
            last = !producing;
            for (const Sample& sample : DataBuffer::GetSamples(source, 1, 64, false)) {
                numbers.push_back(sample.seqNr);
            }
        }
    };
    // Each client writes to a vector of its own, so the results need no lock.
    std::thread other([&] { client(seen[1]); });
    client(seen[0]);
    other.join();
    producer.join();

    std::vector<bool> taken(kSamples, false);
    for (const auto& numbers : seen) {
        // Gaps are fine, since the other client took those samples, but the numbers may not go
        // back.
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        for (const std::uint32_t n : numbers) {
            EXPECT_FALSE(taken[n]) << n;
            taken[n] = true;
        }
    }
    // What the clients left after the producer ended.
    for (const std::uint32_t n : seqNrs(DataBuffer::GetSamples(source, 1, 0xFFFFFFFF, false))) {
        EXPECT_FALSE(taken[n]) << n;
        taken[n] = true;
    }
    EXPECT_EQ(std::count(taken.begin(), taken.end(), true), kSamples);
}

}  // namespace
}  // namespace tavorin

// A link whose thread closes it while the process exits still reaches the
// queues: their registry must outlive the other statics. The child runs the
// test alone from the start, so the registry is made after the exit
// handler, and without care destroyed before it runs.
TEST(DataBufferDeathTest, QueuesCanBeCleanedUpWhileTheProcessExits)
{
    // This style runs the test program anew for the child instead of continuing from the parent's
    // state, so queues made by earlier tests are not there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] {
                // Clearing and then queuing again needs a registry that can still be changed at
                // this point. A crash in the handler would end the child with something other than
                // code 0.
                tavorin::DataBuffer::CleanUp(L"");
                tavorin::DataBuffer::Receive(L"late", 1, tavorin::Sample());
            });
            tavorin::DataBuffer::Receive(L"early", 1, tavorin::Sample());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
