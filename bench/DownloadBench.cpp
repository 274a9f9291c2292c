// The flash download dialog (run under xvfb-run -s '-screen 0 1920x1080x24'):
// per file, its size text, its Name key and its destination with every
// placeholder; the list of a node with 5000 files arriving in responses of
// 50 entries, with the dialog's once-a-second refresh between them; and that
// refresh over the records of 40 nodes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

#include "MainFrameBenchStart.h"
#include "data/DeviceInfo.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/command/FlashCommands.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiClock.h"
#include "wx/app/GuiLibrary.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/DownloadRules.h"

namespace {

const wxString kDownloadBenchPort = "/dev/ttyUSB0";
// Lies within 1 to kDownloadBenchNodes, so the refresh benchmark fills the other 39 records and
// skips this one.
constexpr unsigned kDownloadBenchNode = 5;
constexpr unsigned kDownloadBenchNodes = 40;
constexpr std::size_t kDownloadBenchFiles = 5000;
// 5000 files make 100 responses. That is a multiple of both tick intervals used below, 1 and 10,
// so the last response of a transfer is followed by a refresh.
constexpr std::size_t kDownloadBenchPerResponse = 50;
constexpr std::uint32_t kDownloadBenchCreated = 1700000000;
constexpr std::int64_t kDownloadBenchStart = 36001;

// The serial number follows from the address, node 5 getting 105, so the cached device and the
// library's answer for a node agree.
tavorin::DeviceInfo DownloadBenchNode(unsigned address)
{
    const auto radio = tavorin::ServiceHardwareTypeID(11);
    tavorin::ServiceResponseGetSerialNr serial;
    serial.serialNr = tavorin::DeviceInfo::ToSerialNr(radio, address + 100);
    return tavorin::DeviceInfo(address, tavorin::DEVICE_CONNECTION_ROUTED,
                               tavorin::ServiceResponseGetVersion(radio, tavorin::ServiceRevisionTypeID(1)), serial);
}

// Takes every request without sending it; no downloads run.
class DownloadBenchLibrary : public GuiLibrary {
public:
    // Reports success, so a request counts as sent; the answers come from the benchmarks, which
    // call OnCommandUpdate themselves.
    bool SendCommand(const std::wstring&, const tavorin::TavorinCommands&, unsigned) override { return true; }
    std::vector<std::wstring> DownloadFlashGetActive(const std::wstring&, unsigned) override { return {}; }
    tavorin::TavorinConfig GetConfiguration(const std::wstring&, unsigned) override { return {}; }
    tavorin::DeviceInfo GetDeviceInfo(const std::wstring&, unsigned node) override { return DownloadBenchNode(node); }
};

// Not owned. The start function in main sets it, and the clock below, before a benchmark can use
// them.
TavorinStudio* g_downloadFrame = nullptr;
// Shared with the GUI through SetGuiClock: time in the dialog moves only when a benchmark advances
// this clock.
std::shared_ptr<ManualGuiClock> g_downloadClock;

// Log files as a logging node names them, numbered out of order, the sizes
// spread from bytes to hundreds of megabytes.
std::vector<tavorin::FlashFileItem> DownloadBenchFiles()
{
    std::vector<tavorin::FlashFileItem> files;
    files.reserve(kDownloadBenchFiles);
    for (std::size_t index = 0; index < kDownloadBenchFiles; ++index) {
        // 7919 shares no factor with 100000, so the 5000 numbers are all different; records are
        // keyed by file name, and equal names would fall together. Index 13 gives 102947 % 100000,
        // hence LOG02947.LOG.
        std::wstring number = std::to_wstring(index * 7919 % 100000);
        // The remainder has at most five digits, so the subtraction cannot go below zero.
        number.insert(0, 5 - number.size(), L'0');
        const std::wstring name = L"LOG" + number + L".LOG";
        // The remainder stays under 400,000,000 and so fits 32 bits. Index 0 gives an empty file,
        // index 1 one of 254,435,761 bytes.
        const auto size = static_cast<std::uint32_t>((index * 2654435761U) % 400000000U);
        const auto created = kDownloadBenchCreated + static_cast<std::uint32_t>(index * 60);
        files.emplace_back(name, size, created, created, created);
    }
    return files;
}

const std::vector<tavorin::FlashFileItem>& DownloadBenchFileTable()
{
    // Built on the first call and kept, so that each benchmark works on the same files and may
    // hold a reference to them.
    static const std::vector<tavorin::FlashFileItem> files = DownloadBenchFiles();
    return files;
}

void BM_DownloadSizeText(benchmark::State& state)
{
    const auto& files = DownloadBenchFileTable();
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(download_rules::SizeText(files[index].filesize));
        // Going round the table spreads the timing over sizes of all magnitudes instead of one
        // repeated value.
        index = (index + 1) % files.size();
    }
}
BENCHMARK(BM_DownloadSizeText);

