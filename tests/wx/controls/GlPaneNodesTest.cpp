// The 3-D view's node bookkeeping: the drawing order with its hidden nodes,
// the labels handed back, and the orientation reset through the library.
#include "GlPaneFixture.h"

#include <gmock/gmock.h>

#include "wx/app/GuiLibrary.h"
#include "wx/support/GuiLibraryFakes.h"

namespace {

using testing::ElementsAre;

using GlPaneNodes = studio::test::GlPaneTest;

// Drives the view's node list through its public calls and reads it back. Orders, node updates and
// samples go in, and GetNodeOrder returns three parallel lists of nodes, hidden flags and labels.
// Reset walks the same list, narrowed by the selection, and its library calls are recorded by a
// scripted library.
TEST_F(GlPaneNodes, ShortHiddenListHidesOnlyTheEntriesItHas)
{
    pane->UpdateNode(2, studio::test::Identity(2, 11, 42), *wxRED);
    // Two flags for three nodes: node 3 has none and counts as shown.
    pane->SetNodeOrder({1, 2, 3}, {false, true});
    std::vector<unsigned> order;
    std::vector<bool> hidden;
    std::vector<wxString> labels;
    pane->GetNodeOrder(order, hidden, labels);
    EXPECT_THAT(order, ElementsAre(1u, 2u, 3u));
    EXPECT_THAT(hidden, ElementsAre(false, true, false));
    EXPECT_THAT(labels, ElementsAre("", "42", ""));

    // The vectors are appended to, not cleared.
    pane->GetNodeOrder(order, hidden, labels);
    EXPECT_THAT(order, ElementsAre(1u, 2u, 3u, 1u, 2u, 3u));
    EXPECT_EQ(hidden.size(), 6u);
    EXPECT_EQ(labels.size(), 6u);
}

TEST_F(GlPaneNodes, SamplesListTheirNodesOnceAndOnlyTheSelectedOne)
{
    // A default sample, without the orientation the helper fills in, still lists its node.
    pane->AddSample(3, tavorin::Sample());
    pane->AddSample(5, studio::test::OrientedSample({}));
    pane->AddSample(3, tavorin::Sample());
    pane->SetSelectedNode(5);
    // Node 5 is selected by now, so the sample of node 7 must not add it.
    pane->AddSample(7, studio::test::OrientedSample({}));
    std::vector<unsigned> order;
    std::vector<bool> hidden;
    std::vector<wxString> labels;
    pane->GetNodeOrder(order, hidden, labels);
    EXPECT_THAT(order, ElementsAre(3u, 5u));

    pane->ClearNodeIDs();
    order.clear();
    pane->GetNodeOrder(order, hidden, labels);
    EXPECT_TRUE(order.empty());
}

TEST_F(GlPaneNodes, ResetRestartsTheOrientationOfTheNodesShown)
{
    const auto library = std::make_shared<studio::test::ScriptedGuiLibrary>();
    // The installed library outlives this test, so the previous one is put back at the end. The
    // checks between are EXPECTs, which do not return early and skip that.
    const auto previous = SetGuiLibrary(library);
    pane->SetNodeOrder({3, 5}, {false, false});
    pane->Reset("COM1");
    EXPECT_THAT(library->calls, ElementsAre("OrientationUpdate(\"COM1\", 3)", "OrientationUpdate(\"COM1\", 5)"));
    library->calls.clear();
    pane->SetSelectedNode(5);
    pane->Reset("COM1");
    EXPECT_THAT(library->calls, ElementsAre("OrientationUpdate(\"COM1\", 5)"));
    SetGuiLibrary(previous);
}

}  // namespace
