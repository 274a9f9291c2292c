// The render thread's loop driven on the test's own thread: slices are
// counted through the sleep call, never timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wx/controls/PlotRenderLoop.h"

namespace {

// Records the loop's calls in order: "stop?", "sleep", "render".
struct ScriptedLoop {
    plot::RenderRequests requests;
    std::vector<std::string> calls;
    std::vector<bool> sizeChangedSeen;
    int interval = 50;
    int renderMs = 0;
    // The slice during which a stop is requested (1-based); 0 never.
    int stopDuringSlice = 0;
    bool stop = false;
    int slices = 0;

    void Run()
    {
        plot::RenderLoopCalls loop;
        loop.interval = [this] { return interval; };
        loop.render = [this](bool sizeChanged) {
            calls.push_back("render");
            sizeChangedSeen.push_back(sizeChanged);
            return renderMs;
        };
        loop.stopRequested = [this] {
            calls.push_back("stop?");
            return stop;
        };
        loop.sleepSlice = [this] {
            calls.push_back("sleep");
            ++slices;
            if (slices == stopDuringSlice) {
                stop = true;
            }
        };
        plot::RunRenderLoop(requests, loop);
    }
};

TEST(PlotRenderLoop, SleepsTheIntervalInSlicesAndStopsWithinOne)
{
    ScriptedLoop loop;
    loop.stopDuringSlice = 3;
    loop.Run();
    const std::vector<std::string> expected{"stop?", "stop?", "sleep", "stop?", "sleep", "stop?", "sleep", "stop?"};
    EXPECT_EQ(loop.calls, expected);
    EXPECT_EQ(loop.slices, 3);
}

TEST(PlotRenderLoop, AFullRoundAsksForTenSlicesOfAFiftyMillisecondInterval)
{
    ScriptedLoop loop;
    // Stop in the first slice of the second round.
    loop.stopDuringSlice = 11;
    loop.Run();
    EXPECT_EQ(loop.slices, 11);
    int checksBeforeSlices = 0;
    for (std::size_t index = 1; index < loop.calls.size(); ++index) {
        if (loop.calls[index] == "sleep") {
            EXPECT_EQ(loop.calls[index - 1], "stop?");
            ++checksBeforeSlices;
        }
    }
    EXPECT_EQ(checksBeforeSlices, 11);
    EXPECT_EQ(std::count(loop.calls.begin(), loop.calls.end(), "render"), 0);
}

TEST(PlotRenderLoop, RendersOncePerRequestWithTheSizeFlagAndSleepsWhatIsLeft)
{
    ScriptedLoop loop;
    loop.requests.ReDraw(false);
    loop.requests.ReDraw(true);
    loop.renderMs = 30;
    // 50 - 30 ms leaves four slices; stop in the second round's first.
    loop.stopDuringSlice = 5;
    loop.Run();
    EXPECT_EQ(loop.sizeChangedSeen, std::vector<bool>{true});
    EXPECT_EQ(loop.slices, 5);
    bool sizeChanged = true;
    EXPECT_FALSE(loop.requests.Take(sizeChanged));
    EXPECT_FALSE(sizeChanged);
}

TEST(PlotRenderLoop, ARenderLongerThanTheIntervalStartsOverAtOnce)
{
    ScriptedLoop loop;
    loop.requests.ReDraw(false);
    loop.renderMs = 48;
    loop.stopDuringSlice = 1;
    loop.Run();
    // Render, no slice (2 ms left), then a full round's first slice.
    const std::vector<std::string> expected{"stop?", "render", "stop?", "stop?", "sleep", "stop?"};
    EXPECT_EQ(loop.calls, expected);
}

TEST(PlotRenderLoop, PaintsPerRenderNeverDividesByZero)
{
    struct Case {
        int interval;
        int paints;
    };
    const Case cases[] = {{200, 8}, {50, 2}, {25, 1}, {10, 1}, {0, 1}, {-5, 1}, {60, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(plot::PaintsPerRender(c.interval), c.paints) << c.interval;
    }
}

}  // namespace