void BM_DownloadNameKey(benchmark::State& state)
{
    std::vector<wxString> names;
    for (const auto& file : DownloadBenchFileTable()) {
        // Converted ahead of the loop, so that only the key is timed and not the making of a
        // wxString.
        names.emplace_back(file.filename);
    }
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(download_rules::NameKey(names[index]));
        index = (index + 1) % names.size();
    }
}
BENCHMARK(BM_DownloadNameKey);

void BM_DownloadExpandDestination(benchmark::State& state)
{
    std::vector<download_rules::DestinationInput> inputs;
    for (const auto& file : DownloadBenchFileTable()) {
        download_rules::DestinationInput input;
        input.pattern = "/home/user/logs/%i/%s_%d_%c_%i.log";
        input.flashName = file.filename;
        input.hasExtendedInfo = true;
        input.createTime = file.createTime;
        input.nodeId = kDownloadBenchNode;
        // The inputs are complete before the loop starts; what is timed is the expansion alone.
        inputs.push_back(input);
    }
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(download_rules::ExpandDestination(inputs[index]));
        index = (index + 1) % inputs.size();
    }
}
BENCHMARK(BM_DownloadExpandDestination);

std::shared_ptr<tavorin::TavorinCommands> DownloadBenchStatus(std::uint32_t files)
{
    auto status = std::make_shared<tavorin::FlashStatusResponse>(L"FlashStatusResponse");
    // The 64-bit type is needed: 32 << 30 is 32 GiB, which does not fit a 32-bit integer.
    status->memorySize = std::uint64_t{32} << 30;
    status->freeMemorySize = std::uint64_t{16} << 30;
    status->nFileSequences = files;
    status->code = tavorin::FilesystemFAT32;
    status->version = 1;
    return std::make_shared<tavorin::TavorinCommands>(status);
}

std::vector<std::shared_ptr<tavorin::TavorinCommands>> DownloadBenchResponses()
{
    const auto& files = DownloadBenchFileTable();
    std::vector<std::shared_ptr<tavorin::TavorinCommands>> responses;
    for (std::size_t first = 0; first < files.size(); first += kDownloadBenchPerResponse) {
        auto list = std::make_shared<tavorin::FlashListExResponse>(L"FlashListExResponse");
        // Response n holds files 50n to 50n + 49. The minimum ends the last slice at the table's
        // end if the number of files is no multiple of 50.
        list->flashFile.assign(files.begin() + static_cast<std::ptrdiff_t>(first),
                               files.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min(first + kDownloadBenchPerResponse, files.size())));
        responses.push_back(std::make_shared<tavorin::TavorinCommands>(list));
    }
    return responses;
}

DownloadDialog& DownloadBenchDialog()
{
    DownloadDialog& dialog = *g_downloadFrame->GetDownloadDialog(true);
    // Shown only if hidden, with the events this raises handled here, so that they do not run
    // inside a timed section.
    if (!dialog.IsShown()) {
        dialog.Show();
        wxTheApp->ProcessPendingEvents();
    }
    return dialog;
}

