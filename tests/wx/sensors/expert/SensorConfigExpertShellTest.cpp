// The expert sensor configuration dialog's frame: its layouts, the pages it
// prepares, a layout that lacks a placeholder, the node-list menu, the
// stored size and the receive hook; and the fixture's guard against modal
// dialogs nobody expected.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "wx/sensors/expert/SensorConfigExpertFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

using SensorConfigExpertShellLines = std::vector<std::pair<LogLevels, std::string>>;

const std::vector<std::string> kPreloaded{"EmptyPanel",   "GlobalPanel",   "RadioPanel",
                                          "AccelPanel",   "CompassPanel",  "GyroPanel",
                                          "PressurePanel", "TemperaturePanel", "GNSSPanel",
                                          "StatusPanel"};

TEST_F(SensorConfigExpert, EveryPageLoadsFromTheBuiltArchive)
{
    MakeExpertFrame();
    for (const char* name :
         {"EmptyPanel", "GlobalPanel", "RadioPanel", "AccelPanel", "CompassPanel", "GyroPanel", "AnalogPanel",
          "IEPEPanel", "LoggingPanel", "RTCPanel", "IMAPanel", "CorrelationPanel", "ADCPanel", "StatusPanel",
          "PressurePanel", "TemperaturePanel", "CustomPanel", "GNSSPanel", "VyraDAQPanel", "PowerManagementPanel",
          "SchedulerPanel", "TOFPanel", "UnknownSensorPanel"}) {
        wxPanel* panel = wxXmlResource::Get()->LoadPanel(frame, name);
        EXPECT_NE(panel, nullptr) << name;
        delete panel;  // a child window the test made itself, not yet shown
    }
}

TEST_F(SensorConfigExpert, ConstructionPreparesTenPagesUnlessCreatedOnUse)
{
    for (const bool onUse : {false, true}) {
        SCOPED_TRACE(onUse ? "created on use" : "created at start");
        settings.createDialogsOnUse = onUse;
        MakeExpertFrame();
        // Looked at as construction leaves it: the connection's first node-list
        // refresh, queued by the main window, shows the empty page.
        own = new MarkerNotingExpertDialog(frame);
        dialog = own;
        EXPECT_FALSE(dialog->IsInitializing());
        const std::vector<std::string> pages = onUse ? std::vector<std::string>{} : kPreloaded;
        EXPECT_EQ(PageNames(), pages);
        std::vector<std::pair<std::string, unsigned long>> indices;
        for (unsigned long index = 0; index < pages.size(); ++index) {
            indices.emplace_back(pages[index], index);
        }
        std::sort(indices.begin(), indices.end());
        EXPECT_EQ(RecordedPages(), indices);
        EXPECT_EQ(LogLines(), SensorConfigExpertShellLines{});
        ASSERT_NE(dialog->GetNodeList(), nullptr);
        ASSERT_NE(dialog->GetInfoBar(), nullptr);

        std::vector<std::string> menu;
        for (const wxMenuItem* item : dialog->GetNodeMenu().GetMenuItems()) {
            EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
            EXPECT_TRUE(item->GetHelp().empty());
            menu.push_back(item->GetItemLabelText().ToStdString());
        }
        EXPECT_EQ(menu, (std::vector<std::string>{"Request selected config", "Apply selected config",
                                                  "Request default config", "Apply default config",
                                                  "Request all configs"}));
        if (!onUse) {
            SaveScreenshot(dialog, "SensorSettingsExpert");
        }
        own->Destroy();
        own = nullptr;
        dialog = nullptr;
        frame->Destroy();
        frame = nullptr;
        Idle();
    }
}

TEST_F(SensorConfigExpert, LayoutWithoutTheChosenPlaceholderLeavesTheDialogInert)
{
    settings.infobarOnTop = true;
    UseLayoutVariant(Rename("sensor_settings_infobar_placeholder_top", "elsewhere"));
    // The main window's own dialog is made (and logs) before the mark.
    MakeExpertFrame();
    MarkerNotingExpertDialog* noting = MakeNotingDialog();
    EXPECT_EQ(LogLines(), (SensorConfigExpertShellLines{{LOGLEVEL_DEBUG, "SensorConfig: Constructor resource unavailable"}}));
    EXPECT_TRUE(noting->IsInitializing());
    EXPECT_EQ(noting->GetNodeList(), nullptr);
    EXPECT_EQ(noting->GetInfoBar(), nullptr);

    noting->AddSensorsToTree(*Config({Global(200)}), 5);
    noting->Show();
    noting->OnTreeUpdate(0);
    Select("Global");
    noting->OnNodeListUpdate(kMarkerFullRefresh);
    Idle();
    EXPECT_EQ(Book()->GetPageCount(), 0u);
    EXPECT_EQ(noting->nodeListMarkers, std::vector<int>{kMarkerFullRefresh});
    noting->Hide();
}

