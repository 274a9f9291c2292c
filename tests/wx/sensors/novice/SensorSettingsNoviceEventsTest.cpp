// What the novice dialog does with the main window's events: the title and
// the port-wide buttons, a version answer on the global page, an empty
// configuration, and Close dropping the edits never sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/config/StatusConfig.h"
#include "wx/sensors/SensorSettingsNoviceGlobalFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;

// Calls the dialog's event handlers directly and checks what the dialog then shows and stores.
// Each test builds the dialog with MakeNoting before the first event, and the tests that need a
// configuration load node 5 with Show. The dialog records the list refreshes it is asked for, and
// Forget empties that record, so a later check covers just the calls made after it.
class NoviceEvents : public NoviceNode {
protected:
    // True only if all three buttons are in the asked state. A mix gives false for either
    // argument, so expecting true for `false` proves that all three are disabled.
    bool PortButtonsEnabled(bool enabled) const
    {
        for (const char* name : {"request_all", "restore_all", "store_all"}) {
            if (Find<wxWindow>(name)->IsEnabled() != enabled) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(NoviceEvents, TheTitleNamesThePortAndAReplayCannotBeAskedAnything)
{
    ASSERT_NE(MakeNoting(), nullptr);
    noting->OnSerialUpdate("COM1", true, true, false);
    EXPECT_EQ(noting->GetTitle(), "Sensor Settings (COM1)");
    EXPECT_TRUE(PortButtonsEnabled(true));
    // Only the second argument differs from the first call, so it alone accounts for the buttons
    // being disabled.
    noting->OnSerialUpdate("COM1", false, true, false);
    EXPECT_TRUE(PortButtonsEnabled(false));
}

TEST_F(NoviceEvents, AReplayedFileIsNamedWithoutItsPrefix)
{
    ASSERT_NE(MakeNoting("log:/d/a.tvlog"), nullptr);
    noting->OnSerialUpdate("log:/d/a.tvlog", true, true, false);
    EXPECT_EQ(noting->GetTitle(), "Sensor Settings (/d/a.tvlog)");
    // The same flags left the buttons enabled for COM1, so here it is the log: name that disables
    // them.
    EXPECT_TRUE(PortButtonsEnabled(false));
}

TEST_F(NoviceEvents, AVersionAnswerRefreshesOnlyTheShownNodesGlobalPage)
{
    ASSERT_NE(MakeNoting(), nullptr);
    // Node 7 gets a configuration too, so the second case tests a known node that is merely not
    // shown.
    Receive(7, kDefaultModel, {Global(200), Radio(1, 40, 2000)});
    Show(kDefaultModel, {Global(200), Radio(1, 40, 2000), std::make_shared<StatusConfig>()});
    ASSERT_EQ(Selected(), "Global");
    const auto version = std::make_shared<ServiceResponseGetVersion>(ServiceHardwareTypeID(kDefaultModel),
                                                                     ServiceRevisionTypeID(0));
    struct Case {
        const char* what;
        unsigned node;
        const char* page;
        std::vector<int> refreshes;
    };
    const Case cases[] = {
        {"the shown node on Global", 5, "Global", {kMarkerFullRefresh}},
        {"another node", 7, "Global", {}},
        {"another page", 5, "Status", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ASSERT_TRUE(noting->SelectInTree(test.page));
        // Selecting a page can raise events of its own. They are handled before Forget, so that
        // the record holds only what the version answer caused.
        Idle();
        noting->Forget();
        noting->OnServiceResponse("COM1", test.node, version);
        EXPECT_EQ(noting->listMarkers, test.refreshes);
    }
    // Another kind of answer asks for no refresh, and both handlers have to accept a null pointer.
    noting->Forget();
    noting->OnServiceResponse("COM1", 5, std::make_shared<ServiceResponseGetSerialNr>());
    noting->OnServiceResponse("COM1", 5, nullptr);
    noting->OnConfigUpdate("COM1", 5, nullptr);
    EXPECT_TRUE(noting->listMarkers.empty());
}

TEST_F(NoviceEvents, AReceivedConfigurationClearsItsMarks)
{
    ASSERT_NE(MakeNoting(), nullptr);
    Show(kDefaultModel, {Global(200), Radio(1, 40, 2000)});
    Type("global_sampling_rate", "100");
    ASSERT_EQ(MarkedPages(5), std::set<wxString>{"Global"});
    noting->OnConfigUpdate("COM1", 5, Config({Global(100)}));
    Idle();
    EXPECT_TRUE(MarkedPages(5).empty());
    EXPECT_TRUE(MarkedTypes(5).empty());
    EXPECT_EQ(Received().GetGlobalSamplingConfig().freq, 100);
}

TEST_F(NoviceEvents, CloseDropsEditsNeverSent)
{
    ASSERT_NE(MakeNoting(), nullptr);
    Show(kDefaultModel, {Global(200), Radio(1, 40, 2000)});
    noting->Show();
    Type("global_sampling_rate", "100");
    // Proves that the edit reached the working records. Otherwise the comparison after Close would
    // hold with nothing dropped.
    ASSERT_EQ(Working().GetGlobalSamplingConfig().freq, 100);
    wxCommandEvent close(wxEVT_BUTTON, wxID_ANY);
    noting->OnButtonClose(close);
    Idle();
    EXPECT_FALSE(noting->IsShown());
    EXPECT_EQ(Working().ToString(), Received().ToString());
    EXPECT_TRUE(noting->GetModifiedPages().empty());
    EXPECT_TRUE(noting->GetModifiedTypes().empty());

    // Opened again and fully refreshed, the page must show the received 200, not the dropped 100.
    noting->Show();
    noting->OnNodeListUpdate(kMarkerFullRefresh);
    Idle();
    EXPECT_EQ(Box("global_sampling_rate")->GetValue(), "200");
    EXPECT_EQ(BoldItems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace studio::test
