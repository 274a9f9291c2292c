// Loss-filling jobs: the registry, the worker's phases and reports, the
// backup, stopping and the library's shut-down.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include "io/AsyncThread.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "tests/data/FillerSupport.h"
#include "tests/io/logger/TvlogSupport.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;
using test::FillLog;
using test::FillReport;

// Holds the workers that report a text until released or interrupted; an
// interruption (a stop) lets the worker go on.
class WorkerHold {
public:
    // The hook keeps a bare pointer to this object, so the hold has to outlive it, or the listener
    // has to be given another hook first. It looks at the text alone: a report from whichever file
    // or of whichever type is held when its text is equal.
    void Install(test::FillListener& listener, const std::wstring& text)
    {
        listener.SetHook([this, text](const std::wstring&, const FillReport& report) {
            if (report.text == text) {
                Hold();
            }
        });
    }
    // The count tells how many workers have arrived, not how many still wait, since nothing lowers
    // it. A failed assertion leaves just this function; the calling test runs on.
    void WaitHeld(int workers)
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        // The deadline is fixed once, before the loop, so repeated or spurious wake-ups cannot
        // stretch the wait beyond 30 seconds in all.
        const auto deadline = boost::get_system_time() + boost::posix_time::seconds(30);
        while (held < workers) {
            ASSERT_TRUE(changed.timed_wait(lock, deadline)) << "no worker held";
        }
    }
    void Release()
    {
        const boost::lock_guard<boost::mutex> lock(mutex);
        // The flag is not reset, so a worker that reports the text after the release passes
        // through without waiting.
        released = true;
        changed.notify_all();
    }

private:
    void Hold()
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        // Counted before the wait begins and under the same mutex, so WaitHeld cannot miss a
        // worker that is about to sleep.
        ++held;
        changed.notify_all();
        // The timed wait is an interruption point of Boost's threads. Catching the exception here
        // uses up the interruption, so it does not unwind through the listener into the job's own
        // code.
        try {
            const auto deadline = boost::get_system_time() + boost::posix_time::seconds(30);
            // A wake-up without a release waits again; a timeout makes timed_wait return false and
            // frees the worker, so a failed test does not leave it stuck.
            while (!released && changed.timed_wait(lock, deadline)) {
            }
        } catch (const boost::thread_interrupted&) {
        }
    }

    // Guards held and released, which the test thread and the workers both touch.
    boost::mutex mutex;
    boost::condition_variable changed;
    int held = 0;
    bool released = false;
};

class FillJob : public test::FillerTest {
protected:
    // Waits until the file's running job has cleaned up and left the registry.
    static void WaitGone(const std::wstring& name)
    {
        const auto deadline = std::chrono::steady_clock::now() + test::kFillHangGuard;
        // This suits a job that runs to its own end. After StopFillFile the file no longer counts
        // as pending although its job may still be cleaning up, so the loop would end too early
        // there.
        while (BinaryFiller::PendingFillFile(name)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job never cleaned up";
            std::this_thread::yield();
        }
    }
    // Starts a job and waits until it has cleaned up; its reports.
    std::vector<FillReport> RunToEnd(const std::wstring& name)
    {
        // Not an ASSERT: those return from the function without a value, which a function
        // returning the reports does not allow.
        EXPECT_TRUE(BinaryFiller::StartFillFile(name, L"COM7"));
        const auto reports = listener->WaitEnd(name);
        // The end is reported before the job has left the registry, so returning right after
        // WaitEnd could let a caller look at files or start again while the cleaning up still
        // runs.
        WaitGone(name);
        return reports;
    }
    // In this log node 12 lacks three frames in a row, so a job has something to request.
    static FillLog NodeTwelve() { return FillLog::ThreeLost(); }
};

