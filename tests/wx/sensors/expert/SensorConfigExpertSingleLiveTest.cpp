// The barometer page against simulated node 5: the node's answer fills it,
// and the record it builds reaches the node as that one descriptor.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>

#include "data/config/ChipSpecificSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "wx/sensors/expert/SensorConfigExpertLiveFixture.h"

namespace studio::test {
namespace {

using tavorin::BarometerSpecificSettings;
using tavorin::SingleAxisConfig;

// Only the mode varies between calls, so the records for mode 0 and mode 1 differ in that setting
// alone. Every call makes new objects, and a later record never shares its settings with an
// earlier one.
std::shared_ptr<tavorin::GenericSensorConfig> LiveBarometerRecord(int mode)
{
    auto descriptor = std::make_shared<SingleAxisConfig>(0, 1, 0);
    descriptor->instanceMask = 1;
    descriptor->samplingChannel = 20;
    descriptor->mod = 8;
    descriptor->adoptMod = true;
    auto settings = std::make_shared<BarometerSpecificSettings>();
    settings->bSensorMode = mode;
    descriptor->specificSensorSettings = settings;
    return Generic(tavorin::CONFIG_SINGLE_AXIS, {descriptor});
}

class SensorConfigExpertSingleLive : public SensorConfigExpertLive {
protected:
    // Looks the control up anew on each call. The result is null when the control is absent or not
    // a choice, which the test rules out before it first reads the selection.
    wxChoice* Mode() const { return dynamic_cast<wxChoice*>(Control("sensor_settings_pressure_mode")); }
};

TEST_F(SensorConfigExpertSingleLive, TheNodesBarometerFillsThePageAndItsRecordReachesTheNode)
{
    liveNodes.front().config.AddConfig(LiveBarometerRecord(0));
    StartLive();
    // A fatal assertion inside StartLive ends only that function, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());
    FocusNode(kLiveNode);
    const std::vector<std::string> items = TreeItems();
    // Only the part after the last slash is compared, and only its first nine characters:
    // "a/b/Barometer 1" matches, "Barometer/x" does not. An item without a slash is compared from
    // its start.
    const auto barometer = std::find_if(items.begin(), items.end(), [](const std::string& item) {
        const std::size_t name = item.rfind('/');
        return item.compare(name == std::string::npos ? 0 : name + 1, 9, "Barometer") == 0;
    });
    ASSERT_NE(barometer, items.end()) << testing::PrintToString(items);
    Select(*barometer);
    ASSERT_EQ(ShownPage(), "PressurePanel");
    ASSERT_NE(Mode(), nullptr);
    EXPECT_EQ(Mode()->GetStringSelection(), "Normal");

    // Changed on the node itself; a request brings the change to the page.
    tavorin::TavorinConfig changed;
    changed.AddConfig(LiveBarometerRecord(1));
    device->MergeConfig(kLiveNode, changed);
    tavorin::TavorinConfig request;
    request.SetIsRequest(true);
    request.AddConfig(tavorin::CONFIG_SINGLE_AXIS, 0, tavorin::AXIS_CONFIGURATION);
    ASSERT_TRUE(dialog->SendConfig(kLiveLinkName, request, kLiveNode, false, false));
    // The answer arrives later, so events are pumped until the page shows mode 1 as "Low-Power".
    // On failure the selection last shown is printed.
    EXPECT_TRUE(PumpUntil([this] { return Mode()->GetStringSelection() == "Low-Power"; }))
        << Mode()->GetStringSelection();
    Screenshot("live-barometer");

    // The page's edits on the working descriptor, as the node receives them.
    Mode()->SetSelection(0);
    dynamic_cast<wxChoice*>(Control("sensor_settings_pressure_diff"))->SetSelection(1);
    dynamic_cast<wxCheckBox*>(Control("sensor_settings_pressure_interpolation"))->SetValue(false);
    // SetSelection and SetValue raise no wx events, so the edits above exist only in the controls
    // until this call reads them.
    const auto built = dialog->GetSingleAxisConfig(kLiveNode, 0, -1);
    ASSERT_NE(built, nullptr);
    const tavorin::GenericSensorConfig& working = WorkingConfig()->GetGenericSensorConfig(tavorin::CONFIG_SINGLE_AXIS);
    auto expected = std::make_shared<SingleAxisConfig>(WorkingConfig()->GetSingleAxisConfig(0, -1));
    // The descriptor holds its settings through a pointer, so they are copied into an object of
    // their own first; otherwise the edits below could reach the working copy as well.
    auto settings = std::make_shared<BarometerSpecificSettings>(
        *std::dynamic_pointer_cast<BarometerSpecificSettings>(expected->specificSensorSettings));
    settings->bSensorMode = 0;
    settings->bDiffMode = 1;
    settings->bInterpolation = false;
    expected->specificSensorSettings = settings;
    // Neither this value nor the next is set by LiveBarometerRecord or by the edits above, yet the
    // built record has to carry both.
    expected->sensitivity = 260;
    expected->wakeupFromLowPower = false;
    auto expectedRecord = Generic(tavorin::CONFIG_SINGLE_AXIS, {expected});
    // The revision has to be the working record's, or the byte comparison could fail although the
    // descriptors agree.
    expectedRecord->configRevision = working.configRevision;
    std::vector<unsigned char> expectedBytes;
    expectedRecord->GetBytes(expectedBytes);
    std::vector<unsigned char> builtBytes;
    built->GetBytes(builtBytes);
    EXPECT_EQ(builtBytes, expectedBytes);

    // An empty result means no record came through, so it is ruled out before the bytes are
    // parsed.
    const std::vector<std::uint8_t> item = SendAndAwait(built, true);
    ASSERT_FALSE(item.empty());
    const tavorin::TavorinConfig written(item, 5);
    ASSERT_TRUE(written.HasConfig(tavorin::CONFIG_SINGLE_AXIS));
    const tavorin::GenericSensorConfig& received = written.GetGenericSensorConfig(tavorin::CONFIG_SINGLE_AXIS);
    EXPECT_EQ(received.descriptors.size(), 1u);
    EXPECT_EQ(received.configRevision, working.configRevision);
    std::vector<unsigned char> receivedBytes;
    received.GetBytes(receivedBytes);
    // The same expected bytes are compared twice, first with what the page built and here with
    // what arrived, which separates an error in building from one in sending.
    EXPECT_EQ(receivedBytes, expectedBytes);
}

}  // namespace
}  // namespace studio::test
