/*
 * Feeds samples with made-up zone readings straight into the time-of-flight viewer and checks
 * which panel takes them and what that panel draws. A sample passes the node and channel checks,
 * is placed by a layout read from the node's settings or by the 640-value fallback, and becomes
 * levels that a panel turns into a bitmap. The layout is kept between samples, so the order of
 * giving settings, announcing a configuration and adding a sample decides the outcome in many
 * tests. Values in the settings member must be set before the viewer is made, while later changes
 * go through its controls. The last group saves composed pictures as PNG files.
 */
#include <algorithm>
#include <chrono>

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/imagpng.h>
#include <wx/stattext.h>

#include "wx/tracking/TOFViewerFixture.h"

namespace studio::test {
namespace {

using TOFRouting = TOFViewer;

// The levels a panel shows for `values` on a 16-bit word and the default scale.
std::vector<std::int32_t> TOFLevelsOf(const std::vector<double>& values, std::size_t zones = 64)
{
    // Zones past the end of the values keep the no-target level, so a short sample still gives a
    // full picture.
    std::vector<std::int32_t> levels(zones, tof::kNoTarget);
    for (std::size_t zone = 0; zone < zones && zone < values.size(); ++zone) {
        // The word size and scale limits are fixed here, so the result matches a panel just while
        // the viewer works with 16 bits, Min 100 and Max 2000.
        levels[zone] = tof::ZoneLevel(values[zone], 16, 100, 2000);
    }
    return levels;
}

// The expected panels follow ((counter - 1) / mod % interlacingFactor) * (sensorCount /
// interlacingFactor). With 8/4/2 and counter 5 that is 4 / 2 % 4 = 2, times a group size of 2, so
// panel 4.
TEST_F(TOFRouting, InterlacedSamplesLandInTheirGroupsPanel)
{
    MakeWithNode5();
    struct Case {
        unsigned sensorCount, interlacingFactor, mod;
        std::vector<std::uint32_t> counters;
        std::vector<std::size_t> panels;
    };
    // Counter 0 belongs to the last group: the unsigned 0 - 1 wraps to 4294967295, which leaves 3
    // modulo 4. A factor and mod of 0 cannot be divided by, and there each sample goes to panel 0.
    const Case cases[] = {
        {4, 4, 1, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 0}},
        {4, 2, 1, {1, 2}, {0, 2}},
        {2, 2, 2, {1, 2, 3, 4}, {0, 0, 1, 1}},
        {8, 4, 2, {1, 3, 5, 7}, {0, 2, 4, 6}},
        {4, 4, 1, {0}, {3}},
        {4, 0, 0, {1, 2}, {0, 0}},
    };
    for (const Case& c : cases) {
        // The settings must be in place before the first sample after the choice, because that
        // sample reads them and the layout then stays.
        GiveTOFSettings(5, c.sensorCount, c.interlacingFactor, c.mod);
        Choose("tof_node", 0);  // forgets the last layout and empties the pictures
        std::set<std::size_t> filled;
        for (std::size_t step = 0; step < c.counters.size(); ++step) {
            // The offset differs for each counter, so a picture left from an earlier step cannot
            // pass for the new one: counter 1 starts at 170 and counter 5, which lands in the same
            // panel, at 250.
            const std::vector<double> values = Ramp(64, 150.0 + 20.0 * c.counters[step]);
            viewer->AddSample("COM1", 5, TOFSample(c.counters[step], values));
            EXPECT_EQ(viewer->GetPanels()[c.panels[step]]->GetLevels(), TOFLevelsOf(values))
                << c.sensorCount << "/" << c.interlacingFactor << "/" << c.mod << " counter " << c.counters[step];
            filled.insert(c.panels[step]);
        }
        // A sample holds 64 values, enough for one picture, so even in a group of two sensors just
        // the group's first panel fills and its neighbour stays empty.
        for (std::size_t index = 0; index < viewer->GetPanels().size(); ++index) {
            EXPECT_EQ(viewer->GetPanels()[index]->GetLevels().empty(), filled.count(index) == 0)
                << c.sensorCount << "/" << c.interlacingFactor << "/" << c.mod << " panel " << index;
        }
    }
}

// No settings were given for the node, so the 640 values on channel 9 are taken as ten pictures of
// 64 zones, one after the other.
TEST_F(TOFRouting, WithoutSettingsTenPackedSensorsFillTenPictures)
{
    MakeWithNode5();
    const std::vector<double> values = Ramp(640, 100.0);
    viewer->AddSample("COM1", 5, TOFSample(1, values));
    ASSERT_TRUE(viewer->GetLayout().packedFrames);
    for (std::size_t index = 0; index < 10; ++index) {
        // Slice 1 covers values 64 to 127, readings 164 to 227. As the ramp never repeats a
        // reading, it shows when a slice starts at the wrong place.
        const std::vector<double> slice(values.begin() + 64 * index, values.begin() + 64 * (index + 1));
        EXPECT_EQ(viewer->GetPanels()[index]->GetLevels(), TOFLevelsOf(slice)) << index;
    }
}

TEST_F(TOFRouting, PackedSlicesGoOnlyToPanelsThatExist)
{
    // Set before the viewer is made, this decides how many panels are created: two columns in two
    // rows give four, and the last six of the ten slices have nowhere to go.
    settings.tofCols = 2;
    MakeWithNode5();
    ASSERT_EQ(viewer->GetPanels().size(), 4u);
    const std::vector<double> values = Ramp(640, 100.0);
    viewer->AddSample("COM1", 5, TOFSample(1, values));
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(viewer->GetPanels()[index]->GetLevels().size(), 64u) << index;
    }
}

