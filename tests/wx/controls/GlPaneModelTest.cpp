// The Model view's device models: read lazily from the resource directory
// (loose files beside the archive, as the build puts them) from the second
// paint on, the user's model file for every node, replacement by a new
// scale, and a user file that is not a regular file.
#include "GlPaneFixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <wx/filename.h>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "wx/controls/ModelObj.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/support/BuildPaths.h"

namespace {

namespace fs = std::filesystem;
using studio::test::PixelAt;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::Not;

const wxColour kGlPaneModelOrange(255, 128, 0);

// The model lines of the diagnostic log.
std::vector<std::string> ModelLines(tavorin::test::LogCapture& capture)
{
    std::vector<std::string> lines;
    for (const std::string& text : capture.Texts()) {
        if (text.rfind("Model resource", 0) == 0) {
            lines.push_back(text);
        }
    }
    return lines;
}

// The largest extent of a model's vertices.
float Extent(const Model_OBJ& model)
{
    float largest = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        float low = 0.0f;
        float high = 0.0f;
        for (std::size_t i = static_cast<std::size_t>(axis); i < model.GetVertices().size(); i += 3) {
            low = std::min(low, model.GetVertices()[i]);
            high = std::max(high, model.GetVertices()[i]);
        }
        largest = std::max(largest, high - low);
    }
    return largest;
}

class GlPaneModel : public studio::test::GlPaneTest {
protected:
    // A portable resource folder in the working directory: the archive and
    // the models the build copied beside it (the mini model only when asked).
    void SetUp() override
    {
        const fs::path built = fs::path(studio::test::StudioBuildDir());
        fs::create_directory(folder.Path() / "resource");
        fs::copy_file(built / "tavorin.xrs", folder.Path() / "resource" / "tavorin.xrs");
        for (const char* model : {"ZentaloMini.obj", "Zentalo-V.obj"}) {
            fs::copy_file(built / model, folder.Path() / "resource" / model);
        }
        ResetResourceDirCache();
        GlPaneTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_EQ(GetResourceDir(), "resource/");
        pane->SetView(TRACKER_VIEW_MODEL);
    }
    void TearDown() override
    {
        GlPaneTest::TearDown();
        ResetResourceDirCache();
    }

    tavorin::test::TempDir folder{true};
};

TEST_F(GlPaneModel, ModelsLoadFromTheSecondPaintInTheModelView)
{
    // The fixture's paint was in the Normal view; this fresh view has its
    // first paint in the Model view.
    pane->Destroy();
    pane = new BasicGLPane(frame, [] {
        wxGLAttributes attributes;
        attributes.PlatformDefaults().Defaults().EndList();
        if (!wxGLCanvas::IsDisplaySupported(attributes)) {
            attributes.Reset();
            attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
        }
        return attributes;
    }());
    frame->SendSizeEvent();
    pane->SetView(TRACKER_VIEW_MODEL);
    {
        tavorin::test::LogCapture capture(0);
        ASSERT_TRUE(Paint());
        EXPECT_THAT(ModelLines(capture), ElementsAre()) << "the first paint loads nothing";
    }
    tavorin::test::LogCapture capture(0);
    ASSERT_TRUE(Paint());
    EXPECT_THAT(ModelLines(capture),
                ElementsAre("Model resource: resource/ZentaloMini.obj loading...",
                            "Model resource: 'resource/ZentaloMini.obj' loaded",
                            "Model resource: resource/Zentalo-V.obj loading...",
                            "Model resource: 'resource/Zentalo-V.obj' loaded", "Model resource:  unable to open",
                            "Model resource: '' failed to load"));
    EXPECT_TRUE(pane->IsModelActive(MODEL_ANY));
    EXPECT_TRUE(pane->IsModelActive(MODEL_MINI));
    EXPECT_FALSE(pane->IsModelActive(MODEL_USER)) << "an empty user file is never used";
    EXPECT_NEAR(Extent(pane->GetModel(MODEL_MINI)), 1.02f, 1e-5f);

    // A failed slot is not tried again.
    tavorin::test::LogCapture again(0);
    ASSERT_TRUE(Paint());
    EXPECT_THAT(ModelLines(again), ElementsAre());

    pane->SetView(TRACKER_VIEW_NORMAL);
    EXPECT_FALSE(pane->IsModelActive(MODEL_ANY));
    EXPECT_FALSE(pane->IsModelActive(MODEL_MINI));
}