// Node 5 selected afresh: an empty list, its status answered and the list
// requested, as the dialog does before the first response.
void DownloadBenchFreshNode(DownloadDialog& dialog)
{
    // Left in place, the record would bring the files of an earlier run into this one.
    dialog.GetFlashInfo()[kDownloadBenchPort].erase(kDownloadBenchNode);
    wxCommandEvent select(wxEVT_CHOICE);
    dialog.OnNodeSelect(select);
    // The status announces 5000 files, the number that the responses then deliver. It has to come
    // before the flush, which deals with the list requests.
    dialog.OnCommandUpdate(kDownloadBenchPort, kDownloadBenchNode,
                           DownloadBenchStatus(static_cast<std::uint32_t>(kDownloadBenchFiles)));
    dialog.FlushListRequests();
    wxTheApp->ProcessPendingEvents();
}

// The whole list transfer; the dialog's tick of a second comes after every
// `responsesPerTick` responses (the node answers about 10 a second). The
// longest single call is what the GUI thread waits at most.
void BM_DownloadFillFileList(benchmark::State& state)
{
    DownloadDialog& dialog = DownloadBenchDialog();
    const auto responses = DownloadBenchResponses();
    const auto responsesPerTick = static_cast<std::size_t>(state.range(0));
    const int sortColumn = static_cast<int>(state.range(1));
    double longest = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Set before the node is selected afresh, so that the list is filled in this order from
        // its first row.
        g_downloadFrame->GetConfig().downloadSortCol = static_cast<std::uint32_t>(sortColumn);
        DownloadBenchFreshNode(dialog);
        state.ResumeTiming();
        for (std::size_t index = 0; index < responses.size(); ++index) {
            // The span covers a response and, where one is due, the refresh after it, as both
            // would hold up the GUI thread in one go.
            const auto start = std::chrono::steady_clock::now();
            dialog.OnCommandUpdate(kDownloadBenchPort, kDownloadBenchNode, responses[index]);
            // With 10 responses per tick the refresh follows the 10th, 20th and so on to the
            // 100th, ten times in a transfer; with 1 it follows each response.
            if ((index + 1) % responsesPerTick == 0) {
                g_downloadClock->AdvanceMilliseconds(1000);
                dialog.RefreshFileList();
            }
            // The maximum runs over all responses of all iterations, so a single slow call shows
            // here even if the mean hides it.
            longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - start).count());
        }
        state.PauseTiming();
        // Reported as a counter, so that a run whose list was not filled can be told from a fast
        // one.
        rows = static_cast<std::size_t>(dialog.GetFileList()->GetItemCount());
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["longest_call_ms"] = longest;
}
BENCHMARK(BM_DownloadFillFileList)
    ->ArgNames({"responsesPerTick", "sortColumn"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({10, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// One tick over 40 nodes' records on the port, the selected one holding
// 5000 listed files: idle (nothing pending or stalled), with a list
// response pending, and with every record's list transfer stalled.
void BM_DownloadRefreshFileList(benchmark::State& state)
{
    DownloadDialog& dialog = DownloadBenchDialog();
    g_downloadFrame->GetConfig().downloadSortCol = 0;
    DownloadBenchFreshNode(dialog);
    for (const auto& response : DownloadBenchResponses()) {
        dialog.OnCommandUpdate(kDownloadBenchPort, kDownloadBenchNode, response);
    }
    const auto& files = DownloadBenchFileTable();
    for (unsigned node = 1; node <= kDownloadBenchNodes; ++node) {
        FlashInfo& record = dialog.Record(kDownloadBenchPort, node);
        if (node == kDownloadBenchNode) {
            continue;
        }
        // The announced and the listed count are both 100, so these records have nothing
        // outstanding until a mode changes them.
        record.fileCount = 100;
        for (std::size_t index = 0; index < 100; ++index) {
            // The first 100 names are distinct, so each record gets 100 entries, 3900 over the 39
            // nodes.
            record.files[wxString(files[index].filename)].item = files[index];
        }
        record.listedCount = 100;
    }
    const int mode = static_cast<int>(state.range(0));
    // Copies the shared pointer, which keeps the response alive after the temporary vector is
    // gone.
    const auto lastResponse = DownloadBenchResponses().back();
    for (auto _ : state) {
        state.PauseTiming();
        // A second passes before each tick, as in the running dialog, but outside the timed part.
        g_downloadClock->AdvanceMilliseconds(1000);
        if (mode == 1) {
            // A response in the middle of a transfer leaves a redraw pending.
            FlashInfo& record = dialog.Record(kDownloadBenchPort, kDownloadBenchNode);
            // Announcing 10,000 files against the 5000 listed makes the transfer look half done.
            // The response repeated here brings names the record already has.
            record.fileCount = 2 * kDownloadBenchFiles;
            record.listRequested = true;
            dialog.OnCommandUpdate(kDownloadBenchPort, kDownloadBenchNode, lastResponse);
        } else if (mode == 2) {
            for (unsigned node = 1; node <= kDownloadBenchNodes; ++node) {
                FlashInfo& record = dialog.Record(kDownloadBenchPort, node);
                record.listRequested = true;
                // Two seconds back on the manual clock, not the wall clock. It is set again before
                // each tick, as the clock has moved on and the refresh may have changed the
                // record.
                record.lastListTime = g_downloadClock->Seconds() - 2;
            }
        }
        state.ResumeTiming();
        dialog.RefreshFileList();
        state.PauseTiming();
        // Handles what the refresh queued while the timer is stopped, so that it neither piles up
        // nor counts towards the next tick.
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(dialog.GetFileList()->GetItemCount());
}
BENCHMARK(BM_DownloadRefreshFileList)
    ->ArgName("idle0_pending1_stalled2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    // The untimed set-up of each tick outweighs it: a fixed count keeps the run short.
    ->Iterations(200);

}  // namespace

// The first function prepares the frame for the benchmarks and the second puts things away after
// them. The order in the first matters: library and clock are replaced before a connection is
// selected, so that the frame works with the ones set here.
int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv, {},
        [](TavorinStudio& frame) {
            g_downloadFrame = &frame;
            // A toolkit assertion would open a box that stops the run.
            wxSetAssertHandler(nullptr);
            SetGuiLibrary(std::make_shared<DownloadBenchLibrary>());
            g_downloadClock = std::make_shared<ManualGuiClock>(kDownloadBenchStart);
            SetGuiClock(g_downloadClock);
            frame.SetOptions(studio::ReadCommandLine({L"-m", L"0"}, 0).options);
            // The benchmark calls what it measures itself.
            const_cast<wxTimer*>(frame.GetTimer())->Stop();
            // No port is opened; the state is entered by hand before the connection is selected.
            frame.GetConfig().portStates[kDownloadBenchPort] = PORT_OPEN;
            frame.SelectConnection({kDownloadBenchPort, "", 0, 1}, false);
            wxTheApp->ProcessPendingEvents();
            // The node has to be known to the frame before the dialog can be told to select it.
            frame.CacheDeviceInfo(kDownloadBenchPort, DownloadBenchNode(kDownloadBenchNode));
            frame.AddKnownNode(kDownloadBenchPort, kDownloadBenchNode);
            wxTheApp->ProcessPendingEvents();
            DownloadDialog& dialog = DownloadBenchDialog();
            dialog.UpdateNodeID(static_cast<int>(kDownloadBenchNode));
            // The benchmarks feed node 5 by its address and count the rows on display, so their
            // figures describe the filled list only while that node is selected.
            if (dialog.GetDestID() != kDownloadBenchNode) {
                std::fprintf(stderr, "Node %u is not selected in the download dialog\n", kDownloadBenchNode);
            }
        },
        [] {
            // The dialog may not exist, hence the test. It is hidden while the library and clock
            // it uses are still set.
            if (auto& dialog = g_downloadFrame->GetDownloadDialog(false)) {
                dialog->Hide();
            }
            SetGuiLibrary(nullptr);
            SetGuiClock(nullptr);
        });
}
