// The 3-D view's projection helpers and stroke font, without a GL context.
#include <gtest/gtest.h>

#include <cstring>

#include "wx/controls/GlHelpers.h"
#include "wx/controls/StrokeFont.h"

namespace {

// Checks the matrix maths and the glyph table behind the 3-D view against fixed numbers. A matrix
// is 16 values in OpenGL's column order, so a move along z sits at index 14. The perspective and
// look-at matrices are first checked term by term, then handed to the un-projection, which has to
// take window points back to known scene points. The font test reads the glyph table and its
// lookup functions directly.
GlMatrix Identity()
{
    GlMatrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

TEST(GlPaneHelpers, PerspectiveMatrixHasTheProjectionTerms)
{
    const auto matrix = PerspectiveMatrix(45.0, 2.0, 1.0, 50.0);
    ASSERT_TRUE(matrix);
    GlMatrix expected{};
    // Index 5 is 1 / tan(22.5 degrees) = 2.4142, from half the field of view; index 0 is the same
    // value divided by the aspect of 2.
    expected[0] = 1.2071067811865475;
    expected[5] = 2.414213562373095;
    // (near + far) / (near - far) = 51 / -49; index 14 is 2 * near * far / (near - far) = 100 /
    // -49.
    expected[10] = -1.0408163265306123;
    expected[11] = -1.0;
    expected[14] = -2.0408163265306123;
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR((*matrix)[i], expected[i], 1e-14) << i;
    }
    // Each of these inputs would put a zero in a divisor, so the result has to come back empty.
    EXPECT_FALSE(PerspectiveMatrix(45.0, 0.0, 1.0, 50.0)) << "aspect 0";
    EXPECT_FALSE(PerspectiveMatrix(45.0, 1.0, 5.0, 5.0)) << "near equal to far";
    EXPECT_FALSE(PerspectiveMatrix(0.0, 1.0, 1.0, 50.0)) << "no field of view";
}

TEST(GlPaneHelpers, LookAtAlongMinusZIsAMoveByTheEye)
{
    const GlMatrix matrix = LookAtMatrix(0, 0, 2.5, 0, 0, 0, 0, 1, 0);
    GlMatrix expected = Identity();
    expected[14] = -2.5;
    for (int i = 0; i < 16; ++i) {
        EXPECT_DOUBLE_EQ(matrix[i], expected[i]) << i;
    }
}

TEST(GlPaneHelpers, UnProjectMapsWindowPointsIntoTheScene)
{
    const int viewport[4] = {0, 0, 100, 100};
    const GlMatrix identity = Identity();
    const auto perspective = PerspectiveMatrix(45.0, 1.0, 1.0, 50.0);
    ASSERT_TRUE(perspective);
    const GlMatrix lookAt = LookAtMatrix(0, 0, 2.5, 0, 0, 0, 0, 1, 0);
    // The matrices are held by reference, so the locals above must outlive this table.
    const struct {
        const char* name;
        const GlMatrix& model;
        const GlMatrix& projection;
        double window[3];
        double scene[3];
    } cases[] = {
        {"identity, centre", identity, identity, {50, 50, 0.5}, {0, 0, 0}},
        {"identity, corner", identity, identity, {0, 0, 0}, {-1, -1, -1}},
        {"camera, centre of the near plane", lookAt, *perspective, {50, 50, 0}, {0, 0, 1.5}},
        {"camera, corner of the near plane", lookAt, *perspective, {0, 0, 0}, {-0.41421356, -0.41421356, 1.5}},
    };
    // On a 100-pixel viewport, window 50 maps to 0 and window 0 to -1. With the eye at z 2.5 the
    // near plane lies at 2.5 - 1 = 1.5, and its corner is tan(22.5 degrees) * 1 = 0.4142 off the
    // axis.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        double scene[3] = {};
        ASSERT_EQ(myGluUnProject(test.window[0], test.window[1], test.window[2], test.model.data(),
                                 test.projection.data(), viewport, &scene[0], &scene[1], &scene[2]),
                  1);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(scene[axis], test.scene[axis], 1e-8) << axis;
        }
    }
}

TEST(GlPaneHelpers, UnProjectOfASingularMatrixLeavesTheOutputs)
{
    const int viewport[4] = {0, 0, 100, 100};
    const GlMatrix zero{};
    const GlMatrix identity = Identity();
    // Distinct start values show a write to an output, or a swap between two of them.
    double x = 7.0;
    double y = 8.0;
    double z = 9.0;
    EXPECT_EQ(myGluUnProject(50, 50, 0.5, zero.data(), identity.data(), viewport, &x, &y, &z), 0);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(y, 8.0);
    EXPECT_EQ(z, 9.0);
}

// Read through our declaration of the library's layout: a wrong layout shows
// here as a wrong name, count or width.
TEST(GlPaneHelpers, StrokeFontTableHasTheRomanGlyphs)
{
    const strokefont::Font& font = strokefont::Roman();
    EXPECT_STREQ(font.name, "Roman");
    EXPECT_EQ(font.glyphCount, 128);
    for (unsigned c = 0; c < 32; ++c) {
        EXPECT_EQ(strokefont::RomanGlyph(c), nullptr) << c;
    }
    // The space has a glyph with a width but no strokes, unlike the control characters above,
    // which have no glyph.
    const struct {
        unsigned character;
        int strokes;
        float width;
    } glyphs[] = {{' ', 0, 104.762f}, {'!', 2, 26.6238f}, {'A', 3, 80.4905f}};
    for (const auto& expected : glyphs) {
        const strokefont::Glyph* glyph = strokefont::RomanGlyph(expected.character);
        ASSERT_NE(glyph, nullptr) << expected.character;
        EXPECT_EQ(glyph->strokeCount, expected.strokes) << expected.character;
        EXPECT_NEAR(glyph->width, expected.width, 1e-3f) << expected.character;
    }
    // 200 lies past the table's 128 entries, while 7 lies inside it but has no glyph; both advance
    // by 0.
    EXPECT_EQ(strokefont::RomanGlyph(200), nullptr);
    EXPECT_EQ(strokefont::RomanAdvance(200), 0.0f);
    EXPECT_EQ(strokefont::RomanAdvance(7), 0.0f);
}

}  // namespace
