/*
 * Drives the TOF viewer through its fixture and compares what the window shows with what it keeps
 * in the settings. Stored values that should shape the window are set before Make, which creates
 * it hidden; the panels come into being only with the first Show, so tests that look at them show
 * the window and pump events first. Type, Tick and Choose then work the named controls, while
 * Arrive lets a node be heard on a connection.
 */
#include <functional>

#include <wx/display.h>
#include <wx/graphics.h>

#include "wx/support/DialogTestKit.h"
#include "wx/tracking/TOFViewerFixture.h"

namespace studio::test {
namespace {

using TOFWindow = TOFViewer;

TEST_F(TOFWindow, StartsHiddenAndMakesItsGridOnTheFirstShow)
{
    Make();
    EXPECT_EQ(viewer->GetTitle(), "TOF Viewer");
    EXPECT_FALSE(viewer->IsShown());
    EXPECT_TRUE(viewer->GetPanels().empty());

    viewer->Show();
    Pump();
    // A copy of the pointers, so the comparison after hiding and showing again proves that the
    // same panels are kept and not made anew. Ten panels are 2 rows of 5 columns.
    const std::vector<TOFPanel*> first = viewer->GetPanels();
    ASSERT_EQ(first.size(), 10u);
    // Row by row: panel 1 right of panel 0, panel 5 below it.
    EXPECT_GT(first[1]->GetPosition().x, first[0]->GetPosition().x);
    EXPECT_EQ(first[1]->GetPosition().y, first[0]->GetPosition().y);
    EXPECT_EQ(first[5]->GetPosition().x, first[0]->GetPosition().x);
    EXPECT_GT(first[5]->GetPosition().y, first[0]->GetPosition().y);

    viewer->Hide();
    viewer->Show();
    Pump();
    EXPECT_EQ(viewer->GetPanels(), first);
}

TEST_F(TOFWindow, NumberFieldsRefuseWhatTheirRulesDoNotAllow)
{
    Make();
    viewer->Show();
    Pump();
    // Steps run in order on one window, so an accepted value stays for the following ones. For a
    // refused text, expected is the value stored before it. stored is a function because the
    // setting has to be read after typing.
    struct Step {
        const char* field;
        const char* text;
        bool accepted;
        std::function<std::int64_t()> stored;
        std::int64_t expected;
    };
    const std::vector<Step> steps = {
        {"tof_rows", "11", false, [this] { return settings.tofRows; }, 2},
        {"tof_rows", "0", false, [this] { return settings.tofRows; }, 2},
        {"tof_rows", "abc", false, [this] { return settings.tofRows; }, 2},
        {"tof_rows", "10", true, [this] { return settings.tofRows; }, 10},
        {"tof_cols", "11", false, [this] { return settings.tofCols; }, 5},
        {"tof_cols", "1", true, [this] { return settings.tofCols; }, 1},
        {"tof_spacing", "-1", false, [this] { return settings.tofSpacing; }, 10},
        {"tof_spacing", "101", false, [this] { return settings.tofSpacing; }, 10},
        {"tof_spacing", "100", true, [this] { return settings.tofSpacing; }, 100},
        {"tof_border", "11", false, [this] { return settings.tofBorder; }, 0},
        {"tof_border", "10", true, [this] { return settings.tofBorder; }, 10},
        {"tof_min", "-40000", true, [this] { return settings.tofMin; }, -40000},
        {"tof_max", "9 9", false, [this] { return settings.tofMax; }, 2000},
        {"tof_max", "70000", true, [this] { return settings.tofMax; }, 70000},
    };
    for (const Step& step : steps) {
        // Something else changed the stored group meanwhile: the window writes its whole copy back.
        settings.tofHeight = 1;
        Type(step.field, step.text);
        EXPECT_EQ(IsRed(step.field), !step.accepted) << step.field << " " << step.text;
        EXPECT_EQ(step.stored(), step.expected) << step.field << " " << step.text;
        // Holds for refused steps as well: the window writes its whole copy even when the typed
        // text is turned down.
        EXPECT_EQ(settings.tofHeight, 600) << step.field << " " << step.text;
    }
    // Ten rows were accepted while there were still 5 columns, which made 50 panels. Going down to
    // 1 column later needs only 10, but the others stay in the list.
    EXPECT_EQ(viewer->GetPanels().size(), 50u);
}

// A field that cannot be read must not block its partner: while min is red and its stored value
// stays 100, max still takes 3000. A valid number then clears min's mark.
TEST_F(TOFWindow, LettersInMinLeaveMaxFree)
{
    Make();
    viewer->Show();
    Pump();
    Type("tof_min", "x");
    EXPECT_TRUE(IsRed("tof_min"));
    EXPECT_FALSE(IsRed("tof_max"));
    Type("tof_max", "3000");
    EXPECT_TRUE(IsRed("tof_min"));
    EXPECT_FALSE(IsRed("tof_max"));
    EXPECT_EQ(settings.tofMax, 3000);
    EXPECT_EQ(settings.tofMin, 100);
    Type("tof_min", "200");
    EXPECT_FALSE(IsRed("tof_min"));
    EXPECT_EQ(settings.tofMin, 200);
}

// The window is not shown here, so these controls store their values before any panel exists.
TEST_F(TOFWindow, ControlsOtherThanFieldsAreWrittenToo)
{
    Make();
    Tick("tof_flip_hor", true);
    Tick("tof_flip_ver", true);
    Tick("tof_show_indexes", true);
    Choose("tof_rotate", 3);
    EXPECT_TRUE(settings.tofFlipHor);
    EXPECT_TRUE(settings.tofFlipVer);
    EXPECT_TRUE(settings.tofShowIndexes);
    EXPECT_EQ(settings.tofRotate, 3);
}

TEST_F(TOFWindow, AStoredRotationTheChoiceCannotShowStaysUntilAControlChanges)
{
    settings.tofRotate = 7;
    Make();
    EXPECT_EQ(Find<wxChoice>("tof_rotate")->GetSelection(), 0);
    EXPECT_EQ(viewer->GetViewSettings().rotate, 7);
    EXPECT_EQ(settings.tofRotate, 7);
    // Changing one control writes the state of all of them, so the 0 the choice displays now
    // replaces the stored 7.
    Tick("tof_flip_hor", true);
    EXPECT_EQ(settings.tofRotate, 0);
}

TEST_F(TOFWindow, ShrinkingTheGridHidesPanelsAndGrowingShowsTheSameOnes)
{
    Make();
    viewer->Show();
    Pump();
    const std::vector<TOFPanel*> made = viewer->GetPanels();
    Type("tof_rows", "1");
    ASSERT_EQ(viewer->GetPanels(), made);
    // With one row of 5 columns, panels 0 to 4 stay visible and 5 to 9 are hidden without leaving
    // the list.
    for (std::size_t index = 0; index < made.size(); ++index) {
        EXPECT_EQ(made[index]->IsShown(), index < 5) << index;
    }
    Type("tof_rows", "2");
    EXPECT_EQ(viewer->GetPanels(), made);
    for (TOFPanel* panel : made) {
        EXPECT_TRUE(panel->IsShown());
    }
}

TEST_F(TOFWindow, ListsTheNodesOfTheSelectedConnectionButNoGateway)
{
    Make();
    Arrive(1, kTOFGatewayHardware);
    Arrive(5);
    Arrive(6);
    EXPECT_EQ(viewer->GetNodeIds(), (std::vector<unsigned>{5, 6}));
    EXPECT_EQ(viewer->GetNodeChoice()->GetCount(), 2u);
    EXPECT_TRUE(viewer->GetNodeChoice()->IsEnabled());

    // Node 9 is heard on a connection that is not selected, so the list keeps its nodes.
    Arrive(9, kTOFNodeHardware, "COM2");
    EXPECT_EQ(viewer->GetNodeIds(), (std::vector<unsigned>{5, 6}));

    // With true as the last argument the update takes the node out of the list and out of the
    // choice.
    viewer->OnNodeUpdate("COM1", 6, true);
    EXPECT_EQ(viewer->GetNodeIds(), std::vector<unsigned>{5});
    EXPECT_EQ(viewer->GetNodeChoice()->GetCount(), 1u);
}

TEST_F(TOFWindow, ChoosingAnotherConnectionRefillsTheChoiceWithItsNodes)
{
    Make();
    Arrive(5);
    Arrive(6);
    settings.portStates["COM2"] = PORT_OPEN;
    Arrive(9, kTOFNodeHardware, "COM2");
    ASSERT_EQ(viewer->GetNodeIds(), (std::vector<unsigned>{5, 6}));

    // The selection starts the connection's node list afresh; its nodes come back as they are heard.
    ConnectionInfo other;
    other.portName = "COM2";
    frame->SelectConnection(other, false);
    Pump();
    EXPECT_TRUE(viewer->GetNodeIds().empty());
    EXPECT_EQ(viewer->GetNodeChoice()->GetCount(), 0u);
    EXPECT_FALSE(viewer->GetNodeChoice()->IsEnabled());

    Arrive(9, kTOFNodeHardware, "COM2");
    EXPECT_EQ(viewer->GetNodeIds(), std::vector<unsigned>{9});
    ASSERT_EQ(viewer->GetNodeChoice()->GetCount(), 1u);
    EXPECT_EQ(viewer->GetNodeChoice()->GetString(0), frame->NodeToStr(9, "COM2", 1));
    EXPECT_TRUE(viewer->GetNodeChoice()->IsEnabled());
    // The first node of a refilled list becomes the destination without anyone choosing it.
    EXPECT_EQ(viewer->GetDestID(), 9u);
}

TEST_F(TOFWindow, AConnectionOfOnlyAGatewayLeavesTheChoiceEmptyAndDisabled)
{
    Make();
    Arrive(1, kTOFGatewayHardware);
    EXPECT_TRUE(viewer->GetNodeIds().empty());
    EXPECT_EQ(viewer->GetNodeChoice()->GetCount(), 0u);
    EXPECT_FALSE(viewer->GetNodeChoice()->IsEnabled());
    // With no node to choose, the destination is 0xFFFF instead of a node's address.
    EXPECT_EQ(viewer->GetDestID(), 0xFFFFu);
}

TEST_F(TOFWindow, WithoutASelectedConnectionTheChoiceEmptiesAndIsDisabled)
{
    Make("");
    ASSERT_TRUE(frame->GetSerial().empty());
    // Puts an entry in by hand, since without a connection none would get there, to show that
    // UpdateNodeID empties the choice and does not merely leave it empty.
    viewer->GetNodeChoice()->Append("stale");
    viewer->GetNodeChoice()->SetSelection(0);
    viewer->UpdateNodeID(-1);
    EXPECT_EQ(viewer->GetNodeChoice()->GetCount(), 0u);
    EXPECT_FALSE(viewer->GetNodeChoice()->IsEnabled());
}

TEST_F(TOFWindow, StoredGeometryIsFittedIntoTheDisplay)
{
    settings.tofWidth = 20000;
    settings.tofHeight = 20000;
    Make();
    const int display = wxDisplay::GetFromWindow(viewer);
    // GetFromWindow gives wxNOT_FOUND when the window lies on no display; the first display is
    // used then, as the negative value would not be a valid index.
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0U : static_cast<unsigned>(display)).GetClientArea();
    EXPECT_EQ(viewer->GetRect(), area);
}

TEST_F(TOFWindow, StoredPositionIsUsedUnlessItIsMinusOne)
{
    settings.tofPosX = 120;
    settings.tofPosY = 90;
    // Above the window's least width and inside the tests' 1280 x 1024 display.
    settings.tofWidth = 1000;
    settings.tofHeight = 700;
    Make();
    EXPECT_EQ(viewer->GetPosition(), wxPoint(120, 90));
    EXPECT_EQ(viewer->GetSize(), wxSize(1000, 700));
}

TEST_F(TOFWindow, LeavesPlacementToTheToolkitForMinusOne)
{
    Make();
    // Only rules out that -1 was taken as a real coordinate; the actual place is up to the window
    // system.
    EXPECT_NE(viewer->GetPosition(), wxPoint(-1, -1));
}

TEST_F(TOFWindow, ClosingStoresTheGeometryAndHides)
{
    Make();
    viewer->Show();
    Pump();
    viewer->SetSize(333, 222, 1240, 680);
    viewer->Close();
    EXPECT_FALSE(viewer->IsShown());
    // Closing hides the window without destroying it, so the frame still hands out the same one.
    EXPECT_EQ(frame->GetTOFDialog(false).get(), viewer);
    EXPECT_EQ(settings.tofWidth, viewer->GetSize().x);
    EXPECT_EQ(settings.tofHeight, viewer->GetSize().y);
    EXPECT_EQ(settings.tofPosX, viewer->GetPosition().x);
    EXPECT_EQ(settings.tofPosY, viewer->GetPosition().y);
    // The checks above compare with the window's own figures; this one ties the width to the
    // number set, so the resize is known to have taken effect.
    EXPECT_EQ(settings.tofWidth, 1240);
}

TEST_F(TOFWindow, RendererSettingGivesEveryPanelItsRenderer)
{
    Make();
    viewer->Show();
    Pump();
    // Numbers 1 to 3 select the default renderer and 4 selects Cairo; 0 and 7 select none, yet the
    // panel must still produce a valid bitmap. wxWidgets returns the same renderer object on each
    // call, so comparing pointers is enough.
    struct Case {
        unsigned renderer;
        wxGraphicsRenderer* expected;
    };
    const Case cases[] = {
        {1, wxGraphicsRenderer::GetDefaultRenderer()}, {2, wxGraphicsRenderer::GetDefaultRenderer()},
        {3, wxGraphicsRenderer::GetDefaultRenderer()}, {4, wxGraphicsRenderer::GetCairoRenderer()},
        {0, nullptr},                                  {7, nullptr},
    };
    for (const Case& c : cases) {
        viewer->SetHardwareAcceleration(c.renderer);
        // The number is kept as given, even 7, which has no renderer.
        EXPECT_EQ(viewer->hardwareAcceleration, static_cast<int>(c.renderer));
        for (TOFPanel* panel : viewer->GetPanels()) {
            EXPECT_EQ(panel->GetRenderer(), c.expected) << c.renderer;
            EXPECT_TRUE(panel->GetBitmap().IsOk()) << c.renderer;
        }
    }
}

TEST_F(TOFWindow, NewPanelsTakeTheRendererOfTheSettings)
{
    // Set before the panels exist: they must pick up Cairo when they are made, without a call to
    // SetHardwareAcceleration from the test.
    settings.graphicsRenderer = 4;
    Make();
    viewer->Show();
    Pump();
    for (TOFPanel* panel : viewer->GetPanels()) {
        EXPECT_EQ(panel->GetRenderer(), wxGraphicsRenderer::GetCairoRenderer());
    }
}

}  // namespace
}  // namespace studio::test
