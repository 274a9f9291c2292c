// The expert dialog's flash logging, RTC, IMA and status pages against
// simulated node 5: the record each page builds, sent as the one item of a
// configuration, reaches the node as exactly the expected item, and what
// the node answers fills the page again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include "data/Encoding.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/StatusConfig.h"
#include "wx/sensors/expert/SensorConfigExpertLiveFixture.h"

namespace studio::test {
namespace {

std::string NodePagesLiveHex(const std::vector<std::uint8_t>& bytes)
{
    return wxString(tavorin::utils::toHex(bytes, 0, bytes.size())).ToStdString();
}
// Parsing the expected text and formatting it again gives both sides of a comparison the same
// spacing and letter case.
std::string NodePagesLiveHex(const char* text)
{
    return NodePagesLiveHex(tavorin::utils::fromHex(wxString(text).ToStdWstring()));
}

// The helpers write straight into the page's controls, and the records are then built by the
// dialog's own methods, so a case covers the path from the fields to the simulated node and back.
class SensorConfigExpertNodePagesLive : public SensorConfigExpertLive {
protected:
    // Node 5 at a global rate of 100 Hz, holding a record of each page; the
    // RTC, IMA and status records of version 1 own channels 9, 5 and 3.
    void StartWithNodePages()
    {
        // The simulated node gets its records before the link starts, so the dialog finds a
        // complete configuration when it first asks.
        LiveNode& node = liveNodes.front();
        auto global = std::make_shared<tavorin::GlobalSamplingConfig>();
        global->freq = 100;
        node.config.AddConfig(global);
        node.config.AddConfig(std::make_shared<tavorin::LoggingConfig>());
        auto rtc = std::make_shared<tavorin::RTCConfig>();
        rtc->rtcVersion = 1;
        rtc->samplingChannel = 9;
        node.config.AddConfig(rtc);
        auto ima = std::make_shared<tavorin::IMAConfig>();
        ima->imaVersion = 1;
        ima->samplingChannel = 5;
        node.config.AddConfig(ima);
        // No channel is set here: channel 3 is what a new status record starts with.
        auto status = std::make_shared<tavorin::StatusConfig>();
        status->statusVersion = tavorin::STATUS_CONFIG_V1;
        node.config.AddConfig(status);
        StartLive();
        // A fatal assertion inside StartLive returns from that method alone, so the failure has to
        // be picked up here before a node is focused.
        ASSERT_FALSE(HasFatalFailure());
        FocusNode(kLiveNode);
    }