TEST_F(TOFRouting, HiddenPanelsStillTakeTheirPackedSlices)
{
    MakeWithNode5();
    // Typing a row count into the open viewer hides the second row but keeps its panels, unlike a
    // smaller grid set beforehand. Panel 9 can therefore still take the last slice.
    Type("tof_rows", "1");
    viewer->AddSample("COM1", 5, TOFSample(1, Ramp(640, 100.0)));
    EXPECT_FALSE(viewer->GetPanels()[9]->IsShown());
    EXPECT_EQ(viewer->GetPanels()[9]->GetLevels().size(), 64u);
}

TEST_F(TOFRouting, OneValueShortOfTheFallbackShowsNothingAndAsksAgain)
{
    MakeWithNode5();
    // 639 values are one short of 10 x 64. The sample is dropped as a whole instead of filling the
    // nine complete slices, and the layout stays invalid so that the next sample tries again.
    viewer->AddSample("COM1", 5, TOFSample(1, Ramp(639, 100.0)));
    EXPECT_FALSE(viewer->GetLayout().layoutValid);
    for (TOFPanel* panel : viewer->GetPanels()) {
        EXPECT_TRUE(panel->GetLevels().empty());
    }
    // The next sample asks for the node's settings again, and now finds them.
    GiveTOFSettings(5, 4, 4, 1);
    viewer->AddSample("COM1", 5, TOFSample(2, Ramp(64, 100.0)));
    EXPECT_TRUE(viewer->GetLayout().layoutValid);
    // Counter 2 with four interlaced sensors belongs to the second panel, so the layout came from
    // the settings and not from the fallback.
    EXPECT_EQ(viewer->GetPanels()[1]->GetLevels().size(), 64u);
}

TEST_F(TOFRouting, OnlyTheChosenNodesSamplesOnItsChannelCount)
{
    // The viewer is made without a node here, because the first sample has to arrive while nothing
    // is chosen.
    Make();
    viewer->Show();
    Pump();
    GiveTOFSettings(5, 4, 4, 1);
    // No node chosen.
    viewer->AddSample("COM1", 5, TOFSample(1, Ramp(64, 100.0)));
    Arrive(5);
    // Another node, and a sample without the sampling channel.
    viewer->AddSample("COM1", 7, TOFSample(1, Ramp(64, 100.0)));
    // The last argument puts the values on channel 8, while the settings name channel 9.
    viewer->AddSample("COM1", 5, TOFSample(1, Ramp(64, 100.0), 8));
    for (TOFPanel* panel : viewer->GetPanels()) {
        EXPECT_TRUE(panel->GetLevels().empty());
    }
    // The connection is not compared.
    viewer->AddSample("COM2", 5, TOFSample(1, Ramp(640, 100.0)));
    // Counter 1 leads to panel 0 in the interlaced layout, and the first packed slice does so too.
    EXPECT_EQ(viewer->GetPanels()[0]->GetLevels().size(), 64u);
}

