// The logging dialog recording on the scripted library: a selected open
// connection with known nodes, a temporary folder for the files, the log
// pane's new lines, and the logging requests the nodes were sent.
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "data/TavorinCommands.h"
#include "data/command/LoggingCommands.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/FillLossDialog.h"
#include "wx/files/FillLossPopup.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/NodeIdentity.h"
#include "wx/transfers/LoggingDialogFixture.h"

namespace studio::test {

class LoggingRecordingTest : public LoggingDialogTest {
protected:
    static constexpr const char* kPort = "/dev/ttyUSB0";
    static constexpr unsigned kGateway = 0x8001;

    void SetUp() override
    {
        LoggingDialogTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The novice sensor dialog answers the node questions.
        wxXmlResource::Get()->Load(SourcePath("/resources/ConfigNovice.xrc"));
        settings.loggingDest = Tmp() + "/run.tvlog";
        settings.loggingExists = tavorin::EXIST_OVERWRITE;
        settings.loggingStartFlash = false;
        settings.loggingFillLoss = false;
        settings.loggingConvert = false;
        settings.flashTimerEnabled = false;
        settings.flashTimerSeconds = 300;
    }

    void TearDown() override
    {
        LoggingDialogTest::TearDown();
        // The layouts are the process's: the next test must not find these.
        wxXmlResource::Get()->Unload(SourcePath("/resources/ConfigNovice.xrc"));
    }

    wxString Tmp() const { return wxString(layoutFolder.Path().string()); }

    // A gateway and nodes 5, 7 and 9 known on the port, which is selected and open.
    void OpenWithNodes(const wxString& port = kPort, std::vector<unsigned> nodes = {5, 7, 9})
    {
        if (frame == nullptr) {
            MakeFrame();
        }
        // Selecting a connection forgets its nodes but the gateway.
        Select(port, true);
        Know(port, Identity(kGateway, 4, 1, tavorin::DEVICE_CONNECTION_SERIAL));
        for (unsigned node : nodes) {
            Know(port, Identity(node, 11, node));
        }
        Dialog().OnSerialUpdate(port, true, true, false);
        Pump();
    }
    void Know(const wxString& port, const tavorin::DeviceInfo& info)
    {
        library->deviceInfos.insert_or_assign({port.ToStdWstring(), info.GetAddressingID()}, info);
        frame->CacheDeviceInfo(port, info);
        frame->AddKnownNode(port, info.GetAddressingID());
    }

    // The log pane's lines from here on.
    void MarkLog()
    {
        Pump();
        logMark = frame->GetLogLines().size();
    }
    std::vector<std::pair<LogLevels, std::string>> NewLines()
    {
        Pump();
        std::vector<std::pair<LogLevels, std::string>> lines;
        const auto all = frame->GetLogLines();
        for (size_t index = logMark; index < all.size(); ++index) {
            lines.emplace_back(all[index].first, all[index].second.ToStdString());
        }
        return lines;
    }

    // The logging requests sent so far as (node, type), then forgotten.
    std::vector<std::pair<unsigned, unsigned>> TakeLoggingRequests()
    {
        std::vector<std::pair<unsigned, unsigned>> requests;
        for (const SentCommand& sent : library->sentCommands) {
            const tavorin::TavorinCommands envelope(sent.bytes);
            if (envelope.GetGroup() == 3 && !envelope.GetIsResponse()) {
                requests.emplace_back(sent.node, envelope.GetType());
            }
        }
        library->sentCommands.clear();
        return requests;
    }

    // The rows as (addressing id, checked), in row order.
    std::vector<std::pair<unsigned, bool>> Rows()
    {
        std::vector<std::pair<unsigned, bool>> rows;
        wxCheckedListCtrl* list = Dialog().GetNodeList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            rows.emplace_back(list->GetNodeID(row), list->IsChecked(row));
        }
        return rows;
    }
    long RowOf(unsigned node)
    {
        wxCheckedListCtrl* list = Dialog().GetNodeList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            if (list->GetNodeID(row) == node) {
                return row;
            }
        }
        return -1;
    }
    wxString Cell(unsigned node, int column)
    {
        const long row = RowOf(node);
        return row < 0 ? wxString("<no row>") : Dialog().GetNodeList()->GetItemText(row, column);
    }
    void SetChecked(const std::vector<unsigned>& checked)
    {
        wxCheckedListCtrl* list = Dialog().GetNodeList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            const unsigned node = list->GetNodeID(row);
            list->Check(row, std::find(checked.begin(), checked.end(), node) != checked.end());
        }
    }

    FillLossDialog& FillLoss() { return *frame->GetFillLossDialog(true); }
    // A file of the fill-loss window's queue bound to the port, which that
    // window lists as open; its ticks are the test's.
    void QueueFillLoss(const wxString& port)
    {
        FillLossDialog& fillLoss = FillLoss();
        fillLoss.SetManualTicks(true);
        fillLoss.OnSerialUpdate(port, true, true, true);
        const wxString file = Tmp() + "/filling.tvlog";
        std::ofstream(file.ToStdString()) << "TVLOG";
        fillLoss.SetSources(wxArrayString(1, &file));
        PressButton(&fillLoss, "fill_loss_start");
        ASSERT_TRUE(fillLoss.IsFillLossInProgress(port));
    }
    // The recorded files the logging dialog handed to the fill-loss window.
    static std::vector<std::string> FillLossHandOvers()
    {
        std::vector<std::string> handOvers;
        for (const std::string& entry : JournalEntries()) {
            if (entry.rfind("FillLossDialog::CreateFillLossItem(", 0) == 0) {
                handOvers.push_back(entry);
            }
        }
        return handOvers;
    }
    ConvertDialog& Convert() { return *frame->GetConvertDialog(true); }
    SensorConfigDialog& Sensors() { return *frame->GetSensorConfigDialog(true); }

    size_t logMark = 0;
};

}  // namespace studio::test
