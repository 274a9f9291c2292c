// The expert dialog's correlation page on the scripted library: filling
// sets the minimum history's range from the record's history, and the
// read-back is the same plain record for every node, without checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/spinctrl.h>

#include "data/Encoding.h"
#include "data/config/CorrelationConfig.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {
namespace {

std::shared_ptr<tavorin::CorrelationConfig> CorrelationRecord(std::uint8_t window, std::uint8_t overlap,
                                                              std::uint8_t history, std::uint8_t minimum)
{
    auto record = std::make_shared<tavorin::CorrelationConfig>();
    record->windowSize = window;
    record->windowOverlap = overlap;
    record->history = history;
    record->minimumHistory = minimum;
    return record;
}

std::string CorrelationHex(const tavorin::AbstractConfig& record)
{
    std::vector<unsigned char> bytes;
    record.GetBytes(bytes);
    return wxString(tavorin::utils::toHex(bytes, 0, bytes.size())).ToStdString();
}
std::string CorrelationHex(const char* text)
{
    const std::vector<unsigned char> bytes = tavorin::utils::fromHex(wxString(text).ToStdWstring());
    return wxString(tavorin::utils::toHex(bytes, 0, bytes.size())).ToStdString();
}

class SensorConfigExpertCorrelation : public SensorConfigExpert {
protected:
    // Nodes 5 and 6 known, node 5 shown with `records` on its correlation page.
    void ShowCorrelation(const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records)
    {
        ASSERT_NE(MakeDialog(), nullptr);
        dialog->Show();
        Know(5);
        Know(6);
        dialog->OnConfigUpdate("COM1", 6, Config({Global(100)}));
        dialog->OnConfigUpdate("COM1", 5, Config(records));
        Idle();
        FocusNode(5);
        Select("Correlation");
        ASSERT_EQ(ShownPage(), "CorrelationPanel");
    }
    wxSpinCtrl* Spin(const char* suffix) const
    {
        return dynamic_cast<wxSpinCtrl*>(Control((std::string("sensor_settings_corr_") + suffix).c_str()));
    }
    std::vector<int> Shown() const
    {
        return {Spin("window_size")->GetValue(), Spin("window_overlap")->GetValue(), Spin("history")->GetValue(),
                Spin("min_history")->GetValue()};
    }
};

TEST_F(SensorConfigExpertCorrelation, FillingBoundsTheMinimumHistoryAndEveryNodeGetsThePageAsItStands)
{
    ShowCorrelation({Global(100), CorrelationRecord(5, 2, 6, 4)});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Shown(), (std::vector<int>{5, 2, 6, 4}));
    EXPECT_EQ(Spin("min_history")->GetMin(), 1);
    EXPECT_EQ(Spin("min_history")->GetMax(), 6);

    // A container without the record leaves the page as it is.
    EXPECT_FALSE(dialog->UseCorrelationConfig(*Config({Global(100)})));
    EXPECT_EQ(Shown(), (std::vector<int>{5, 2, 6, 4}));

    // The history lowered by hand leaves the minimum's range until the next fill.
    Spin("history")->SetValue(4);
    Spin("min_history")->SetValue(6);
    EXPECT_EQ(Spin("min_history")->GetMax(), 6);
    const wxString shownBefore = dialog->GetInfoBarMessage();
    for (const unsigned node : {5u, 6u, kAllNodes}) {
        SCOPED_TRACE(node);
        const auto record = dialog->GetCorrelationConfig(node);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetConfigType(), tavorin::CONFIG_CORRELATION);
        EXPECT_EQ(CorrelationHex(*record), CorrelationHex("05 02 04 06 00 00"));
    }
    EXPECT_EQ(dialog->GetInfoBarMessage(), shownBefore);
    for (const char* suffix : {"window_size", "window_overlap", "history", "min_history"}) {
        const wxColour shown = Colour((std::string("sensor_settings_corr_") + suffix).c_str());
        EXPECT_NE(shown, wxColour(255, 0, 0)) << suffix;
        EXPECT_NE(shown, wxColour(255, 128, 0)) << suffix;
    }
}

}  // namespace
}  // namespace studio::test
