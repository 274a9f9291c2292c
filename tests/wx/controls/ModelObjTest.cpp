// The OBJ loader on small files written by the test: centring and scaling,
// the accepted lines, faces it must not trust, the size limit, and paths
// that are not regular files.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/string.h>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "wx/controls/ModelObj.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::Pointwise;
using testing::FloatNear;

// Writes small OBJ files into a temporary folder, loads them through Model_OBJ and checks the
// resulting arrays, the state flags and the diagnostic lines. Vertices and normals come back as
// flat lists with three floats per corner, hence nine per triangle. Points are moved so that their
// mean lies at the origin and then scaled to the wanted size. Several tests load again into the
// same model, so each load has to replace the result and the flags of the one before.
constexpr const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// Every test gets a new fixture, and with it an empty folder and a model that has loaded nothing
// yet.
class ModelObj : public testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& content)
    {
        const fs::path path = folder.Path() / name;
        // Binary mode keeps the byte count exact, which the size limit test relies on. The stream
        // is a temporary and closes at the end of the statement, so the file is complete on
        // return; a file of the same name is overwritten.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Loads at size 1 and returns the texts of the diagnostic lines.
    std::vector<std::string> Load(const fs::path& path, float size = 1.0f)
    {
        // Has to exist before the load, as it collects only the lines logged during its life.
        tavorin::test::LogCapture capture(0);
        model.Load(wxString(path.string()), size);
        return capture.Texts();
    }

    tavorin::test::TempDir folder;
    Model_OBJ model;
};

