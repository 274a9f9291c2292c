// The novice dialog's GNSS page: the constellation it shows, the rate the
// receiver allows, and a read-back that starts from the received settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wx/sensors/novice/SensorSettingsNoviceStatusFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Texts = std::vector<std::string>;

// Descriptor 2 is the one Gnss() builds. Settings of another type throw std::bad_cast, but the
// pointer itself must not be null, so call this just where the working copy holds settings. The
// reference points into that copy: fetch it again after an edit or a replacement instead of
// keeping it.
const GPSConfiguration& GnssSettingsIn(const TavorinConfig& working)
{
    return dynamic_cast<const GPSConfiguration&>(*working.GetOtherAxisConfig(2).specificSensorSettings);
}

class NoviceGnssPage : public NoviceStatusPage {};

TEST_F(NoviceGnssPage, TheConstellationIsBuiltFromTheReceiverAndItsSystems)
{
    struct Case {
        std::uint32_t type;
        std::int32_t version;
        bool gps, glonass, galileo, beidou;
        const char* shown;
    };
    // Type 255 reads as pending even with all four systems on, and type 0 with version 0 reads GPS
    // even with all of them off. The other rows list the enabled systems, but the order depends on
    // the type: type 1 puts Galileo before GLONASS. With no system on, the list still holds one
    // entry, an empty text.
    const Case cases[] = {
        {255, 1, true, true, true, true, "<pending>"},
        {0, 0, false, false, false, false, "GPS"},
        {2, 1, true, true, false, false, "GPS, GLONASS"},
        {2, 1, false, false, true, true, "Galileo, BeiDou"},
        {1, 1, true, true, true, true, "GPS, Galileo, GLONASS, BeiDou"},
        {1, 1, false, false, false, false, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.shown);
        auto settings = Receiver(test.type);
        settings->gpsVersion = test.version;
        settings->enableSystemGPS = test.gps;
        settings->enableSystemGlonass = test.glonass;
        settings->enableSystemGalileo = test.galileo;
        settings->enableSystemBeidou = test.beidou;
        ShowPage("GNSS", {Gnss(settings)});
        EXPECT_EQ(ShownPage(), "GNSSPanel");
        EXPECT_EQ(Items("gps_constellation"), Texts{test.shown});
        EXPECT_EQ(Choice("gps_constellation")->GetSelection(), 0);
        EXPECT_FALSE(Enabled("gps_constellation"));
    }
}

TEST_F(NoviceGnssPage, TheReceiversMaximumBoundsTheRate)
{
    // The global rate is 10 Hz and the received divider 2, so the page starts at 10 / 2 = 5 Hz. A
    // rate of 10 would need divider 1, which exceeds this receiver's limit; it is therefore
    // missing from the list, and typing it is corrected to 5 with a warning.
    ShowPage("GNSS", {Gnss(Receiver(0, 2))}, 10);
    EXPECT_EQ(Items("gps_sampling_rate"), (Texts{"5", "1"}));
    EXPECT_EQ(Value("gps_sampling_rate"), "5");
    Type("gps_sampling_rate", "10");
    EXPECT_EQ(Message(), "Sampling rate is to large (maximum is 5)! Using: 5.");
    EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_WARNING);
    EXPECT_EQ(GnssSettingsIn(Working()).mod, 2u);

    // Zero has no divider to correct it to, so the box turns red instead of being replaced by the
    // maximum.
    Type("gps_sampling_rate", "0");
    EXPECT_TRUE(Red("gps_sampling_rate"));
    EXPECT_EQ(Message(), "Invalid sampling rate!");
}

