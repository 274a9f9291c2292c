// The fill-loss window on the scripted library, in a folder of its own: its
// queue stepped by hand, ports announced through the main window's
// connection status, and the library's reports handed in as the main window
// hands them.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dll/StreamListener.h"
#include "wx/controls/PiecesBar.h"
#include "wx/files/DataFileWindowFixture.h"
#include "wx/files/FillLossDialog.h"
#include "wx/files/FillLossPopup.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {

class FillLossWindow : public DataFileWindow<FillLossDialog> {
protected:
    static constexpr const char* kPort = "/dev/ttyUSB0";

    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        settings.createDialogsOnUse = true;
        settings.fillLossSources.clear();
    }

    FillLossDialog& Open()
    {
        if (frame == nullptr) {
            MakeFrame();
        }
        dialog = frame->GetFillLossDialog(true).get();
        dialog->SetManualTicks(true);
        return *dialog;
    }
    // Open and listed, as the connection dialog leaves a port it opened.
    void OpenPort(const wxString& port = kPort)
    {
        settings.portStates[port] = PORT_OPEN;
        frame->StatusUpdate(port, true, wxString());
        Pump();
    }
    void ClosePort(const wxString& port = kPort)
    {
        settings.portStates[port] = PORT_NOT_CONNECTED;
        frame->StatusUpdate(port, false, wxString());
        Pump();
    }
    // The window with the port open and selected and the files queued by Start.
    void StartWith(const std::vector<wxString>& names)
    {
        Open();
        OpenPort();
        wxArrayString sources;
        for (const wxString& name : names) {
            sources.Add(Touch(name));
        }
        dialog->SetSources(sources);
        PressButton(dialog, "fill_loss_start");
    }
    void Tick()
    {
        wxTimer timer;
        wxTimerEvent tick(timer);
        dialog->OnFillLossTimer(tick);
    }
    void Ticks(int count)
    {
        for (int tick = 0; tick < count; ++tick) {
            Tick();
        }
    }
    void Report(tavorin::ProgressUpdateType type, unsigned node, int value, const wxString& text,
                const wxString& file = "a.tvlog")
    {
        dialog->OnProgressUpdate(PathOf(file), node, type, value, text);
    }
    const FillLossItem& First() const { return dialog->GetQueue().front(); }
    std::vector<wxString> PortEntries() const
    {
        const wxArrayString entries = Get<wxChoice>("fill_loss_expert_port").GetStrings();
        return std::vector<wxString>(entries.begin(), entries.end());
    }
    wxString Status() const { return Get<wxStaticText>("fill_loss_status").GetLabel(); }
    wxString SourceLabel() const { return Get<wxStaticText>("fill_loss_source").GetLabel(); }
    wxListCtrl& StatusList() const { return Get<wxListCtrl>("fill_loss_status_list"); }
    std::vector<wxString> Messages() const { return ColumnTexts(StatusList(), 1); }
    const PieceBarItem* Row(unsigned id) const
    {
        for (const PieceBarItem& row : dialog->GetPiecesBar()->GetRows()) {
            if (row.id == id) {
                return &row;
            }
        }
        return nullptr;
    }
    // The popup's answer, given through its own buttons once its modal loop runs.
    static ModalLoop<FillLossPopup> PopupAnswer(const char* button)
    {
        return ModalLoop<FillLossPopup>([button](FillLossPopup& popup) { PressButton(&popup, button); });
    }
    std::vector<wxString> FillLossCalls() const
    {
        std::vector<wxString> calls;
        for (const wxString& call : library->CallsSoFar()) {
            if (call.StartsWith("FillLoss")) {
                calls.push_back(call);
            }
        }
        return calls;
    }
};

}  // namespace studio::test