TEST_F(FillJob, RegistryAndDeviceInformation)
{
    const std::wstring file = NodeTwelve().Write(dir.Path() / "walk.tvlog");
    WorkerHold hold;
    // Held at this report, the job has read the whole log and knows its nodes, yet is still
    // registered. The checks that follow depend on it standing still there.
    hold.Install(*listener, L"Analyzing finished.");
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, L"COM7"));
    hold.WaitHeld(1);

    // A file has at most one job: a second start is refused and leaves the first one running.
    EXPECT_FALSE(BinaryFiller::StartFillFile(file, L"COM7"));
    EXPECT_TRUE(BinaryFiller::PendingFillFile(file));
    EXPECT_TRUE(BinaryFiller::HasDeviceInfo(file));
    EXPECT_EQ(BinaryFiller::GetDeviceInfo(file, 12).GetNodeID(), 12u) << "from the job's decoder";
    // A node the log does not have is no error; it gives information whose serial number is 0.
    EXPECT_EQ(BinaryFiller::GetDeviceInfo(file, 99).serialNr, 0u);

    // Stopping has two stages. The file stops being pending at once, while its name stays taken
    // until the worker has cleaned up, which is why the next start is still refused.
    BinaryFiller::StopFillFile(file);
    EXPECT_FALSE(BinaryFiller::PendingFillFile(file));
    EXPECT_FALSE(BinaryFiller::StartFillFile(file, L"COM7")) << "until the stopped job has cleaned up";
    // The worker goes on whether the interruption or this release reaches it first. The hook is
    // taken out afterwards, because it points at the local hold and a second job is about to
    // report.
    hold.Release();
    listener->SetHook(nullptr);
    EXPECT_TRUE(test::Has(listener->WaitEnd(file), {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Aborted."}));
    const auto deadline = std::chrono::steady_clock::now() + test::kFillHangGuard;
    // The start itself is the test for the cleaning up, as PendingFillFile is already false. The
    // call that succeeds ends the loop and has begun the second job.
    while (!BinaryFiller::StartFillFile(file, L"COM7")) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the stopped job never cleaned up";
        std::this_thread::yield();
    }
    // No node answers on the port: the lost samples stay lost.
    EXPECT_TRUE(
        test::Has(listener->WaitEnd(file, 2), {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Finished with samples missing."}));
    // Until the job is gone its own decoder could answer; afterwards the information can come from
    // the kept copy alone, which is what the next checks are about.
    WaitGone(file);

    // The second job ran to its end and kept what it knew.
    EXPECT_TRUE(BinaryFiller::HasDeviceInfo(file));
    EXPECT_EQ(BinaryFiller::GetDeviceInfo(file, 12).GetNodeID(), 12u) << "from the kept copy";
    EXPECT_EQ(BinaryFiller::GetDeviceInfo(file, 99).serialNr, 0u);
    BinaryFiller::StopFillFile(file);
    EXPECT_FALSE(BinaryFiller::HasDeviceInfo(file)) << "without a job only the kept information goes";
    // A name that never had a job behaves like one whose information was dropped: nothing is
    // known, and a query gives serial number 0.
    const std::wstring other = PathOf("other.tvlog");
    EXPECT_FALSE(BinaryFiller::HasDeviceInfo(other));
    EXPECT_EQ(BinaryFiller::GetDeviceInfo(other, 12).serialNr, 0u);
}

TEST_F(FillJob, SettersStorePlainValues)
{
    BinaryFiller::setRequestRetries(10);
    // Zero is not taken as a number of retries, so the 10 set before it stays. The slot number and
    // the flash difference below do accept 0.
    BinaryFiller::setRequestRetries(0);
    EXPECT_EQ(BinaryFiller::getRequestRetries(), 10u);
    BinaryFiller::setKeepBackup(false);
    BinaryFiller::setChangeNoSlots(0);
    BinaryFiller::setMaxFlashDiff(0);
    BinaryFiller::setEnableStatistics(false);
    EXPECT_FALSE(BinaryFiller::getKeepBackup());
    EXPECT_EQ(BinaryFiller::getChangeNoSlots(), 0u);
    EXPECT_EQ(BinaryFiller::getMaxFlashDiff(), 0u);
    EXPECT_FALSE(BinaryFiller::getEnableStatistics());
    // The setting is static and not bound to a job, so the zero is not left standing at the end of
    // the test.
    BinaryFiller::setMaxFlashDiff(60);
}

// A backup that could not be written whole is not left: a second job tries
// again instead of trusting a cut copy.
TEST_F(FillJob, BackupBesideTheLog)
{
    struct Case {
        std::string log;
        std::string backup;
        rlim_t fileSizeLimit;  // writes past these bytes fail; 0: none
        // One report for each of the jobs run in turn on the same log; the second shows what the
        // first left on the disk.
        std::vector<const wchar_t*> reports;
    };
    // The mark goes before the extension of walk.tvlog but behind the whole name of walk.tvlog.gz.
    // In the last case the copy breaks off after 64 bytes, and the second job reports the same
    // failure instead of finding an existing backup.
    const Case cases[] = {
        {"walk.tvlog", "walk_BACKUP_.tvlog", 0, {L"Backup-file created.", L"Backup-file already exists."}},
        {"walk.tvlog.gz", "walk.tvlog.gz_BACKUP_", 0, {L"Backup-file created.", L"Backup-file already exists."}},
        {"full.tvlog", "full_BACKUP_.tvlog", 64, {L"Unable to create backup-file.", L"Unable to create backup-file."}}};
    BinaryFiller::setKeepBackup(true);
    for (const Case& c : cases) {
        const std::wstring file = NodeTwelve().Write(dir.Path() / c.log);
        const test::Bytes before = test::fileBytes(fs::path(file));
        for (const wchar_t* expected : c.reports) {
            // Without this the second round could be satisfied by a report of the first.
            listener->Clear();
            auto job = test::FillerPeer::Idle(file, L"COM7");
            // Created after the log is written and gone at the end of the round, so the limit
            // meets the backup's writing and not the next case's log.
            std::optional<test::FileSizeLimit> limit;
            if (c.fileSizeLimit != 0) {
                limit.emplace(c.fileSizeLimit);
            }
            test::FillerPeer(*job).AnalyzeFile();
            EXPECT_TRUE(test::Has(listener->Of(file), {PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, expected})) << c.log;
        }
        EXPECT_EQ(fs::exists(dir.Path() / c.backup), c.fileSizeLimit == 0) << c.log;
        EXPECT_EQ(test::fileBytes(fs::path(file)), before) << c.log;
    }
}

TEST_F(FillJob, WhatIsNoLogEndsTheJob)
{
    struct Case {
        const char* name;
        bool exists;
        std::vector<FillReport> reports;
    };
    // Text that is no log aborts the analysis, and nothing is requested. A missing file counts as
    // a log without loss: no "Analyzing file..." is told, the loss is 0 and the job finishes
    // normally.
    const Case cases[] = {
        {"not an own binary log", true,
         {{PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, L"Analyzing file..."},
          {PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, L"Error reading file."},
          {PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, L"Analyzing aborted."},
          {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Aborted."}}},
        {"missing", false,
         {{PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, L"Analyzing finished."},
          {PROGRESS_FILL_LOSS_REQUEST, 0, 0, L"TotalLoss 0.000000"},
          {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Finished."}}},
    };
    // The fetch's one cycle finds nothing; its seconds follow the clock the
    // statistics thread shares.
    const auto isNothingMissing = [](const FillReport& report) {
        // Matched by its beginning, because the seconds in the brackets differ from run to run.
        return report.type == PROGRESS_FILL_LOSS_REQUEST &&
               report.text.rfind(L"No missing samples detected (", 0) == 0;
    };
    for (const Case& c : cases) {
        const fs::path path = dir.Path() / (std::string(c.name) + ".tvlog");
        if (c.exists) {
            std::ofstream(path) << "a text, no log";
        }
        const auto before = Files();
        auto reports = RunToEnd(path.wstring());
        // The report with the changing seconds is counted first and then taken out, so that the
        // remaining list can be compared exactly, order included.
        const auto nothingMissing = std::count_if(reports.begin(), reports.end(), isNothingMissing);
        EXPECT_EQ(nothingMissing, c.exists ? 0 : 1) << c.name;
        reports.erase(std::remove_if(reports.begin(), reports.end(), isNothingMissing), reports.end());
        EXPECT_EQ(reports, c.reports) << c.name;
        // The same names before and after show that the job left no backup or merged file, and did
        // not create the missing log.
        EXPECT_EQ(Files(), before) << c.name;
    }
    const auto names = AsyncThread::GivenNames();
    EXPECT_NE(std::find(names.begin(), names.end(), L"FillLoss"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"FillLoss analyzer"), names.end());
}

TEST_F(FillJob, DamagedCompressedLogIsLeftUntouched)
{
    struct Case {
        const char* name;
        test::CompressedDamage damage;
        // Varied over the cases, so that damage is met both with and without a backup being made
        // first.
        bool keepBackup;
        // How the analysis's error report starts.
        const wchar_t* error;
        // Or this, where the damage may show either way.
        const wchar_t* otherError = nullptr;
    };
    // The trailing space matters: the text right behind this prefix is read as a number further
    // down.
    const wchar_t* const damaged = L"the log is damaged at byte ";
    // bzip2 hands out a block's bytes before it checks the block's sum: a
    // flip in the only block may garble the log's head first, which is then
    // no log.
    const wchar_t* const unreadable = L"Error reading file.";
    const Case cases[] = {{"sum.tvlog.gz", test::CompressedDamage::ChecksumFlipped, false, damaged},
                          {"cut.tvlog.gz", test::CompressedDamage::CutInHalf, true, damaged},
                          {"flipped.tvlog.gz", test::CompressedDamage::BytesFlippedMidStream, false, damaged},
                          {"sum.tvlog.z", test::CompressedDamage::ChecksumFlipped, true, damaged},
                          {"cut.tvlog.z", test::CompressedDamage::CutInHalf, false, damaged},
                          {"flipped.tvlog.z", test::CompressedDamage::BytesFlippedMidStream, true, damaged},
                          {"sum.tvlog.bz2", test::CompressedDamage::ChecksumFlipped, false, damaged},
                          {"cut.tvlog.bz2", test::CompressedDamage::CutInHalf, true, damaged},
                          {"flipped.tvlog.bz2", test::CompressedDamage::BytesFlippedMidStream, false, damaged, unreadable}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BinaryFiller::setKeepBackup(c.keepBackup);
        const fs::path path = dir.Path() / c.name;
        NodeTwelve().Write(path);
        test::damageCompressed(path, c.damage);
        const auto contents = [&path] {
            std::ifstream in(path, std::ios_base::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        const std::string before = contents();

        const auto reports = RunToEnd(path.wstring());
        const auto damageReport = std::find_if(reports.begin(), reports.end(), [&c](const FillReport& report) {
            return report.type == PROGRESS_FILL_LOSS_ANALYSIS &&
                   (report.text.rfind(c.error, 0) == 0 ||
                    (c.otherError != nullptr && report.text.rfind(c.otherError, 0) == 0));
        });
        // The iterator is dereferenced below, so the test cannot go on without a match.
        ASSERT_NE(damageReport, reports.end());
        EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, L"Analyzing aborted."}));
        // The job ends saying where the log is damaged and that it filled nothing.
        const bool said = damageReport->text.rfind(damaged, 0) == 0;
        if (said) {
            // With a report "the log is damaged at byte 120; nothing was filled" the rest is "120;
            // nothing was filled". Parsing stops at the semicolon, and writing 120 out again has
            // to give the same characters, which rules out signs, leading zeros and stray text.
            const std::wstring rest = damageReport->text.substr(std::wcslen(damaged));
            EXPECT_EQ(rest.substr(rest.find(L';')), L"; nothing was filled");
            EXPECT_EQ(std::to_wstring(std::stoull(rest)), rest.substr(0, rest.find(L';'))) << "a byte number";
        }
        // Damage that was located is repeated as the job's failure; a log that was merely
        // unreadable ends like any other aborted analysis.
        EXPECT_EQ(reports.back(), (FillReport{PROGRESS_FILL_LOSS_MERGE, 0, 0,
                                              said ? L"Failed: " + damageReport->text : L"Aborted."}));
        EXPECT_EQ(contents(), before);
    }
    // Some cases leave a backup on purpose, so the folder is searched for the name of merged files
    // rather than compared as a whole.
    const auto names = Files();
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) { return name.find("filling") != std::string::npos; }),
              0);
}

TEST_F(FillJob, RemoveAllWaitsForEveryWorker)
{
    const std::wstring earlier = NodeTwelve().Write(dir.Path() / "earlier.tvlog");
    // This job ends before the removal and leaves its kept information behind, to be compared with
    // that of the jobs removed while running.
    RunToEnd(earlier);
    ASSERT_TRUE(BinaryFiller::HasDeviceInfo(earlier));

    // Both workers wait in the analysis until their log's writer comes, which
    // is only once the removal has begun.
    const std::vector<fs::path> logs = {dir.Path() / "first.tvlog", dir.Path() / "second.tvlog"};
    for (const fs::path& log : logs) {
        // Opening a named pipe for reading blocks until somebody opens it for writing, which keeps
        // the worker inside its analysis without a hook.
        ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
        ASSERT_TRUE(BinaryFiller::StartFillFile(log.wstring(), L"COM7"));
    }
    // Both workers must have entered the analysis before the removal begins, otherwise it could
    // stop a job that has not got that far.
    for (const fs::path& log : logs) {
        ASSERT_TRUE(test::Has(listener->WaitFor(log.wstring(), L"Analyzing file..."),
                              {PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, L"Analyzing file..."}));
    }
    // A thread of its own is needed: RemoveAll blocks this one until the workers end, and they
    // cannot end before the pipes are written. When the deadline passes the logs are written
    // anyway, so the test does not hang.
    std::thread writer([&] {
        const auto deadline = std::chrono::steady_clock::now() + test::kFillHangGuard;
        while (!test::FillerPeer::RemovingAll() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        // The bytes are those of a whole, readable log, so the aborts checked below come from the
        // removal and not from bad contents.
        const test::Bytes bytes = NodeTwelve().fixture.Bytes();
        for (const fs::path& log : logs) {
            std::ofstream(log, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
        }
    });
    BinaryFiller::RemoveAll();
    writer.join();

    for (const fs::path& log : logs) {
        // No waiting here: once RemoveAll has returned, the workers' last reports must already be
        // in.
        const auto reports = listener->Of(log.wstring());
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), (FillReport{PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Aborted."}));
        EXPECT_TRUE(test::Select(reports, PROGRESS_FILL_LOSS_MERGE, L"Merging...").empty());
        EXPECT_FALSE(BinaryFiller::HasDeviceInfo(log.wstring())) << "neither a job nor what it knew is left";
    }
    // The removal drops what the running jobs knew, but not the information kept from a job that
    // had finished. The stop below drops that too, so it does not stay for later tests.
    EXPECT_TRUE(BinaryFiller::HasDeviceInfo(earlier));
    EXPECT_EQ(Files(), (std::vector<std::string>{"earlier.tvlog", "first.tvlog", "second.tvlog"}));
    BinaryFiller::StopFillFile(earlier);
}

TEST_F(FillJob, SlotsChangeForAHundredRanges)
{
    // No node answers: every wait runs out, on a clock that never waits.
    BinaryFiller::SetClock(std::make_shared<test::ManualFillClock>());
    BinaryFiller::setChangeNoSlots(5);
    // The two sides of the threshold: with 100 missing ranges the slots change, with 99 they do
    // not.
    for (const std::uint32_t ranges : {100u, 99u}) {
        FillLog log;
        // Frames two steps apart leave one missing frame between neighbours, so 101 frames make
        // 100 separate ranges and 100 frames make 99.
        log.Node(test::FillNode{}).Frames(12, test::steps(test::kFrame, 2 * test::kStep, ranges + 1));
        const std::wstring file = log.Write(dir.Path() / ("slots" + std::to_string(ranges) + ".tvlog"));
        // Made anew for each log and before its job starts, so the texts searched belong to this
        // run.
        test::LogCapture capture(1);
        RunToEnd(file);
        const auto texts = capture.Texts();
        const bool changed = std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
            return text.rfind("Changing slots to 5 for ", 0) == 0;
        });
        EXPECT_EQ(changed, ranges == 100) << ranges;
    }
}

}  // namespace
}  // namespace tavorin