TEST_F(ModelObj, TriangleIsCentredOnItsMeanWithOneNormalPerCorner)
{
    const fs::path path = Write("triangle.obj", kTriangle);
    EXPECT_THAT(Load(path), ElementsAre("Model resource: " + path.string() + " loading..."));
    ASSERT_TRUE(model.IsLoaded());
    EXPECT_FALSE(model.IsFailed());
    const float third = 1.0f / 3.0f;
    // The mean is (1/3, 1/3, 0), so the corner (1, 0, 0) becomes (2/3, -1/3, 0). The extent is 1
    // and the size 1, which leaves the scale at 1.
    EXPECT_THAT(model.GetVertices(), Pointwise(FloatNear(1e-6f), std::vector<float>{-third, -third, 0, 2 * third, -third,
                                                                                      0, -third, 2 * third, 0}));
    EXPECT_THAT(model.GetNormals(), Pointwise(FloatNear(1e-6f), std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

TEST_F(ModelObj, CubeGetsTheWantedEdgeAroundItsCornerMean)
{
    std::string cube;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the corner number choose x, y and z: corner 5 is binary 101 and gives
        // (2, 0, 2). Faces count from 1, so they call it 6.
        cube += "v " + std::to_string(corner & 1 ? 2 : 0) + " " + std::to_string(corner & 2 ? 2 : 0) + " " +
                std::to_string(corner & 4 ? 2 : 0) + "\n";
    }
    for (const char* face : {"1 2 4", "1 4 3", "5 6 8", "5 8 7", "1 2 6", "1 6 5", "3 4 8", "3 8 7", "1 3 7",
                             "1 7 5", "2 4 8", "2 8 6"}) {
        cube += std::string("f ") + face + "\n";
    }
    Load(Write("cube.obj", cube), 1.02f);
    ASSERT_TRUE(model.IsLoaded());
    // Twelve triangles, two for each side, with nine floats each: shared corners are stored again
    // for every face.
    ASSERT_EQ(model.GetVertices().size(), 12u * 9u);
    for (const float coordinate : model.GetVertices()) {
        EXPECT_NEAR(std::abs(coordinate), 0.51f, 1e-6f);
    }
    EXPECT_THAT(model.GetCenter(), ElementsAre(1.0f, 1.0f, 1.0f));
    // The wanted edge of 1.02 over the extent of 2 gives 0.51. Corners lie 1 away from the mean on
    // each axis, so every coordinate ends at plus or minus 0.51.
    EXPECT_FLOAT_EQ(model.GetScale(), 0.51f);
}

// Faces the loader cannot trust are dropped; the good face beside them stays.
TEST_F(ModelObj, OnlyFacesOfThreeValidIndicesAreStored)
{
    const std::string three = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // The last field is the expected length of both arrays: 9 for one stored triangle, 0 when no
    // face is left. Even then the file counts as loaded.
    const struct {
        const char* name;
        std::string content;
        std::size_t floats;
    } cases[] = {
        {"slash notation", three + "f 1/1/1 2/2/2 3/3/3\n", 0},
        {"four indices give the first three", three + "v 1 1 0\nf 1 2 3 4\n", 9},
        {"index 0", three + "f 0 1 2\nf 1 2 3\n", 9},
        {"index past the end", three + "f 1 2 4\nf 1 2 3\n", 9},
        {"relative indices", three + "f -1 -2 -3\nf 1 2 3\n", 9},
        {"two indices", three + "f 1 2\nf 1 2 3\n", 9},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Same file name and same model for each case; triangles kept from the case before would
        // show up as 18 floats instead of 9.
        Load(Write("faces.obj", test.content));
        ASSERT_TRUE(model.IsLoaded());
        EXPECT_EQ(model.GetVertices().size(), test.floats);
        EXPECT_EQ(model.GetNormals().size(), test.floats);
    }
}

TEST_F(ModelObj, FileWithoutVerticesLoadsEmpty)
{
    // The face refers to vertices that do not exist, and there is no mean to take over zero
    // points; the outcome is an empty model, not a failure.
    Load(Write("no-vertices.obj", "# faces only\nf 1 2 3\n"));
    EXPECT_TRUE(model.IsLoaded());
    EXPECT_TRUE(model.GetVertices().empty());
    EXPECT_TRUE(model.GetNormals().empty());
}

TEST_F(ModelObj, TenMebibytesLoadAndOneByteMoreFails)
{
    for (const std::size_t size : {kModelFileLimit, kModelFileLimit + 1}) {
        std::string content = kTriangle;
        // Each filler line has 101 bytes: two in front, 98 letters and the line end.
        const std::string filler = "# " + std::string(98, 'x') + "\n";
        while (content.size() + filler.size() <= size) {
            content += filler;
        }
        // The last line fills the gap exactly, with two bytes for the # and the line end. The gap
        // must be at least 2, or the subtraction wraps around. At ten mebibytes the 32 bytes of
        // the triangle and the full filler lines leave 9, so 7 letters are added; one byte more
        // makes it 8.
        content += "#" + std::string(size - content.size() - 2, 'y') + "\n";
        ASSERT_EQ(content.size(), size);
        const fs::path path = Write("large.obj", content);
        const std::vector<std::string> lines = Load(path);
        EXPECT_THAT(lines, ElementsAre("Model resource: " + path.string() + " loading...")) << size;
        // The second pass starts with a loaded model, so a failure must also clear the loaded
        // state.
        EXPECT_EQ(model.IsLoaded(), size == kModelFileLimit) << size;
        EXPECT_EQ(model.IsFailed(), size != kModelFileLimit) << size;
        if (size == kModelFileLimit) {
            EXPECT_EQ(model.GetVertices().size(), 9u);
        }
    }
}

// Only regular files are opened: a FIFO without a writer or a device would
// block or never end. Each of these returns at once.
TEST_F(ModelObj, PathsThatAreNotRegularFilesCannotBeOpened)
{
    const fs::path fifo = folder.Path() / "model.fifo";
    // The owner may read and write the FIFO, so it is turned down for its kind and not for lack of
    // permission.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder.Path() / "folder");
    for (const fs::path& path : {folder.Path() / "missing.obj", fifo, fs::path("/dev/zero"), folder.Path() / "folder"}) {
        SCOPED_TRACE(path.string());
        // The one line replaces the "loading..." line, unlike a file over the size limit, which is
        // announced as loading before it fails.
        EXPECT_THAT(Load(path), ElementsAre("Model resource: " + path.string() + " unable to open"));
        EXPECT_TRUE(model.IsFailed());
        EXPECT_FALSE(model.IsLoaded());
    }
    const fs::path triangle = Write("triangle.obj", kTriangle);
    // A link is judged by what it points to, so one to a regular file loads.
    fs::create_symlink(triangle, folder.Path() / "link.obj");
    Load(folder.Path() / "link.obj");
    EXPECT_TRUE(model.IsLoaded());
    EXPECT_EQ(model.GetVertices().size(), 9u);
}

// A vertex line with numbers missing keeps those of the vertex before it.
TEST_F(ModelObj, ShortVertexLineKeepsThePreviousValues)
{
    Load(Write("short.obj", "v 0 0 0\nv 2 0 0\nv 0 2\nf 1 2 3\n"));
    ASSERT_TRUE(model.IsLoaded());
    // Vertex 3 is (0, 2, 0): the z of vertex 2. Mean (2/3, 2/3, 0), scale 1/2.
    EXPECT_THAT(model.GetVertices(),
                Pointwise(FloatNear(1e-6f), std::vector<float>{-1.0f / 3, -1.0f / 3, 0, 2.0f / 3, -1.0f / 3, 0,
                                                               -1.0f / 3, 2.0f / 3, 0}));
}

TEST(ModelObjNormal, DegenerateTriangleKeepsItsZeroNormal)
{
    const float a[3] = {0, 0, 0};
    const float b[3] = {1, 1, 1};
    float normal[3] = {9, 9, 9};
    // Passing b twice makes one edge zero, and with it the cross product. Dividing by its length
    // of 0 would give NaN, and the 9s show that the zeros are really written.
    Model_OBJ::calculateNormal(normal, a, b, b);
    EXPECT_THAT(normal, ElementsAre(0.0f, 0.0f, 0.0f));
}

}  // namespace