    wxWindow* Page(const std::string& name) const { return Control(("sensor_settings_" + name).c_str()); }
    void Enter(const std::string& name, const wxString& text) const
    {
        // ChangeValue sends no text event, unlike SetValue on a text entry, so the edit reaches
        // the dialog when the record is built.
        dynamic_cast<wxComboBox*>(Page(name))->ChangeValue(text);
    }
    void Tick(const std::string& name, bool on) const { dynamic_cast<wxCheckBox*>(Page(name))->SetValue(on); }
    void Pick(const std::string& name, int item) const { dynamic_cast<wxChoice*>(Page(name))->SetSelection(item); }
    std::string Text(const std::string& name) const
    {
        return dynamic_cast<wxComboBox*>(Page(name))->GetValue().ToStdString();
    }

};

TEST_F(SensorConfigExpertNodePagesLive, EachPagesRecordReachesTheNodeAndItsAnswerFillsThePage)
{
    StartWithNodePages();
    ASSERT_FALSE(HasFatalFailure());
    // A case runs in this order: `edit` fills the fields, `build` turns them into a record, `sent`
    // is the item the node must receive, and `answered` ends the wait for the node's reply.
    struct Case {
        const char* item;
        std::function<void()> edit;
        std::function<SensorConfigExpertDialog::BuiltConfig()> build;
        const char* sent;
        // The node's answer has reached the working configuration.
        std::function<bool(const tavorin::TavorinConfig&)> answered;
    };
    const Case cases[] = {
        {"Flash Logging",
         [this] {
             // The history length of 30 is also what `answered` looks for; a value the node
             // already held would end that wait before the reply came.
             Tick("logging_autostart", true);
             Pick("logging_logtype", 1);
             Enter("logging_framesize", "16");
             Enter("logging_monitoring_history", "30");
         },
         [this] { return dialog->GetLoggingConfig(kLiveNode); }, "09 81 80 01 00 01 10 1E 00",
         [](const tavorin::TavorinConfig& working) {
             return working.GetLoggingConfig().monitoringHistoryLength == 30;
         }},
        {"RTC",
         [this] {
             Tick("rtc_enable", true);
             Tick("rtc_transmit", true);
             Tick("rtc_logging", false);
             Tick("rtc_external_trigger", false);
             Pick("rtc_sampling_rate_type", 0);
             // At the global rate of 100 Hz, 25 Hz becomes a modulus of 100 / 25 = 4, the value
             // `answered` waits for.
             Enter("rtc_sampling_rate", "25");
             // Channel 9 already belongs to the node's RTC record, so it counts as its own and is
             // not moved to a free one.
             Enter("rtc_sampling_channel", "9");
         },
         [this] { return dialog->GetRTCConfig(kLiveNode); }, "0C 81 01 04 4B 00 00 00 00 04 09 00",
         [](const tavorin::TavorinConfig& working) { return working.GetRTCConfig().mod == 4; }},
        {"IMA",
         [this] {
             Tick("ima_enable_sampling", true);
             Tick("ima_enable_transmit", true);
             Tick("ima_enable_logging", false);
             Enter("ima_interval", "20");
             Enter("ima_values", "6");
             // This is the IMA record's own channel again; the rate of 100 entered below equals
             // the global rate, so the modulus is 1.
             Enter("ima_sampling_channel", "5");
             Enter("ima_subscribed_channel", "2");
             Enter("ima_sampling_rate", "100");
         },
         [this] { return dialog->GetIMAConfig(kLiveNode); }, "0C 81 01 02 53 00 00 01 00 14 06 25",
         [](const tavorin::TavorinConfig& working) { return working.GetIMAConfig().interval == 20; }},
        {"Status",
         [this] {
             Tick("status_enable_bat", true);
             Tick("status_enable_temp", false);
             Tick("status_enable_power_input", true);
             Tick("status_enable_power_consumption", false);
             Enter("status_interval", "30");
             Enter("status_channel", "3");
         },
         [this] { return dialog->GetStatusConfig(kLiveNode); }, "09 81 08 23 03 00 1E 00 00",
         [](const tavorin::TavorinConfig& working) { return working.GetStatusConfig().interval == 30; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Selecting comes before the edit, because showing a page fills it from the working
        // configuration and would overwrite what was entered.
        Select(c.item);
        ASSERT_EQ(SelectedPath(), c.item);
        c.edit();
        const SensorConfigExpertDialog::BuiltConfig record = c.build();
        // A refused field gives no record; the text of the information bar then names the reason
        // in the test output.
        ASSERT_NE(record, nullptr) << dialog->GetInfoBarMessage();
        EXPECT_EQ(NodePagesLiveHex(SendAndAwait(record)), NodePagesLiveHex(c.sent));
        // The library asks the node after a write; its answer becomes the working copy.
        EXPECT_TRUE(PumpUntil([&] { return c.answered(*WorkingConfig()); }));
        // Lets the refresh caused by the answer finish before the next page is selected.
        Idle();
    }

    // A change made on the node arrives with the answer to a request and refills the shown page.
    auto changed = std::make_shared<tavorin::StatusConfig>(WorkingConfig()->GetStatusConfig());
    // 45 differs from the 30 just written, so seeing it in the field proves that a new answer has
    // arrived.
    changed->interval = 45;
    tavorin::TavorinConfig held;
    held.AddConfig(changed);
    // The change goes into the simulated node directly, leaving the dialog's working copy at the
    // old interval until it asks.
    device->MergeConfig(kLiveNode, held);
    tavorin::TavorinConfig request;
    // As a request the configuration names the kind of record wanted and carries no values to
    // write.
    request.SetIsRequest(true);
    request.AddConfig(tavorin::CONFIG_STATUS, -1, tavorin::AXIS_CONFIGURATION);
    ASSERT_TRUE(dialog->SendConfig(kLiveLinkName, request, kLiveNode, false, false));
    // The wait is on the field and not on the working configuration, so it covers the refill of
    // the page as well.
    EXPECT_TRUE(PumpUntil([this] { return Text("status_interval") == "45"; })) << Text("status_interval");
    EXPECT_EQ(SelectedPath(), "Status");
    // The changed record was a copy of the working one, so its channel has to come back untouched.
    EXPECT_EQ(Text("status_channel"), "3");
    Screenshot("live-status");
}

}  // namespace
}  // namespace studio::test
