// The novice dialog's IMA, RTC, status and GNSS pages end to end: an edit on
// the page, Apply, the item the simulated node received, and the page once
// the node's answer has arrived; a change made on the node fetched by Request.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/Encoding.h"
#include "data/config/IMAConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/StatusConfig.h"
#include "wx/sensors/novice/NoviceOnSimFixture.h"
#include "wx/sensors/novice/SensorSettingsNoviceStatusFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Texts = std::vector<std::string>;
using Records = std::vector<std::shared_ptr<AbstractConfig>>;

std::string StatusOnSimHex(const std::vector<std::uint8_t>& bytes)
{
    return wxString(utils::toHex(bytes, 0, bytes.size())).ToStdString();
}
// The literal is parsed to bytes and printed again, so both sides of a comparison come from the
// same formatter and spacing or letter case in the table cannot matter.
std::string StatusOnSimHex(const char* text) { return StatusOnSimHex(utils::fromHex(wxString(text).ToStdWstring())); }

// A box typed or, without text, a choice picked.
struct StatusOnSimEdit {
    // A null text selects the pick; with a text, the pick is ignored.
    const char* control;
    const char* text;
    int pick;
};

struct StatusOnSimCase {
    const char* name;
    // Kept as a function so the records are made when the test starts, not when the table is
    // registered, and no run shares objects with another.
    std::function<Records()> records;
    const char* page;
    // The kind of record the page's Apply writes.
    ConfigType kind;
    std::vector<StatusOnSimEdit> edits;
    const char* item;
    // What the page shows after the node's answer: the box, then the choice's selection if any.
    StatusOnSimEdit after;
};

class NoviceStatusOnSim : public NoviceOnSim {
protected:
    std::string Value(const std::string& box) const { return Box(box)->GetValue().ToStdString(); }
    // Idle comes before the edit so that the page is filled first and a late fill cannot overwrite
    // what was typed. The bold tree item is checked before Apply, because the answer clears it.
    // The return value is the item the node received, as hex text.
    std::string ApplyOn(const wxString& page, ConfigType kind, const std::function<void()>& edit)
    {
        Choose(page);
        Idle();
        edit();
        EXPECT_EQ(BoldItems(), Texts{page.ToStdString()});
        return StatusOnSimHex(ApplyAndAwait(kind));
    }
};

class NoviceStatusOnSimApply : public NoviceStatusOnSim, public testing::WithParamInterface<StatusOnSimCase> {};

TEST_P(NoviceStatusOnSimApply, TheEditReachesTheNodeAndTheAnswerRefillsThePage)
{
    const StatusOnSimCase& test = GetParam();
    Start(test.records());
    EXPECT_EQ(ApplyOn(test.page, test.kind,
                      [&] {
                          // Edits run in table order. The RTC case needs this: picking the unit
                          // rewrites the box, so a number typed earlier would be lost.
                          for (const StatusOnSimEdit& edit : test.edits) {
                              if (edit.text != nullptr) {
                                  Type(edit.control, edit.text);
                              } else {
                                  Pick(edit.control, edit.pick);
                              }
                          }
                      }),
              StatusOnSimHex(test.item));
    // Until the answer is in, the box still holds the typed text, and the checks below would pass
    // without any refill.
    ASSERT_TRUE(UntilAnsweredAndUnmarked());
    EXPECT_EQ(Selected(), test.page);
    EXPECT_TRUE(BoldItems().empty());
    EXPECT_EQ(Value(test.after.control), test.after.text);
    // A pick of -1 means there is no choice to check. The RTC case is the one row with a
    // selection, which is why its control is named here directly.
    if (test.after.pick >= 0) {
        EXPECT_EQ(Choice("rtc_sampling_rate_type")->GetSelection(), test.after.pick);
    }
    EXPECT_FALSE(SaveScreenshot(noting, wxString("novice-sim-") + test.name).empty());
}

