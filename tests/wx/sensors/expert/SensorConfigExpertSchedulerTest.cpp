// The expert dialog's scheduler page on the scripted library: the interval
// and duration held to the widths they travel in, the record built from the
// working copy, and a node without a scheduler.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/infobar.h>
#include <wx/textctrl.h>

#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/SchedulerSettings.h"
#include "wx/sensors/expert/SensorConfigExpertNodeFixture.h"

namespace studio::test {
namespace {

const wxColour kSchedulerTestRed(255, 0, 0);

// Each field gets a value that can be told apart from the others, so a mix-up between interval,
// duration and recurrence would show. The switch starts off and the recurrence at 1, which lets
// the later edits to on and 2 be seen. The 3 given to the descriptor is the number
// GetOtherAxisConfig(3) looks it up by at the end.
std::shared_ptr<tavorin::GenericSensorConfig> SchedulerTestRecord()
{
    auto settings = std::make_shared<tavorin::SchedulerSettings>();
    settings->enableScheduler = false;
    settings->wakeupIntervalRecurrence = 1;
    settings->statusWakeupInterval = 10;
    settings->statusWakeupDuration = 20;
    settings->reserved = 7;
    auto descriptor = std::make_shared<tavorin::OtherAxisConfig>(3, 0, 0);
    descriptor->specificSensorSettings = settings;
    return Generic(tavorin::CONFIG_OTHER_AXIS, {descriptor});
}

class SensorConfigExpertScheduler : public SensorConfigExpertOnNodes {};

TEST_F(SensorConfigExpertScheduler, IntervalAndDurationFitTheirBitsAndTheRestComesFromTheWorkingCopy)
{
    ASSERT_NE(MakeDialog(), nullptr);
    UseNode(5, {Global(200), SchedulerTestRecord()});
    // Node 6 has only the global record, which makes it the node without a scheduler in the last
    // two checks.
    UseNode(6, {Global(200)});
    FocusNode(5);
    dialog->SelectPanel("Scheduler", "", true);
    // Loading the page comes before any typing, because it fills the controls from the working
    // copy: 10, 20 and selection 1.
    ASSERT_TRUE(dialog->UseSchedulerConfig(Working(5)));
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Control("sensor_settings_scheduler_interval"))->GetValue(), "10");
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Control("sensor_settings_scheduler_duration"))->GetValue(), "20");
    EXPECT_EQ(dynamic_cast<wxChoice*>(Control("sensor_settings_scheduler_recurrence"))->GetSelection(), 1);

    struct Case {
        const char* interval;
        const char* duration;
        int refused;
        bool intervalRed;
    };
    // The interval has six bits (0 to 63) and the duration eight (0 to 255), so 63 and 255 pass
    // while 64 and 256 are each one too many. A minus sign, empty text and a trailing blank are
    // refused as well. The third value counts the refused fields.
    const Case cases[] = {
        {"63", "255", 0, false}, {"0", "0", 0, false}, {"64", "10", 1, true}, {"6", "256", 1, false},
        {"-1", "10", 1, true},   {"", "10", 1, true},  {"6 ", "10", 1, true}, {"64", "256", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.interval << "' '" << c.duration << "'");
        Type("sensor_settings_scheduler_interval", c.interval);
        Type("sensor_settings_scheduler_duration", c.duration);
        const auto built = dialog->GetSchedulerConfig(5);
        EXPECT_EQ(built == nullptr, c.refused > 0);
        // Both fields are checked even when the first is refused: 64 with 256 yields the same
        // message twice, joined by a newline.
        if (c.refused > 0) {
            EXPECT_EQ(dialog->GetInfoBarMessage(),
                      c.refused == 2 ? "Invalid Scheduler value!\nInvalid Scheduler value!" : "Invalid Scheduler value!");
            EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
        } else {
            EXPECT_FALSE(dialog->GetInfoBar()->IsShown());
        }
        // The fourth case types 6 after a refused 64, so the red has to go again although the
        // duration is now the refused field.
        EXPECT_EQ(Colour("sensor_settings_scheduler_interval") == kSchedulerTestRed, c.intervalRed);
    }

    dynamic_cast<wxCheckBox*>(Control("sensor_settings_scheduler_enable"))->SetValue(true);
    dynamic_cast<wxChoice*>(Control("sensor_settings_scheduler_recurrence"))->SetSelection(2);
    Type("sensor_settings_scheduler_interval", "6");
    Type("sensor_settings_scheduler_duration", "10");
    // The last case above was refused on both fields, so a record here also shows that a refusal
    // does not block the next attempt.
    const auto built = std::dynamic_pointer_cast<tavorin::GenericSensorConfig>(dialog->GetSchedulerConfig(5));
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->descriptors.size(), 1u);
    const auto& descriptor = dynamic_cast<const tavorin::OtherAxisConfig&>(*built->descriptors[0]);
    const auto& settings = dynamic_cast<const tavorin::SchedulerSettings&>(*descriptor.specificSensorSettings);
    EXPECT_TRUE(settings.enableScheduler);
    EXPECT_EQ(settings.wakeupIntervalRecurrence, 2);
    EXPECT_EQ(settings.statusWakeupInterval, 6);
    EXPECT_EQ(settings.statusWakeupDuration, 10);
    // The test sets no control for this value, so the 7 can only have come through from the
    // working copy.
    EXPECT_EQ(settings.reserved, 7);
    EXPECT_EQ(descriptor.GetHeaderRevision(), 0);
    // The working copy keeps what the node reported.
    EXPECT_EQ(dynamic_cast<const tavorin::SchedulerSettings&>(
                  *Working(5).GetOtherAxisConfig(3).specificSensorSettings).statusWakeupInterval,
              10);

    EXPECT_FALSE(dialog->UseSchedulerConfig(Working(6)));
    EXPECT_EQ(dialog->GetSchedulerConfig(6), nullptr);
}

}  // namespace
}  // namespace studio::test