TEST_F(TOFRouting, AConfigurationOfAnyNodeMakesTheNextSampleReadTheSettingsAgain)
{
    MakeWithNode5();
    // The word size of 12 serves as a marker: the later checks tell by it whether the layout still
    // holds these settings or the 16-bit ones given next.
    GiveTOFSettings(5, 4, 4, 1, 9, 12);
    viewer->AddSample("COM1", 5, TOFSample(2, Ramp(64, 100.0)));
    ASSERT_EQ(viewer->GetPanels()[1]->GetLevels().size(), 64u);
    const std::vector<std::int32_t> kept = viewer->GetPanels()[1]->GetLevels();

    // Changed settings are not read while the layout is known.
    GiveTOFSettings(5, 4, 2, 1);
    viewer->AddSample("COM1", 5, TOFSample(3, Ramp(64, 300.0)));
    // Counter 3 goes to panel 2 under the old factor of 4. The new factor of 2 would give 2 % 2 =
    // 0 and so panel 0.
    EXPECT_EQ(viewer->GetPanels()[2]->GetLevels().size(), 64u);
    EXPECT_TRUE(viewer->GetPanels()[3]->GetLevels().empty());

    // Neither the connection nor the node matches the chosen one, yet the layout is dropped. Its
    // word size and the panels' levels survive until the next sample, while the zone grid is
    // cleared.
    viewer->OnConfigUpdate("COM2", 7);
    EXPECT_FALSE(viewer->GetLayout().layoutValid);
    EXPECT_EQ(viewer->GetLayout().wordSize, 12u);
    EXPECT_EQ(viewer->GetLayout().zoneRows, 0u);
    EXPECT_EQ(viewer->GetPanels()[1]->GetLevels(), kept);

    // Counter 4 tells the layouts apart once more: 3 % 2 = 1 times a group size of 2 gives panel
    // 2, where the old settings would have picked panel 3.
    viewer->AddSample("COM1", 5, TOFSample(4, Ramp(64, 500.0)));
    EXPECT_EQ(viewer->GetLayout().interlacingFactor, 2u);
    EXPECT_EQ(viewer->GetLayout().wordSize, 16u);
    EXPECT_EQ(viewer->GetPanels()[2]->GetLevels(), TOFLevelsOf(Ramp(64, 500.0)));
}

TEST_F(TOFRouting, ANodeWhoseSettingsHoldNoToFSensorIsNamedInsteadOfEmptyPictures)
{
    MakeWithNode5();
    // Counts afresh at each call, as the panels are hidden and shown again during the test.
    const auto shownPanels = [this] {
        return std::count_if(viewer->GetPanels().begin(), viewer->GetPanels().end(),
                             [](TOFPanel* panel) { return panel->IsShown(); });
    };
    // Not known yet: the pictures wait for the node.
    EXPECT_FALSE(viewer->GetNoSensorText()->IsShown());
    ASSERT_GT(shownPanels(), 0);

    // An empty configuration differs from none at all: the node's settings are now known and hold
    // no sensor. It has to be stored before the viewer is told, since the viewer looks it up on
    // that call.
    frame->GetSensorConfigDialog(true)->ConfigUpdate("COM1", 5, std::make_shared<tavorin::TavorinConfig>());
    viewer->OnConfigUpdate("COM1", 5);
    EXPECT_TRUE(viewer->GetNoSensorText()->IsShown());
    EXPECT_EQ(viewer->GetNoSensorText()->GetLabel(), "Node 5 has no ToF sensor.");
    EXPECT_EQ(shownPanels(), 0);

    // Packed pictures on the fallback key show that there is a sensor after all.
    viewer->AddSample("COM1", 5, TOFSample(1, Ramp(640, 100.0)));
    EXPECT_FALSE(viewer->GetNoSensorText()->IsShown());
    EXPECT_GT(shownPanels(), 0);

    GiveTOFSettings(5, 4, 4, 1);
    viewer->OnConfigUpdate("COM1", 5);
    EXPECT_FALSE(viewer->GetNoSensorText()->IsShown());
    EXPECT_GT(shownPanels(), 0);
}

TEST_F(TOFRouting, ChoosingAnotherNodeEmptiesEveryPanel)
{
    MakeWithNode5();
    // Node 6 is added to the list but node 5 stays chosen, which is why the following sample is
    // still accepted.
    Arrive(6);
    viewer->AddSample("COM1", 5, TOFSample(1, Ramp(640, 100.0)));
    ASSERT_TRUE(viewer->GetLayout().layoutValid);
    Choose("tof_node", 1);
    EXPECT_EQ(viewer->GetDestID(), 6u);
    EXPECT_FALSE(viewer->GetLayout().layoutValid);
    for (TOFPanel* panel : viewer->GetPanels()) {
        EXPECT_TRUE(panel->GetLevels().empty());
        // An emptied panel counts as changed, otherwise the old picture would stay on the screen.
        EXPECT_TRUE(panel->Changed());
    }
}