// The edited value can be found in each expected item: 0x14 is the interval of 20 for status and
// IMA. For RTC the unit is switched to a period, and 2 s at 100 Hz gives divider 200, or 0xC8. The
// row's name serves as test name and screenshot suffix, so it must stay unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Pages, NoviceStatusOnSimApply,
    testing::Values(
        StatusOnSimCase{"status",
                        [] { return Records{Global(200), std::make_shared<StatusConfig>()}; },
                        "Status",
                        CONFIG_STATUS,
                        {{"status_interval", "20", 0}},
                        "09 81 08 0F 03 00 14 00 00",
                        {"status_interval", "20", -1}},
        StatusOnSimCase{"ima",
                        [] { return Records{Global(200), std::make_shared<IMAConfig>()}; },
                        "IMA",
                        CONFIG_IMA,
                        {{"ima_interval", "20", 0}},
                        "0C 81 01 02 13 00 00 01 00 14 06 00",
                        {"ima_interval", "20", -1}},
        StatusOnSimCase{"rtc",
                        [] { return Records{Global(100), std::make_shared<RTCConfig>()}; },
                        "RTC",
                        CONFIG_RTC,
                        {{"rtc_sampling_rate_type", nullptr, 1}, {"rtc_sampling_rate", "2", 0}},
                        "0C 81 01 04 0B 00 00 00 00 C8 00 00",
                        {"rtc_sampling_rate", "2", 1}}),
    [](const testing::TestParamInfo<StatusOnSimCase>& info) { return std::string(info.param.name); });

TEST_F(NoviceStatusOnSim, RequestFetchesTheStatusIntervalChangedOnTheNode)
{
    Start({Global(200), std::make_shared<StatusConfig>()});
    Choose("Status");
    Idle();
    EXPECT_EQ(Value("status_interval"), "10");

    auto changed = std::make_shared<StatusConfig>();
    changed->interval = 30;
    TavorinConfig held;
    held.AddConfig(changed);
    // The change is merged on the simulated node alone, so the dialog cannot know of it before it
    // asks.
    sim->Device().MergeConfig(kSimNode, held);
    // Set before the button is pressed, so that requests sent while starting up cannot satisfy the
    // search below.
    MarkReceived();
    Press("request");
    // The box itself is polled, since the answer arrives some time after the press; on a timeout
    // the text it still shows is printed.
    ASSERT_TRUE(PumpUntil([this] { return Value("status_interval") == "30"; })) << Value("status_interval");
    std::vector<std::string> requests;
    for (const tavorin::sim::ConfigRecord& record : sim->ConfigsSinceMark()) {
        if (record.request) {
            requests.push_back(StatusOnSimHex(record.item));
        }
    }
    // The page's own kind only; the library may ask for more on its own.
    EXPECT_NE(std::find(requests.begin(), requests.end(), StatusOnSimHex("03 83 08")), requests.end())
        << testing::PrintToString(requests);
    EXPECT_EQ(Selected(), "Status");
}

TEST_F(NoviceStatusOnSim, SpeedOverGroundSwitchedOnGoesBackWithTheReceivedSettings)
{
    // 10 Hz at 200 Hz: the receiver's maximum.
    auto settings = Receiver(1, 20);
    // It has to start switched off, or the tick would change nothing and no page would be marked.
    settings->enableSOG = false;
    Start({Global(200), Gnss(settings)});

    // The received record and descriptor, the settings copied with the one edit.
    const GenericSensorConfig& received = Received().GetGenericSensorConfig(CONFIG_OTHER_AXIS);
    // Stops the test before the index below could run past an empty list.
    ASSERT_EQ(received.descriptors.size(), 1u);
    // The expected item is put together from copies of the descriptor, the settings and the
    // record. Descriptor and settings are held by shared pointers, so setting the flag directly
    // would edit the received configuration that the dialog's answer is compared with.
    auto descriptor = std::make_shared<OtherAxisConfig>(dynamic_cast<const OtherAxisConfig&>(*received.descriptors[0]));
    auto sent = std::make_shared<GPSConfiguration>(
        dynamic_cast<const GPSConfiguration&>(*descriptor->specificSensorSettings));
    sent->enableSOG = true;
    descriptor->specificSensorSettings = sent;
    auto record = std::make_shared<GenericSensorConfig>(received);
    // Replaces the list taken over from the received record, which still points to the unedited
    // descriptor.
    record->descriptors = {descriptor};
    TavorinConfig container;
    container.AddConfig(record);

    // The whole item is compared, so a field that the page loses or changes on the way fails the
    // test even if the page does not show it.
    EXPECT_EQ(ApplyOn("GNSS", CONFIG_OTHER_AXIS, [&] { Tick("gps_enable_sog", true); }), StatusOnSimHex(container.GetBytes()));
    ASSERT_TRUE(UntilAnsweredAndUnmarked());
    EXPECT_EQ(Selected(), "GNSS");
    EXPECT_TRUE(Find<wxCheckBox>("gps_enable_sog")->GetValue());
    // 200 Hz / 20 is still 10 Hz: the tick left the divider alone.
    EXPECT_EQ(Value("gps_sampling_rate"), "10");
    EXPECT_FALSE(SaveScreenshot(noting, "novice-sim-gnss").empty());
}

}  // namespace
}  // namespace studio::test