TEST_F(SensorConfigExpert, FirstShowWithoutStoredSizeFitsOnceThroughAQueuedCall)
{
    ASSERT_NE(MakeDialog(), nullptr);
    dialog->Show();
    ASSERT_TRUE(PumpUntil([this] { return settings.sensorSettingsExWidth != -1; }));
    PumpUntil([this] { return dialog->GetSize() == dialog->GetBestSize(); }, std::chrono::seconds(5));
    EXPECT_EQ(dialog->GetSize(), dialog->GetBestSize());
    EXPECT_EQ(wxSize(settings.sensorSettingsExWidth, settings.sensorSettingsExHeight),
              TavorinStudio::myToDIP(dialog, dialog->GetSize()));

    const wxSize larger = dialog->GetSize() + wxSize(120, 80);
    dialog->SetSize(larger);
    PumpUntil([this, larger] { return dialog->GetSize() == larger; }, std::chrono::seconds(5));
    dialog->Hide();
    settings.sensorSettingsExWidth = -1;
    dialog->Show();
    Idle();
    EXPECT_EQ(dialog->GetSize(), larger);
    dialog->Hide();
}

TEST_F(SensorConfigExpert, ResizedSizeIsStoredAndOpensTheNextDialog)
{
    ASSERT_NE(MakeDialog(), nullptr);
    // Larger than the layout's least size on any test display.
    dialog->SetSize(wxSize(1300, 900));
    Idle();
    EXPECT_EQ(settings.sensorSettingsExWidth, 1300);
    EXPECT_EQ(settings.sensorSettingsExHeight, 900);

    MarkerNotingExpertDialog* next = MakeNotingDialog();
    EXPECT_EQ(next->GetSize(), wxSize(1300, 900));
}

// A test display has no window manager to maximise a window: the dialog is told it is maximised.
TEST_F(SensorConfigExpert, SizeEventOfAMaximisedDialogStoresNothing)
{
    settings.sensorSettingsExWidth = 1200;
    settings.sensorSettingsExHeight = 800;
    MarkerNotingExpertDialog* noting = MakeNotingDialog();
    ASSERT_EQ(noting->GetSize(), wxSize(1200, 800));
    for (const bool maximised : {true, false}) {
        noting->maximised = maximised;
        noting->SetSize(wxSize(1300, 900));
        wxSizeEvent resize(noting->GetSize(), noting->GetId());
        resize.SetEventObject(noting);
        noting->GetEventHandler()->ProcessEvent(resize);
        EXPECT_EQ(wxSize(settings.sensorSettingsExWidth, settings.sensorSettingsExHeight),
                  maximised ? wxSize(1200, 800) : wxSize(1300, 900));
    }
}

TEST_F(SensorConfigExpert, ReceivedConfigurationsReachTheStores)
{
    ASSERT_NE(MakeDialog(), nullptr);
    dialog->OnConfigUpdate("COM1", 5, nullptr);
    Idle();
    EXPECT_TRUE(dialog->GetReceivedConfigs().empty());
    EXPECT_TRUE(dialog->GetWorkingConfigs().empty());

    // As the library delivers it: its first container of the node is the one it keeps.
    const auto delivered = Config({Global(200)});
    library->configurations.emplace(ScriptedGuiLibrary::NodeKey{L"COM1", 5}, *delivered);
    dialog->OnConfigUpdate("COM1", 5, delivered);
    Idle();
    const tavorin::TavorinConfig* received = sensor_queries::FindNode(dialog->GetReceivedConfigs(), "COM1", 5);
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(dialog->GetWorkingConfigs(), "COM1", 5);
    ASSERT_NE(received, nullptr);
    ASSERT_NE(working, nullptr);
    EXPECT_TRUE(received->HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING));
    EXPECT_TRUE(working->HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING));
}

// A modal window would wait for a click nobody makes: it returns at once
// and the test fails instead.
TEST_F(SensorConfigExpert, ModalDialogNobodyExpectedFailsTheTestWithoutWaiting)
{
    EXPECT_NONFATAL_FAILURE(
        {
            wxDialog unasked(nullptr, wxID_ANY, "Unasked");
            EXPECT_EQ(unasked.ShowModal(), wxID_CANCEL);
        },
        "shown unexpectedly");
}

}  // namespace
}  // namespace studio::test
