// The service console of a real main window in the expert mode, on the
// scripted library: connection "COM1" selected and open, nodes 3 and 5
// known there ("Node 3", "Node 5").
#pragma once

#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "wx/devices/ServiceDialog.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/NodeIdentity.h"

namespace studio::test {

constexpr unsigned kServiceNodeHardware = 32;

class ServiceConsole : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        settings.portStates["COM1"] = PORT_OPEN;
        MakeFrame();
        frame->SetUserMode(2);
        ConnectionInfo com1;
        com1.portName = "COM1";
        frame->SelectConnection(com1, true);
        dialog = frame->GetServiceDialog(true).get();
        ASSERT_NE(dialog, nullptr);
        Pump();
        // Known after the selection, which starts the connection's nodes afresh.
        Know("COM1", 3);
        Know("COM1", 5);
        dialog->OnSerialUpdate("COM1", true, true, true);
        library->calls.clear();
    }

    // A node the main window and the library know by its identity.
    void Know(const wxString& port, unsigned node)
    {
        library->deviceInfos.insert_or_assign({port.ToStdWstring(), node}, Identity(node, kServiceNodeHardware, node));
        frame->AddKnownNode(port, node);
    }

    template <typename Control>
    Control* Find(const char* name) const
    {
        auto* control = dynamic_cast<Control*>(dialog->FindWindow(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    wxChoice* Nodes() const { return Find<wxChoice>("device_info_node"); }
    wxChoice* Commands() const { return Find<wxChoice>("device_info_command"); }
    wxChoice* Versions() const { return Find<wxChoice>("device_info_version"); }
    wxCheckBox* Broadcast() const { return Find<wxCheckBox>("device_info_broadcast"); }
    wxString Output() const { return Find<wxTextCtrl>("device_info_response_text")->GetValue(); }

    // The user picks a command, as the toolkit reports it.
    void ChooseCommand(const wxString& text) const
    {
        wxChoice* commands = Commands();
        ASSERT_TRUE(commands->SetStringSelection(text)) << text;
        wxCommandEvent event(wxEVT_CHOICE, commands->GetId());
        event.SetEventObject(commands);
        event.SetInt(commands->GetSelection());
        commands->ProcessWindowEvent(event);
    }
    void TickBroadcast(bool on) const
    {
        wxCheckBox* box = Broadcast();
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        box->ProcessWindowEvent(event);
    }
    void Send() const { PressButton(dialog, "device_info_send"); }

    ServiceDialog* dialog = nullptr;
};

}  // namespace studio::test