TEST_F(TOFRouting, UpdateRepaintsTheShownPanelsThatChanged)
{
    MakeWithNode5();
    Type("tof_rows", "1");
    // Looks at the first five panels alone, the row left visible. The hidden ones stay changed, so
    // waiting for them would run into the time limit.
    const auto settled = [this] {
        viewer->Update();
        for (std::size_t index = 0; index < 5; ++index) {
            if (viewer->GetPanels()[index]->Changed()) {
                return false;
            }
        }
        return true;
    };
    // Settling first clears the marks left by the first show, so that the marks checked below come
    // from the sample.
    ASSERT_TRUE(PumpUntil(settled, std::chrono::seconds(20)));
    viewer->AddSample("COM1", 5, TOFSample(1, Ramp(640, 100.0)));
    EXPECT_TRUE(viewer->GetPanels()[0]->Changed());
    EXPECT_TRUE(viewer->GetPanels()[7]->Changed());
    ASSERT_TRUE(PumpUntil(settled, std::chrono::seconds(20)));
    EXPECT_TRUE(viewer->GetPanels()[7]->Changed()) << "a hidden panel is not repainted";
}

// Pictures, read from the panels' bitmaps at 160 x 160 pixels.
using TOFPicture = TOFViewer;

TEST_F(TOFPicture, CellsShowTheColoursOfTheirLevels)
{
    MakeWithNode5();
    std::vector<double> values(640, 1000.0);
    // On a 16-bit word the readings 32767, 32768, 32769 and -32768 mean no target and turn
    // crimson, while 32766 is an ordinary reading above Max and turns white. 1050 lies halfway
    // between 100 and 2000: 950 / 1900 * 255 = 127.5, rounded to grey 128. 50 is below Min and
    // black, and negative readings get a light blue of their own.
    const double readings[] = {32768, 32767, 32769, -32768, 32766, 1050, 50, -5, -0.5};
    std::copy(std::begin(readings), std::end(readings), values.begin());
    viewer->AddSample("COM1", 5, TOFSample(1, values));
    const wxColour expected[] = {{220, 20, 60},  {220, 20, 60},    {220, 20, 60},    {220, 20, 60},   {255, 255, 255},
                                 {128, 128, 128}, {0, 0, 0}, {176, 196, 222}, {176, 196, 222}};
    for (unsigned zone = 0; zone < std::size(expected); ++zone) {
        // Zones run row by row, so zone 8, the last reading, sits in row 1, column 0.
        EXPECT_EQ(CellColour(0, zone / 8, zone % 8), expected[zone]) << readings[zone];
    }
    EXPECT_EQ(viewer->GetPanels()[0]->GetLevels()[5], 128);
}

TEST_F(TOFPicture, ZonesWithoutAValueAreCrimson)
{
    MakeWithNode5();
    GiveTOFSettings(5, 4, 4, 1);
    // Ten values fill zones 0 to 9. Zone 9 is row 1, column 1, and the crimson starts right after
    // it in column 2.
    viewer->AddSample("COM1", 5, TOFSample(1, std::vector<double>(10, 1050.0)));
    EXPECT_EQ(CellColour(0, 1, 1), wxColour(128, 128, 128));
    EXPECT_EQ(CellColour(0, 1, 2), wxColour(220, 20, 60));
    EXPECT_EQ(CellColour(0, 7, 7), wxColour(220, 20, 60));
}

TEST_F(TOFPicture, ScaleLimitsAtOrBelowMinShowEveryReadingWhite)
{
    MakeWithNode5();
    // Min stays at 100, so the two limits cover Max below Min and Max equal to it. The first
    // reading, 20, is below Min and would be black on a proper scale, but here it turns white as
    // well.
    for (const char* max : {"50", "100"}) {
        Type("tof_max", max);
        viewer->AddSample("COM1", 5, TOFSample(1, Ramp(640, 20.0)));
        EXPECT_EQ(CellColour(0, 0, 0), wxColour(255, 255, 255)) << max;
        EXPECT_EQ(CellColour(3, 7, 7), wxColour(255, 255, 255)) << max;
    }
}

