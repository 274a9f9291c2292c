// Thin lines of several series written together: every pixel must end in
// the colour that filling each layer's spans in turn leaves, and nothing
// outside the spans may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "wx/controls/PlotSpanLayers.h"

namespace {

using plot::ColumnSpan;

constexpr int kSpanImageWidth = 37;
constexpr int kSpanImageHeight = 23;
// Rows are longer than the image: the padding must stay untouched.
constexpr int kSpanImageStride = (kSpanImageWidth + 3) * 4;
constexpr std::uint32_t kSpanBackground = 0x00ABCDEF;

struct SpanLayer {
    std::vector<ColumnSpan> spans;
    std::uint32_t pixel;
};

struct SpanLayersCase {
    std::string name;
    std::vector<SpanLayer> layers;
};

std::vector<unsigned char> Background()
{
    std::vector<unsigned char> image(static_cast<std::size_t>(kSpanImageStride) * kSpanImageHeight);
    for (std::size_t offset = 0; offset < image.size(); offset += 4) {
        std::memcpy(&image[offset], &kSpanBackground, 4);
    }
    return image;
}

// Each layer's spans filled in turn, bottom layer first.
std::vector<unsigned char> FilledInTurn(const std::vector<SpanLayer>& layers)
{
    std::vector<unsigned char> image = Background();
    for (const SpanLayer& layer : layers) {
        for (const ColumnSpan& span : layer.spans) {
            for (int row = span.top; row <= span.bottom; ++row) {
                std::memcpy(&image[static_cast<std::size_t>(row * kSpanImageStride + span.column * 4)], &layer.pixel, 4);
            }
        }
    }
    return image;
}

class SpanLayersWrite : public testing::TestWithParam<SpanLayersCase> {};

TEST_P(SpanLayersWrite, LeavesWhatFillingEachLayerInTurnLeaves)
{
    plot::SpanLayers held;
    for (const SpanLayer& layer : GetParam().layers) {
        held.Add(layer.spans, layer.pixel);
    }
    std::vector<unsigned char> image = Background();
    held.WriteTo(image.data(), kSpanImageStride);
    const std::vector<unsigned char> expected = FilledInTurn(GetParam().layers);
    ASSERT_NE(expected, Background());
    EXPECT_EQ(image, expected);
    EXPECT_TRUE(held.Empty());
    // Written once: a second write changes nothing.
    held.WriteTo(image.data(), kSpanImageStride);
    EXPECT_EQ(image, expected);
}

// More layers than an owner byte tells apart, each a span of its own rows
// in shared columns, so that later ones cover earlier ones.
std::vector<SpanLayer> ManyLayers()
{
    std::vector<SpanLayer> layers;
    for (int layer = 0; layer < 300; ++layer) {
        const int column = layer % kSpanImageWidth;
        const int top = (layer * 7) % kSpanImageHeight;
        const int bottom = std::min(kSpanImageHeight - 1, top + layer % 5);
        layers.push_back(SpanLayer{{{column, top, bottom}, {(column + 1) % kSpanImageWidth, 0, top}},
                                   0xFF000000U | static_cast<std::uint32_t>(layer * 2654435761U >> 8)});
    }
    return layers;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpanLayersWrite,
    testing::Values(
        SpanLayersCase{"OneLayer", {{{{0, 0, 0}, {5, 3, 9}, {36, 0, 22}}, 0xFF0000FF}}},
        SpanLayersCase{"TopLayerWinsWhereSpansOverlap",
                       {{{{4, 2, 10}, {5, 0, 22}}, 0xFFFF0000}, {{{4, 6, 8}, {5, 20, 22}}, 0xFF00FF00},
                        {{{4, 0, 3}, {6, 1, 1}}, 0xFF0000FF}}},
        SpanLayersCase{"SpansOfOneLayerOverlapEachOther", {{{{3, 1, 9}, {3, 4, 12}, {3, 4, 4}}, 0xFF102030}}},
        // An empty layer, and a span whose rows are upside down, add nothing.
        SpanLayersCase{"EmptyLayerAndInvertedSpan",
                       {{{{8, 5, 5}}, 0xFF111111}, {{}, 0xFF222222}, {{{8, 7, 3}, {9, 0, 1}}, 0xFF333333}}},
        // Columns right of the first eight-pixel word and at the image edges.
        SpanLayersCase{"EdgesAndWordTails",
                       {{{{0, 0, 22}, {36, 0, 22}, {17, 11, 11}}, 0xFFAA0000},
                        {{{35, 22, 22}, {9, 0, 0}, {16, 11, 12}}, 0xFF00AA00}}},
        SpanLayersCase{"MoreLayersThanOneOwnerByte", ManyLayers()}),
    [](const testing::TestParamInfo<SpanLayersCase>& info) { return info.param.name; });

TEST(SpanLayers, ClearDropsWhatIsHeld)
{
    plot::SpanLayers held;
    held.Add({{2, 2, 9}}, 0xFF00FF00);
    held.Clear();
    EXPECT_TRUE(held.Empty());
    std::vector<unsigned char> image = Background();
    held.WriteTo(image.data(), kSpanImageStride);
    EXPECT_EQ(image, Background());
}

}  // namespace
