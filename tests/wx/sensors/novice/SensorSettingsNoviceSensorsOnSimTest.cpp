// The novice dialog's sensor pages end to end: an edit on the page, Apply,
// the item the simulated node received, and the page once the node's answer
// to the library's next request has arrived.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "data/Encoding.h"
#include "data/config/AccelConfig.h"
#include "wx/sensors/SensorSettingsNoviceSensorFixture.h"
#include "wx/sensors/novice/NoviceOnSimFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Texts = std::vector<std::string>;

std::string SensorsOnSimHex(const std::vector<std::uint8_t>& bytes)
{
    // The conversion yields wide text, which goes through wxString to become the narrow string
    // that test failures can print.
    return wxString(utils::toHex(bytes, 0, bytes.size())).ToStdString();
}
// The literal is parsed and formatted again, so expected and received bytes have the same notation
// however the literal is spaced.
std::string SensorsOnSimHex(const char* text) { return SensorsOnSimHex(utils::fromHex(wxString(text).ToStdWstring())); }

class NoviceSensorsOnSim : public NoviceOnSim {
protected:
    std::string Value(const std::string& box) const { return Box(box)->GetValue().ToStdString(); }
    std::string Selection(const std::string& choice) const
    {
        return Choice(choice)->GetStringSelection().ToStdString();
    }
    // Chosen by its text, as a user does.
    void PickText(const std::string& choice, const wxString& text)
    {
        const int index = Choice(choice)->FindString(text);
        // Stops this helper when the text is not offered, before an invalid index is picked. The
        // test itself goes on, but is marked as failed.
        ASSERT_NE(index, wxNOT_FOUND) << choice << " " << text;
        Pick(choice, index);
    }
    // The page shown, the edit made, Apply answered Yes: the node's write of the kind (and sensor).
    std::string Apply(const wxString& page, ConfigType kind, int sensor, const std::function<void()>& edit)
    {
        Choose(page);
        // Choosing an item posts a refill of its page. That has to be finished before the edit, or
        // it would overwrite what was typed.
        Idle();
        edit();
        // After the edit the item of this page is the only bold one, so the change was noticed and
        // no other page was touched.
        EXPECT_EQ(BoldItems(), Texts{page.ToStdString()});
        return SensorsOnSimHex(ApplyAndAwait(kind, sensor));
    }
};

TEST_F(NoviceSensorsOnSim, AScaledFixedAccelerometerRecordReachesTheNode)
{
    Start({Global(200), std::make_shared<AccelConfig>()});
    // The accelerometer is a record of its own here, not a list of descriptors, so -1 is passed in
    // place of a sensor number.
    EXPECT_EQ(Apply("Accelerometer", CONFIG_ACCEL, -1,
                    [&] {
                        // The adjustment is switched on first, and the value is typed after it.
                        Tick("accel_adjust_scaling", true);
                        Type("accel_scaling_X", "1.5");
                    }),
              SensorsOnSimHex("12 A0 A3 01 00 01 00 00 00 00 00 00 0C 00 08 00 08 00"));
    ASSERT_TRUE(UntilAnsweredAndUnmarked());
    // The answer refills the page it was applied from.
    EXPECT_EQ(Selected(), "Accelerometer");
    // "1.5" was typed and "1.50000" is shown, so the text comes from the refill with the node's
    // answer and is not what the edit left in the box.
    EXPECT_EQ(Value("accel_scaling_X"), "1.50000");
}

TEST_F(NoviceSensorsOnSim, ANewRangeCarriesTheNodesOffsetOver)
{
    auto accel = std::make_shared<AccelConfig>();
    // This offset exists only in the node's record. The edit below picks a range and types no
    // offset, so whatever offset is written has been carried over.
    accel->offsetX = 100;
    Start({Global(200), accel});
    EXPECT_EQ(Apply("Accelerometer", CONFIG_ACCEL, -1, [&] { PickText("accel_range", "2"); }),
              SensorsOnSimHex("12 A0 93 00 00 01 01 2D 00 00 00 00 08 00 08 00 08 00"));
    ASSERT_TRUE(UntilAnsweredAndUnmarked());
    EXPECT_EQ(Selection("accel_range"), "2");
    // The offset is shown in the unit of the page and not as the stored 100.
    EXPECT_EQ(Value("accel_offset_X"), "2.88262");
    EXPECT_FALSE(SaveScreenshot(noting, "novice-sim-accelerometer").empty());
}

