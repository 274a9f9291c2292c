// The expert dialog's IEPE page against simulated node 5, whose board
// record holds no boards: the supply the page builds reaches the node as
// exactly the expected item, and the node's answer fills the page again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>

#include "data/Encoding.h"
#include "data/config/RaskBoardConfig.h"
#include "wx/sensors/expert/SensorConfigExpertLiveFixture.h"

namespace studio::test {
namespace {

std::string BoardLiveHex(const std::vector<std::uint8_t>& bytes)
{
    return wxString(tavorin::utils::toHex(bytes, 0, bytes.size())).ToStdString();
}

class SensorConfigExpertBoardLive : public SensorConfigExpertLive {
protected:
    std::string Voltage() const
    {
        return dynamic_cast<wxComboBox*>(Control("sensor_settings_iepe_voltage"))->GetValue().ToStdString();
    }
};

TEST_F(SensorConfigExpertBoardLive, TheIEPESupplyReachesTheNodeAndItsAnswerFillsThePage)
{
    LiveNode& node = liveNodes.front();
    auto global = std::make_shared<tavorin::GlobalSamplingConfig>();
    global->freq = 100;
    node.config.AddConfig(global);
    node.config.AddConfig(std::make_shared<tavorin::RaskBoardConfig>());
    StartLive();
    ASSERT_FALSE(HasFatalFailure());
    FocusNode(kLiveNode);
    Select("IEPE Voltage");
    ASSERT_EQ(SelectedPath(), "IEPE Voltage");

    dynamic_cast<wxCheckBox*>(Control("sensor_settings_iepe_enabled"))->SetValue(true);
    dynamic_cast<wxComboBox*>(Control("sensor_settings_iepe_voltage"))->ChangeValue("23.0");
    const SensorConfigExpertDialog::BuiltConfig record = dialog->GetIEPEConfig(kLiveNode);
    ASSERT_NE(record, nullptr) << dialog->GetInfoBarMessage();
    const std::string item = BoardLiveHex(SendAndAwait(record));
    EXPECT_EQ(item, BoardLiveHex(tavorin::utils::fromHex(L"0B 81 01 01 20 00 06 01 03 E6 00")));
    EXPECT_TRUE(PumpUntil([this] { return WorkingConfig()->GetRaskBoardConfig().voltageIEPE.voltage == 230; }));
    Idle();

    // A change made on the node arrives with the answer to a request and refills the page.
    auto changed = std::make_shared<tavorin::RaskBoardConfig>(WorkingConfig()->GetRaskBoardConfig());
    changed->voltageIEPE.voltage = 120;
    tavorin::TavorinConfig held;
    held.AddConfig(changed);
    device->MergeConfig(kLiveNode, held);
    tavorin::TavorinConfig request;
    request.SetIsRequest(true);
    request.AddConfig(tavorin::CONFIG_RASK_BOARD, -1, tavorin::AXIS_CONFIGURATION);
    ASSERT_TRUE(dialog->SendConfig(kLiveLinkName, request, kLiveNode, false, false));
    EXPECT_TRUE(PumpUntil([this] { return Voltage() == "12.0"; })) << Voltage();
    EXPECT_EQ(SelectedPath(), "IEPE Voltage");
}

}  // namespace
}  // namespace studio::test