TEST_F(TOFPicture, CornersFollowRotationAndMirroring)
{
    MakeWithNode5();
    struct Case {
        int rotate;
        bool flipHor;
        bool flipVer;
        unsigned topLeft, topRight, bottomLeft, bottomRight;
    };
    // The corners are zone numbers of the 8 x 8 grid: 0, 7, 56 and 63 when nothing is turned. One
    // rotation step is a quarter turn clockwise, and mirroring comes after it: step 1 puts 56 and
    // 0 on top, and the horizontal flip swaps them to 0 and 56. Flipping first would put 63 and 7
    // there.
    const Case cases[] = {
        {0, false, false, 0, 7, 56, 63}, {0, true, false, 7, 0, 63, 56}, {0, false, true, 56, 63, 0, 7},
        {1, false, false, 56, 0, 63, 7}, {1, true, false, 0, 56, 7, 63}, {2, false, false, 63, 56, 7, 0},
        {3, false, false, 7, 63, 0, 56},
    };
    std::vector<double> values(640);
    for (std::size_t zone = 0; zone < 64; ++zone) {
        // Readings run from 100 to 1675, inside the scale, and a step of 25 is over three grey
        // levels, so no two zones share a colour.
        values[zone] = 100.0 + 25.0 * static_cast<double>(zone);
    }
    viewer->AddSample("COM1", 5, TOFSample(1, values));
    const auto colourOf = [&values](unsigned zone) {
        return tof::LevelColour(tof::ZoneLevel(values[zone], 16, 100, 2000));
    };
    for (const Case& c : cases) {
        // All three controls are set in each case, so nothing carries over from the case before.
        // The one sample above is enough, as the turned picture is drawn from the levels the panel
        // already holds.
        Choose("tof_rotate", c.rotate);
        Tick("tof_flip_hor", c.flipHor);
        Tick("tof_flip_ver", c.flipVer);
        const std::string label = std::to_string(c.rotate) + (c.flipHor ? " hor" : "") + (c.flipVer ? " ver" : "");
        EXPECT_EQ(CellColour(0, 0, 0), colourOf(c.topLeft)) << label;
        EXPECT_EQ(CellColour(0, 0, 7), colourOf(c.topRight)) << label;
        EXPECT_EQ(CellColour(0, 7, 0), colourOf(c.bottomLeft)) << label;
        EXPECT_EQ(CellColour(0, 7, 7), colourOf(c.bottomRight)) << label;
    }
}

TEST_F(TOFPicture, EveryRendererDrawsTheSameCellsWithZoneNumbers)
{
    MakeWithNode5();
    std::vector<double> values(640, 1050.0);
    // Zone 9 is row 1, column 1. With cells of 160 / 8 = 20 pixels it starts at pixel (20, 20), so
    // (22, 22) lies just inside its corner.
    values[9] = 32768;
    viewer->AddSample("COM1", 5, TOFSample(1, values));
    Tick("tof_show_indexes", true);
    for (const unsigned renderer : {0U, 1U, 4U}) {
        viewer->SetHardwareAcceleration(renderer);
        // Corners of the cells hold no number.
        TOFPanel* panel = viewer->GetPanels()[0];
        // The size has to be set before the bitmap is made, as the pixel positions below count on
        // 20-pixel cells.
        panel->SetSize(160, 160);
        panel->CreateBitmap();
        const wxImage image = panel->GetBitmap().ConvertToImage();
        EXPECT_EQ(wxColour(image.GetRed(2, 2), image.GetGreen(2, 2), image.GetBlue(2, 2)), wxColour(128, 128, 128))
            << renderer;
        EXPECT_EQ(wxColour(image.GetRed(22, 22), image.GetGreen(22, 22), image.GetBlue(22, 22)),
                  wxColour(220, 20, 60))
            << renderer;
    }
}