TEST_F(NoviceSensorsOnSim, AnUnknownSensorsRateTravelsWithItsUnparsedBytes)
{
    auto unknown = OneAxis(9);
    // A channel is set so that the record does not consist of defaults alone.
    unknown->samplingChannel = 5;
    Start({Global(200), Generic(CONFIG_SINGLE_AXIS, {unknown})});
    // The record as the node tells it, behind its length.
    TavorinConfig told;
    told.AddConfig(Received().GetConfig(CONFIG_SINGLE_AXIS));
    const std::vector<std::uint8_t> bytes = told.GetBytes();
    const std::vector<std::uint8_t> record = utils::fromHex(L"00 0A 40 08 09 01 05 03 00 78");
    // Needed before the next step, which counts back from the end by the length of the record and
    // would otherwise start before the first byte.
    ASSERT_GE(bytes.size(), record.size());
    // Only the tail is compared, so whatever the container writes in front of the record does not
    // matter.
    EXPECT_EQ(SensorsOnSimHex(std::vector<std::uint8_t>(bytes.end() - record.size(), bytes.end())),
              SensorsOnSimHex(record));

    // The sensor number 9 both names the tree item and selects the write to wait for.
    EXPECT_EQ(Apply("Unknown Single 9", CONFIG_SINGLE_AXIS, 9, [&] { Type("unknown_sampling_rate", "100"); }),
              SensorsOnSimHex("10 81 01 08 00 0C 40 0A 09 01 05 0B 00 78 00 02"));
    ASSERT_TRUE(UntilAnsweredAndUnmarked());
    EXPECT_EQ(Value("unknown_sampling_rate"), "100");
    EXPECT_FALSE(SaveScreenshot(noting, "novice-sim-unknown").empty());
}

TEST_F(NoviceSensorsOnSim, AThreeAxisRangeAndScalesReachTheNodeInTwelveFractionBits)
{
    Start({Global(200), Generic(CONFIG_TRIPLE_AXIS, {ThreeAxis(0, 2)})});
    // The received descriptor with the edits, as the library writes it.
    auto expected = std::make_shared<TripleAxisConfig>(
        static_cast<const TripleAxisConfig&>(*Received().GetGenericSensorConfig(CONFIG_TRIPLE_AXIS).descriptors.at(0)));
    // 2 to the power of -13 is 1/8192, half of the 1/4096 step that twelve fraction bits allow.
    // The expected scales carry it too, as 1.5 + 1/8192 for X.
    const float bias = std::ldexp(1.0f, -13);
    // The edits made on the page below, repeated on a copy of the received descriptor. The copy is
    // taken before Apply, so the fields that are not edited keep the values the node told, and the
    // received configuration itself stays unchanged.
    expected->sensitivity = 4;
    expected->scale1 = 1.5f + bias;
    expected->scale2 = 1.0f + bias;
    expected->scale3 = 1.0f + bias;
    expected->adoptScale = true;
    TavorinConfig container;
    container.AddConfig(Generic(CONFIG_TRIPLE_AXIS, {expected}));

    EXPECT_EQ(Apply("Accelerometer", CONFIG_TRIPLE_AXIS, 0,
                    [&] {
                        // The range and all three scales are entered, one for each field set in
                        // the expected descriptor.
                        PickText("accel_range", "4");
                        Tick("accel_adjust_scaling", true);
                        Type("accel_scaling_X", "1.5");
                        Type("accel_scaling_Y", "1");
                        Type("accel_scaling_Z", "1");
                    }),
              SensorsOnSimHex(container.GetBytes()));
    // The page is read only after the node's answer has arrived, so the two values below have made
    // the whole round trip.
    ASSERT_TRUE(UntilAnsweredAndUnmarked());
    EXPECT_EQ(Selection("accel_range"), "4");
    EXPECT_EQ(Value("accel_scaling_X"), "1.50000");
}

}  // namespace
}  // namespace studio::test
