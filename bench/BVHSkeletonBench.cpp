// The BVH skeleton import and the editor's tree build (run under xvfb-run):
// the reader on a file of 1,000 joints with no motion section and with one
// of 50 MB, beside reading the same hierarchy's lines bare; the tree build
// of 1,000 joints beside the same items appended to the same tree by hand;
// and the widest skeleton the import takes, 10,000 joints beside each other,
// through both.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/treectrl.h>

#include "MainFrameBenchStart.h"
#include "wx/files/BVHFileReader.h"
#include "wx/files/BVHSettings.h"

namespace {

namespace fs = std::filesystem;

// Null until main's second callback stores the frame here; BenchDialog dereferences it, so the
// tree benchmarks can run only after that.
TavorinStudio* g_bvhFrame = nullptr;
// Must be set before the first BenchFile call, which builds its paths from it once and keeps them.
fs::path g_bvhFolder;

// Arms of eight joints and an End Site below one root: 1 + 111 * 9 = 1,000 joints.
constexpr int kArms = 111;
constexpr int kArmJoints = 8;

// Each arm is a chain: a joint opens its brace inside the one before, so all eight stay open until
// the End Site is written, and are then closed from the innermost outwards.
void WriteArms(std::ostream& out)
{
    out << "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0.00 0.00 0.00\n"
           "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n";
    for (int arm = 0; arm < kArms; ++arm) {
        for (int joint = 0; joint < kArmJoints; ++joint) {
            const std::string indent(static_cast<std::size_t>(joint) + 1, '\t');
            out << indent << "JOINT Arm" << arm << "_" << joint << "\n" << indent << "{\n"
                << indent << "\tOFFSET 1.50 0.00 -2.25\n"
                << indent << "\tCHANNELS 3 Zrotation Xrotation Yrotation\n";
        }
        const std::string inner(kArmJoints + 1, '\t');
        out << inner << "End Site\n" << inner << "{\n" << inner << "\tOFFSET 0.00 3.00 0.00\n" << inner << "}\n";
        // Counting down gives the closing braces 8 tabs to 1, the mirror of the opening ones; the
        // root's own brace is closed after the last arm.
        for (int joint = kArmJoints - 1; joint >= 0; --joint) {
            out << std::string(static_cast<std::size_t>(joint) + 1, '\t') << "}\n";
        }
    }
    out << "}\n";
}

// One frame line per 24 kB: three values per joint and the root's position.
void WriteMotion(std::ostream& out, std::size_t bytes)
{
    // End Sites have no channels and are left out: 1 + 111 * 8 = 889 joints. A frame line thus
    // holds 3 + 3 * 889 = 2,670 values, which matches the 6 channels of the root and 3 of each of
    // the other 888 joints.
    const int joints = 1 + kArms * kArmJoints;
    std::string frame = "12.500 90.000 -3.250";
    for (int value = 0; value < 3 * joints; ++value) {
        frame += " -123.456";
    }
    frame += "\n";
    const std::size_t frames = bytes / frame.size();
    out << "MOTION\nFrames: " << frames << "\nFrame Time: 0.0083333\n";
    for (std::size_t i = 0; i < frames; ++i) {
        out << frame;
    }
}

// A flat hierarchy: every child is closed before the next opens, so all hang directly below the
// root, without channels or End Sites.
void WriteSiblings(std::ostream& out, std::size_t children)
{
    out << "HIERARCHY\nROOT R\n{\nOFFSET 0 0 0\n";
    for (std::size_t i = 0; i < children; ++i) {
        out << "JOINT J" << i << "\n{\nOFFSET 1 0 0\n}\n";
    }
    out << "}\n";
}

// The values serve as benchmark arguments and as indexes into BenchFile's list, so their order and
// the list's must stay the same.
enum BVHBenchFile { kArmsOnly = 0, kArmsAnd50MB = 1, kWidest = 2 };

// The first call writes all three files, whichever one is asked for; later calls only look up a
// path. Callers therefore fetch the path before their timed loop. A value outside the enum makes
// at() throw.
const fs::path& BenchFile(int which)
{
    static const std::vector<fs::path> files = [] {
        const fs::path armsOnly = g_bvhFolder / "arms.bvh";
        const fs::path arms50 = g_bvhFolder / "arms-50mb.bvh";
        const fs::path widest = g_bvhFolder / "widest.bvh";
        {
            // The block closes the stream at its end, so the file is complete on disk before its
            // path is handed out.
            std::ofstream out(armsOnly);
            WriteArms(out);
        }
        {
            std::ofstream out(arms50);
            WriteArms(out);
            WriteMotion(out, 50u << 20);
        }
        {
            std::ofstream out(widest);
            // One less than the limit, because the root counts as a joint too.
            WriteSiblings(out, bvhimport::MaxJoints - 1);
        }
        return std::vector<fs::path>{armsOnly, arms50, widest};
    }();
    return files.at(static_cast<std::size_t>(which));
}

const char* BenchFileLabel(int which)
{
    return which == kArmsOnly ? "1000 joints" : which == kArmsAnd50MB ? "1000 joints, 50 MB motion" : "10000 siblings";
}

// Opens the file anew in each pass, so the cost of opening counts here as it does for the reader.
void BM_BVHAnchorHierarchyLines(benchmark::State& state)
{
    const fs::path& path = BenchFile(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The lines the reader has to look at: up to the first frame line.
        std::ifstream in(path, std::ios::binary);
        std::string line;
        bytes = 0;
        bool motion = false;
        while (std::getline(in, line)) {
            // getline drops the newline; the 1 puts it back into the count.
            bytes += line.size() + 1;
            // "Frames:" and "Frame Time:" both pass this test, so the loop stops at the first line
            // of values, whose 24 kB are already counted. A file without a motion section is read
            // to its end.
            if (motion && line.rfind("Frame", 0) != 0) {
                break;
            }
            // Set only after the test above; otherwise the MOTION line itself would end the loop.
            motion = motion || line == "MOTION";
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetLabel(BenchFileLabel(static_cast<int>(state.range(0))));
    state.counters["file MB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
    // Every pass reads the same lines, so the last pass's count stands for each. The rate covers
    // the bytes read, not the whole file that "file MB" shows.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_BVHAnchorHierarchyLines)->Arg(kArmsOnly)->Arg(kArmsAnd50MB)->Arg(kWidest)->Unit(benchmark::kMillisecond);

// The skeleton lives inside the loop, so freeing it is timed along with reading it.
void BM_BVHReadSkeletonFile(benchmark::State& state)
{
    const fs::path& path = BenchFile(static_cast<int>(state.range(0)));
    std::size_t joints = 0;
    for (auto _ : state) {
        const bvhimport::Skeleton skeleton = bvhimport::ReadSkeletonFile(path.string());
        joints = skeleton.joints.size();
        benchmark::DoNotOptimize(joints);
    }
    state.SetLabel(BenchFileLabel(static_cast<int>(state.range(0))));
    state.counters["joints"] = static_cast<double>(joints);
    state.counters["file MB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
}
BENCHMARK(BM_BVHReadSkeletonFile)->Arg(kArmsOnly)->Arg(kArmsAnd50MB)->Arg(kWidest)->Unit(benchmark::kMillisecond);

// Takes the joints from the real reader, so both tree benchmarks build from the same list; they
// call this before their loops, which keeps the parsing out of the times.
std::vector<tavorin::BVHJoint> BenchJoints(int which)
{
    std::vector<tavorin::BVHJoint> joints;
    // The loop's range refers to a member of the returned skeleton, which keeps the whole
    // temporary alive until the loop ends.
    for (const bvhimport::ReadJoint& read : bvhimport::ReadSkeletonFile(BenchFile(which).string()).joints) {
        joints.push_back(read.joint);
    }
    return joints;
}

BVHSettings& BenchDialog()
{
    return *g_bvhFrame->GetBVHSettingsDialog(true);
}

// Found by window name: if the dialog names its tree differently, the cast gives null and there is
// nothing to dereference.
wxTreeCtrl& BenchTree(BVHSettings& dialog)
{
    return *dynamic_cast<wxTreeCtrl*>(dialog.FindWindow("bvh_settings_tree"));
}

// The same items, each appended under its parent's item as the list gives
// them, found through a table of node IDs; then expanded and the root selected.
void BM_BVHAnchorTreeByHand(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const std::vector<tavorin::BVHJoint> joints = BenchJoints(which);
    wxTreeCtrl& tree = BenchTree(BenchDialog());
    for (auto _ : state) {
        // Clearing is timed, so each pass after the first also pays for deleting the tree of the
        // pass before.
        tree.DeleteAllItems();
        const wxTreeItemId root = tree.AddRoot(joints.front().name);
        // Indexed by node ID, with one slot more than there are joints so that IDs from 1 up to
        // the joint count fit; slot 0 stays empty.
        std::vector<wxTreeItemId> itemOfNode(joints.size() + 1);
        itemOfNode[joints.front().nodeID] = root;
        for (std::size_t i = 1; i < joints.size(); ++i) {
            // Works only if a parent comes before its children in the list, since its item must
            // already be in the table.
            const wxTreeItemId item = tree.AppendItem(itemOfNode.at(joints[i].parentID), joints[i].name);
            // An entry with ID 0 gets no slot, so no other item can be placed under it.
            if (joints[i].nodeID != 0) {
                itemOfNode.at(joints[i].nodeID) = item;
            }
        }
        tree.ExpandAll();
        tree.SelectItem(root);
    }
    state.SetLabel(which == kWidest ? "10000 siblings" : "1000 joints");
    state.counters["items"] = static_cast<double>(tree.GetCount());
}
// The 50 MB file is left out because its hierarchy equals that of kArmsOnly and would give the
// same tree.
BENCHMARK(BM_BVHAnchorTreeByHand)->Arg(kArmsOnly)->Arg(kWidest)->Unit(benchmark::kMillisecond);

void BM_BVHCreateJointTree(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const std::vector<tavorin::BVHJoint> joints = BenchJoints(which);
    BVHSettings& dialog = BenchDialog();
    for (auto _ : state) {
        dialog.CreateJointTree(joints);
    }
    state.SetLabel(which == kWidest ? "10000 siblings" : "1000 joints");
    // Can be compared with the count of the tree built by hand: equal numbers mean both made as
    // many items.
    state.counters["items"] = static_cast<double>(BenchTree(dialog).GetCount());
}
BENCHMARK(BM_BVHCreateJointTree)->Arg(kArmsOnly)->Arg(kWidest)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The process ID keeps two runs at the same time from writing into, or deleting, each other's
    // files.
    g_bvhFolder = fs::temp_directory_path() / ("tavorin-bvh-bench-" + std::to_string(::getpid()));
    fs::create_directories(g_bvhFolder);
    // The result is held back so that the folder can be removed after the benchmarks have finished
    // with its files.
    const int result = tavorin::bench::RunOnMainFrame(
        argc, argv, [](TavorinStudioConfig& settings) { settings.createDialogsOnUse = true; },
        [](TavorinStudio& frame) {
            g_bvhFrame = &frame;
            // Without a handler a failed wxWidgets assertion opens no box that would wait for a
            // click.
            wxSetAssertHandler(nullptr);
        },
        [] { g_bvhFrame->GetBVHSettingsDialog(false).reset(); });
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be deleted leaves
    // the exit code as it was.
    fs::remove_all(g_bvhFolder, ignored);
    return result;
}
