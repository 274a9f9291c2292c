// The 3-D view's costs: loading a model file of 10 MiB (two passes with wide
// formatted input, on the GUI thread), and whole frames under Mesa's software
// renderer at 800 x 600: 20 labelled nodes in the Normal view, the same in
// the Model view with both device models, one node with a 10 MiB model, and a
// frame after a resize (which sets up the projection and GL state again).
// Its own main starts the toolkit: run under xvfb-run. Frames are timed on
// the wall clock from the repaint request to the end of the paint.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "GlPaintWait.h"
#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "dll/DebugLog.h"
#include "wx/controls/GlPane.h"
#include "wx/controls/ModelObj.h"
#include "wx/frame/TavorinStudio.h"

namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;

// A working folder with the resource folder the view reads its models from.
struct Workspace {
    fs::path root;
    fs::path largeModel;

    Workspace()
    {
        // The process id keeps two runs at the same time out of each other's folder.
        root = fs::temp_directory_path() / ("tavorin-glpane-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "resource");
        for (const char* name : {"tavorin.xrs", "ZentaloMini.obj", "Zentalo-V.obj"}) {
            fs::copy_file(fs::path(TAVORIN_BUILD_DIR) / name, root / "resource" / name,
                          fs::copy_options::overwrite_existing);
        }
        largeModel = root / "large.obj";
        WriteSphere(largeModel, kModelFileLimit);
        // Changes the working folder of the whole process, and comes last so that relative paths
        // in the copies above still resolve from the old one.
        fs::current_path(root);
    }
    ~Workspace()
    {
        // With an error code remove_all reports a failed removal here instead of throwing out of
        // the destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // A sphere of latitude and longitude bands, as many as fit below the limit.
    static void WriteSphere(const fs::path& path, std::size_t limit)
    {
        std::string text;
        text.reserve(limit);
        const int bands = 300;
        char line[96];
        // Both poles are included, which gives 301 rows of 600 points, or 180600 vertices. They
        // are written without a look at the limit, so the limit must leave room for them.
        for (int lat = 0; lat <= bands; ++lat) {
            for (int lon = 0; lon < 2 * bands; ++lon) {
                const double theta = kPi * lat / bands;
                // Dividing by bands while lon runs to 2 * bands covers the full circle. The last
                // point stops one step short of it, so no vertex is doubled at the seam.
                const double phi = kPi * lon / bands;
                std::snprintf(line, sizeof(line), "v %.6f %.6f %.6f\n", std::sin(theta) * std::cos(phi),
                              std::sin(theta) * std::sin(phi), std::cos(theta));
                text += line;
            }
        }
        // Faces until the file would pass the limit.
        for (int lat = 0; lat < bands; ++lat) {
            for (int lon = 0; lon < 2 * bands; ++lon) {
                // Face indices in an OBJ file start at 1, and a row is 600 vertices long. The
                // modulo closes the band: for lat 0 and lon 599, a is 600 and b wraps to 1, with
                // 1200 and 601 below them.
                const int a = lat * 2 * bands + lon + 1;
                const int b = lat * 2 * bands + (lon + 1) % (2 * bands) + 1;
                const int written =
                    std::snprintf(line, sizeof(line), "f %d %d %d\nf %d %d %d\n", a, a + 2 * bands, b, b,
                                  a + 2 * bands, b + 2 * bands);
                // Tested before appending, so the two triangles of a patch go in together or not
                // at all, and the faces never take the file past the limit. Reaching it leaves the
                // sphere open at its far end.
                if (text.size() + static_cast<std::size_t>(written) > limit) {
                    std::ofstream(path, std::ios::binary) << text;
                    return;
                }
                text += line;
            }
        }
        std::ofstream(path, std::ios::binary) << text;
    }
};

// Not owned: main points it at its local Workspace while the benchmarks run, since a benchmark
// function receives nothing but its state.
Workspace* workspace = nullptr;

void BM_ModelLoad10MiB(benchmark::State& state)
{
    const auto size = fs::file_size(workspace->largeModel);
    std::size_t floats = 0;
    for (auto _ : state) {
        // A fresh object each round, so nothing carries over from the load before; its
        // construction and destruction are timed too.
        Model_OBJ model;
        model.Load(wxString(workspace->largeModel.string()), 1.02f);
        floats = model.GetVertices().size();
        if (!model.IsLoaded()) {
            state.SkipWithError("the model did not load");
        }
    }
    state.counters["MiB"] = static_cast<double>(size) / (1024.0 * 1024.0);
    // Nine floats make a triangle: three corners of three coordinates.
    state.counters["triangles"] = static_cast<double>(floats / 9);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ModelLoad10MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

struct ViewCase {
    TrackerViews_t view;
    unsigned nodes;
    bool largeModel;
    // Changes the width before each timed frame.
    bool resize;
};

tavorin::DeviceInfo Device(unsigned node, unsigned hardware)
{
    tavorin::ServiceResponseGetVersion version(tavorin::ServiceHardwareTypeID(hardware),
                                               tavorin::ServiceRevisionTypeID(1));
    tavorin::ServiceResponseGetSerialNr serial;
    // Built from the same hardware type as the version, so the two agree, and from the node
    // number.
    serial.serialNr = tavorin::DeviceInfo::ToSerialNr(tavorin::ServiceHardwareTypeID(hardware), node);
    return tavorin::DeviceInfo(node, tavorin::DEVICE_CONNECTION_ROUTED, version, serial);
}

void RunFrames(benchmark::State& state, const ViewCase& setup)
{
    wxGLAttributes attributes;
    attributes.PlatformDefaults().Defaults().EndList();
    if (!wxGLCanvas::IsDisplaySupported(attributes)) {
        // Clears the refused list first, as the calls below append to it. The fallback asks for a
        // 16-bit depth buffer.
        attributes.Reset();
        attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "3-D view", wxPoint(0, 0));
    auto* pane = new BasicGLPane(frame, attributes);
    frame->SetClientSize(800, 600);
    frame->Show();
    pane->SetView(setup.view);
    pane->SetLookAtEyeZ(10.0);
    for (unsigned node = 1; node <= setup.nodes; ++node) {
        // Even nodes get type 11 and odd ones 64, so a view of 20 holds ten of each. The red part
        // wraps at 256: node 7 gives 280, hence 24.
        pane->UpdateNode(node, Device(node, node % 2 == 0 ? 11 : 64), wxColour(40 * node % 256, 90, 200));
        tavorin::Sample sample;
        sample.orientationValid = true;
        // Cosine and sine of one angle keep the quaternion at unit length, while each node is
        // turned differently.
        sample.orientation = tavorin::Quaternion(std::cos(0.1 * node), std::sin(0.1 * node), 0, 0);
        pane->AddSample(node, sample);
    }
    pane->UpdateSettings(true, false, false, setup.largeModel ? wxString(workspace->largeModel.string()) : "", 1);
    // Two paints: the models load from the second on.
    for (int warm = 0; warm < 3; ++warm) {
        // Read before the repaint request, so a paint that follows at once still counts. These
        // rounds keep the loading of the models out of the timed loop.
        const unsigned before = pane->GetPaintCount();
        pane->Refresh();
        if (!tavorin::bench::WaitForPaint(*pane, before)) {
            state.SkipWithError("the view did not paint (no OpenGL?)");
            frame->Destroy();
            return;
        }
    }
    int width = 800;
    for (auto _ : state) {
        if (setup.resize) {
            // Alternates between 800 and 801, so each round is a real change of size. It happens
            // before the clock starts, so only what is left for the paint is measured.
            width = width == 800 ? 801 : 800;
            frame->SetClientSize(width, 600);
        }
        const unsigned before = pane->GetPaintCount();
        const auto start = std::chrono::steady_clock::now();
        pane->Refresh();
        // Asks for the pending paint right away; if it has already run, the wait below returns
        // without dispatching events.
        pane->Update();
        tavorin::bench::WaitForPaint(*pane, before);
        // Supplies the time that UseManualTime reports; the resize above is therefore left out.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    frame->Destroy();
    // Destroy only queues a top-level window for deletion. Idle processing carries it out, so this
    // frame is gone before the next benchmark opens its own.
    wxTheApp->ProcessIdle();
}

void BM_FrameNormal20Labelled(benchmark::State& state) { RunFrames(state, {TRACKER_VIEW_NORMAL, 20, false, false}); }
void BM_FrameModel20(benchmark::State& state) { RunFrames(state, {TRACKER_VIEW_MODEL, 20, false, false}); }
void BM_FrameOneLargeModel(benchmark::State& state) { RunFrames(state, {TRACKER_VIEW_MODEL, 1, true, false}); }
void BM_FrameNormal20AfterResize(benchmark::State& state) { RunFrames(state, {TRACKER_VIEW_NORMAL, 20, false, true}); }
BENCHMARK(BM_FrameNormal20Labelled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_FrameModel20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_FrameOneLargeModel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_FrameNormal20AfterResize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv)
{
    // Takes the benchmark flags out of argc and argv before the toolkit parses what remains.
    benchmark::Initialize(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "No DISPLAY: run under xvfb-run\n");
        return 0;
    }
    // The application object must exist before wxEntryStart; the toolkit owns it from here and
    // deletes it in the cleanup.
    wxApp::SetInstance(std::make_unique<wxApp>().release());
    if (!wxEntryStart(argc, argv)) {
        return 1;
    }
    {
        // The inner scope removes the folder before the toolkit shuts down, and after the last
        // benchmark has used its files.
        Workspace folder;
        workspace = &folder;
        ResetResourceDirCache();
        tavorin::debug::SetLevel(-100);
        benchmark::RunSpecifiedBenchmarks();
        workspace = nullptr;
    }
    wxEntryCleanup();
    return 0;
}