TEST_F(TOFPicture, BorderDrawsBlackOutlinesAtTheCellEdges)
{
    MakeWithNode5();
    viewer->AddSample("COM1", 5, TOFSample(1, std::vector<double>(640, 1050.0)));
    TOFPanel* panel = viewer->GetPanels()[0];
    // Reads the bitmap as last drawn and does not redraw it, so a CellColour call has to come
    // first and again after each change of the border.
    const auto pixel = [panel](int x, int y) {
        const wxImage image = panel->GetBitmap().ConvertToImage();
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    const wxColour grey(128, 128, 128);
    EXPECT_EQ(CellColour(0, 2, 2), grey);
    EXPECT_EQ(pixel(40, 50), grey) << "no outline with border 0";
    EXPECT_EQ(pixel(41, 50), grey);

    Type("tof_border", "3");
    EXPECT_EQ(CellColour(0, 2, 2), grey);
    // Cell (2, 2) spans pixels 40 to 59 both ways. The line along its left edge covers 40 and 41
    // and is gone by 45, and y = 50 keeps clear of the horizontal lines.
    EXPECT_EQ(pixel(40, 50), *wxBLACK);
    EXPECT_EQ(pixel(41, 50), *wxBLACK);
    EXPECT_EQ(pixel(50, 40), *wxBLACK);
    EXPECT_EQ(pixel(45, 50), grey);
}

TEST_F(TOFPicture, WithoutAZoneGridOnlyAFrameIsDrawn)
{
    MakeWithNode5();
    viewer->AddSample("COM1", 5, TOFSample(1, std::vector<double>(640, 1050.0)));
    // Drops the layout and with it the zone grid, though the panel has already received levels.
    viewer->OnConfigUpdate("COM1", 5);
    TOFPanel* panel = viewer->GetPanels()[0];
    const wxColour background = panel->GetBackgroundColour();
    EXPECT_EQ(CellColour(0, 3, 3), background);
    const wxImage image = panel->GetBitmap().ConvertToImage();
    const auto at = [&image](int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    EXPECT_EQ(at(0, 80), *wxBLACK);
    EXPECT_EQ(at(80, 0), *wxBLACK);
    // The frame's far sides lie at pixel 158 of a picture 160 pixels wide, and pixels 1 and 157
    // show that the line is one pixel thick.
    EXPECT_EQ(at(158, 80), *wxBLACK);
    EXPECT_EQ(at(80, 158), *wxBLACK);
    EXPECT_EQ(at(1, 80), background);
    EXPECT_EQ(at(157, 80), background);
    EXPECT_EQ(at(80, 80), background);
}

// Pictures of the 2 x 5 grid with the fallback data, for a person to look
// at. Composed from the panels' own bitmaps at their places in the window:
// without a window manager the screen of a later window in the same run is
// not reliably drawn yet.
class TOFScreenshot : public TOFViewer {
protected:
    void Shoot(const char* name)
    {
        // The size, like the settings the tests below change before calling Shoot, takes effect
        // only because the viewer is made afterwards.
        settings.tofWidth = 960;
        settings.tofHeight = 520;
        MakeWithNode5();
        std::vector<double> values(640);
        for (std::size_t index = 0; index < values.size(); ++index) {
            // Scatters the readings between 100 and 1999 in a repeatable way: index 52 gives 1924
            // % 1900 = 24, so 124. 37 and 1900 share no factor, so no reading occurs twice.
            values[index] = 100.0 + static_cast<double>((index * 37) % 1900);
        }
        // One no-target zone in the first picture and one negative reading in the second (70 - 64
        // = zone 6) bring both special colours into view.
        values[3] = 32768;
        values[70] = -4;
        viewer->AddSample("COM1", 5, TOFSample(1, values));
        wxBitmap picture(viewer->GetClientSize(), 24);
        {
            // The device context holds the bitmap while it exists. The inner block ends it, and so
            // releases the picture, before the file is saved.
            wxMemoryDC dc(picture);
            dc.SetBackground(wxBrush(viewer->GetBackgroundColour()));
            dc.Clear();
            for (TOFPanel* panel : viewer->GetPanels()) {
                panel->CreateBitmap();
                const wxSize size = panel->GetClientSize();
                const wxBitmap drawn = panel->GetBitmap().GetSubBitmap(wxRect(size));
                dc.DrawBitmap(drawn, panel->GetPosition(), false);
            }
        }
        // Handlers are shared by the whole process and several tests call this, so the PNG one is
        // added just once. wxImage takes ownership of it.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
            wxImage::AddHandler(new wxPNGHandler);
        }
        const wxString folder = wxString(StudioBuildDir()) + "/screenshots";
        // Creates missing parent folders too and accepts a folder that already exists, so repeated
        // runs work.
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        // Only the saving is checked; how the picture looks is left to the person viewing it.
        EXPECT_TRUE(picture.SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG));
    }
};

TEST_F(TOFScreenshot, Fallback) { Shoot("tof_viewer_fallback"); }

TEST_F(TOFScreenshot, RotatedWithZoneNumbers)
{
    settings.tofRotate = 1;
    settings.tofShowIndexes = true;
    Shoot("tof_viewer_rotated_numbers");
}

TEST_F(TOFScreenshot, Outlines)
{
    settings.tofBorder = 2;
    Shoot("tof_viewer_outlines");
}

}  // namespace
}  // namespace studio::test