TEST_F(GlPaneModel, NewScaleReplacesEverySlotAndReloadsAtTheNewSize)
{
    ASSERT_TRUE(Paint());
    ASSERT_TRUE(pane->GetModel(MODEL_V).IsLoaded());
    pane->UpdateSettings(false, false, false, "", 50);
    EXPECT_FALSE(pane->GetModel(MODEL_V).IsLoaded()) << "replaced by an empty model";
    EXPECT_FALSE(pane->IsModelActive(MODEL_ANY));
    ASSERT_TRUE(Paint());
    EXPECT_TRUE(pane->IsModelActive(MODEL_ANY));
    EXPECT_NEAR(Extent(pane->GetModel(MODEL_MINI)), 2.0f, 1e-5f);
    EXPECT_NEAR(Extent(pane->GetModel(MODEL_V)), 2.0f, 1e-5f);
}

TEST_F(GlPaneModel, MissingDeviceModelLeavesItsSlotInactive)
{
    fs::remove(folder.Path() / "resource" / "ZentaloMini.obj");
    ASSERT_TRUE(Paint());
    EXPECT_TRUE(pane->GetModel(MODEL_MINI).IsFailed());
    EXPECT_FALSE(pane->IsModelActive(MODEL_MINI));
    EXPECT_TRUE(pane->IsModelActive(MODEL_V));
    EXPECT_TRUE(pane->IsModelActive(MODEL_ANY));
}

// With a user file every node is drawn with it, whatever its kind; a user
// file that is a FIFO fails at once and the nodes are drawn as boxes.
TEST_F(GlPaneModel, UserFileIsUsedForEveryNodeAndAFifoFailsAtOnce)
{
    const fs::path triangle = folder.Path() / "triangle.obj";
    std::ofstream(triangle) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    AddNode(1, 5, kGlPaneModelOrange, {});
    pane->UpdateSettings(false, false, false, wxString(triangle.string()), 1);
    ASSERT_TRUE(Paint());
    ASSERT_TRUE(pane->IsModelActive(MODEL_USER));
    ASSERT_TRUE(Paint());
    wxColour centre = PixelAt(Capture(), 160, 120);
    // The flat triangle in the node's colour, lit: red above green above blue.
    EXPECT_GT(centre.Red(), centre.Green());
    EXPECT_GT(centre.Green(), centre.Blue());

    const fs::path fifo = folder.Path() / "model.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    pane->UpdateSettings(false, false, false, wxString(fifo.string()), 1);
    tavorin::test::LogCapture capture(0);
    ASSERT_TRUE(Paint());
    EXPECT_THAT(ModelLines(capture), ElementsAre("Model resource: " + fifo.string() + " unable to open",
                                                 "Model resource: '" + fifo.string() + "' failed to load"));
    EXPECT_FALSE(pane->IsModelActive(MODEL_USER));
    // A box of kind -1: its high X face, green, looks at the camera.
    centre = PixelAt(Capture(), 160, 120);
    EXPECT_GT(centre.Green(), centre.Red());
    EXPECT_GT(centre.Green(), centre.Blue());
}

class GlPaneModelScreenshot : public GlPaneModel {
protected:
    GlPaneModelScreenshot() { viewSize = wxSize(480, 360); }
};

// A picture for a person to look at: both device models, turned a little.
TEST_F(GlPaneModelScreenshot, BothDeviceModels)
{
    pane->UpdateNode(1, studio::test::Identity(1, 11, 1), wxColour(220, 60, 60));
    pane->UpdateNode(2, studio::test::Identity(2, 64, 2), wxColour(60, 90, 220));
    pane->AddSample(1, studio::test::OrientedSample({0.9238795, 0.3826834, 0, 0}));
    pane->AddSample(2, studio::test::OrientedSample({0.9238795, 0.3826834, 0, 0}));
    pane->UpdateSettings(true, false, true, "", 1);
    pane->SetLookAtEyeZ(6.0);
    ASSERT_TRUE(Paint());
    ASSERT_TRUE(Paint());
    EXPECT_TRUE(pane->IsModelActive(MODEL_MINI));
    EXPECT_TRUE(pane->IsModelActive(MODEL_V));
    SaveFrame("GlPaneModel");
}

}  // namespace