TEST_F(NoviceGnssPage, ASlowRateKeepsItsWholeThirtyTwoBitDivider)
{
    // 100 Hz / 0.001 Hz gives a divider of 100000, or 0x186A0, which does not fit in sixteen bits.
    ShowPage("GNSS", {Gnss(Receiver(1))}, 100);
    Type("gps_sampling_rate", "0.001");
    const GPSConfiguration& written = GnssSettingsIn(Working());
    EXPECT_EQ(written.mod, 100000u);
    EXPECT_TRUE(written.adoptMod);
    std::vector<unsigned char> bytes;
    Working().GetOtherAxisConfig(2).GetBytes(bytes);
    const std::vector<unsigned char> mod{0x00, 0x01, 0x86, 0xA0};
    // The four bytes are looked for anywhere in the record, highest byte first, so the test does
    // not depend on the field's offset.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), mod.begin(), mod.end()), bytes.end());
}

TEST_F(NoviceGnssPage, WhatThePageDoesNotShowGoesBackAsReceived)
{
    auto settings = Receiver(1);
    settings->onTime = 200;
    ShowPage("GNSS", {Gnss(settings)});
    // The change goes into a copy, since editing the shared settings in place would alter the
    // received side too. Now the received on-time is 200 and the working one 900; the read-back
    // must bring 200 back.
    auto changed = std::make_shared<GPSConfiguration>(*settings);
    changed->onTime = 900;
    ReplaceWorking({Gnss(changed)});
    Tick("gps_enable_sog", false);
    EXPECT_EQ(GnssSettingsIn(Working()).onTime, 200);
    EXPECT_FALSE(GnssSettingsIn(Working()).enableSOG);
    EXPECT_EQ(MarkedPages(5), std::set<wxString>{"GNSS"});
}

TEST_F(NoviceGnssPage, SamplingSwitchedOnTakesAFreeChannel)
{
    auto settings = Receiver(1);
    settings->enableSampling = false;
    settings->samplingChannel = 0;
    auto others = Generic(CONFIG_SINGLE_AXIS, {OneAxis(3), OneAxis(4)});
    // Channels 0 and 1 are now taken, and the GNSS record's own 0 clashes with the first. Once
    // sampling is on, the lowest free channel is 2.
    std::dynamic_pointer_cast<SingleAxisConfig>(others->descriptors[0])->samplingChannel = 0;
    std::dynamic_pointer_cast<SingleAxisConfig>(others->descriptors[1])->samplingChannel = 1;
    ShowPage("GNSS", {others, Gnss(settings)});
    Tick("gps_enable_sampling", true);
    EXPECT_TRUE(GnssSettingsIn(Working()).enableSampling);
    EXPECT_EQ(GnssSettingsIn(Working()).samplingChannel, 2u);
}

TEST_F(NoviceGnssPage, ADescriptorWithoutSettingsIsNeitherShownNorReadBack)
{
    const auto bare = Generic(CONFIG_OTHER_AXIS, {std::make_shared<OtherAxisConfig>(2, 1, 0)});
    ShowPage("GNSS", {Gnss(Receiver(1))});
    ReplaceWorking({bare});
    EXPECT_EQ(ShownPage(), "EmptyPanel");

    // Received without settings, the working copy with them: nothing is read back.
    noting->Receive(port, 5, *Config({Global(200), bare}));
    noting->SetWorking(port, 5, *Config({Global(200), Gnss(Receiver(1))}));
    SelectOnly("GNSS");
    // No control was edited, so the read-back has to be called by hand. Speed over ground staying
    // on and the absence of marked types show that it wrote nothing.
    noting->UpdateModifiedConfig(false);
    EXPECT_EQ(GnssSettingsIn(Working()).enableSOG, true);
    EXPECT_TRUE(MarkedTypes(5).empty());
}

TEST_F(NoviceGnssPage, Screenshot)
{
    // Divider 20 at the default 200 Hz puts 10 Hz in the picture.
    auto settings = Receiver(2, 20);
    settings->enableSystemGPS = true;
    settings->enableSystemGalileo = true;
    ShowPage("GNSS", {Gnss(settings)});
    PaintedScreenshot("novice-gnss");
}

}  // namespace
}  // namespace studio::test
