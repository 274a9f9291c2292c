// The map window of a real main window on the scripted library, with a
// recording web view in place of the real one: every call the window makes
// on its view is noted in order, and the test raises the view's events
// (loaded, navigating, error, script message, script result) itself as real
// web view events. The working directory holds "resource/tavorin.xrs".
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include "support/TempDir.h"
#include "wx/support/BuiltArchive.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/MapWebView.h"

namespace studio::test {

// What the recording web views of a test saw.
struct WebViewRecord {
    std::vector<wxString> calls;
    std::vector<wxString> scripts;
    std::vector<wxString> browserUrls;
    MapWebView::PathCheck pathCheck;
    wxWindow* window = nullptr;
    int created = 0;
};

class RecordingWebView : public MapWebView {
public:
    explicit RecordingWebView(std::shared_ptr<WebViewRecord> record) : m_record(std::move(record)) {}

    wxWindow* Create(wxWindow* panel) override
    {
        ++m_record->created;
        m_record->window = new wxPanel(panel, wxID_ANY);
        return m_record->window;
    }
    void RegisterArchiveHandler(const wxString& scheme, PathCheck check) override
    {
        m_record->calls.push_back("RegisterArchiveHandler(" + scheme + ")");
        m_record->pathCheck = std::move(check);
    }
    void LoadURL(const wxString& url) override { m_record->calls.push_back("LoadURL(" + url + ")"); }
    void EnableContextMenu(bool enable) override
    {
        m_record->calls.push_back(wxString("EnableContextMenu(") + (enable ? "true" : "false") + ")");
    }
    wxString GetUserAgent() override { return "WebKitAgent/1.0"; }
    void SetUserAgent(const wxString& agent) override { m_record->calls.push_back("SetUserAgent(" + agent + ")"); }
    void AddScriptMessageHandler(const wxString& name) override
    {
        m_record->calls.push_back("AddScriptMessageHandler(" + name + ")");
    }
    void RunScriptAsync(const wxString& script) override { m_record->scripts.push_back(script); }
    void OpenInBrowser(const wxString& url) override { m_record->browserUrls.push_back(url); }

private:
    std::shared_ptr<WebViewRecord> m_record;
};

class MapWindow : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        working.emplace(true);
        CopyBuiltArchive(working->Path());
        previousFactory = SetMapWebViewFactory([this] { return std::make_unique<RecordingWebView>(record); });
        settings.ResetConfig();
        settings.portStates["COM1"] = PORT_OPEN;
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            ScriptedMainFrame::TearDown();
            frame = nullptr;
            SetMapWebViewFactory(previousFactory);
            ForgetBuiltArchive();
            working.reset();
            return;
        }
        ScriptedMainFrame::TearDown();
    }

    // The main window in `userMode` with COM1 selected, and its map window
    // made afresh after that; the queued step-tracking set-up has run.
    void Make(int userMode)
    {
        MakeFrame();
        frame->SetUserMode(userMode);
        ConnectionInfo com1;
        com1.portName = "COM1";
        frame->SelectConnection(com1, true);
        Pump();
        frame->GetMapDialog(false).reset();
        library->calls.clear();
        map = frame->GetMapDialog(true).get();
        ASSERT_NE(map, nullptr);
        Pump();
    }

    // Destroys the main window (with its map window) before the next Make.
    void DestroyFrame()
    {
        frame->Destroy();
        PumpUntil([] { return true; }, std::chrono::seconds(1));
        wxTheApp->ProcessIdle();
        frame = nullptr;
        map = nullptr;
    }

    // Shows the window and lets the page report itself loaded.
    void ShowLoaded()
    {
        map->Show();
        Pump();
        ASSERT_NE(record->window, nullptr);
        Raise(wxEVT_WEBVIEW_LOADED, map->GetPageUrl());
        Pump();
    }

    // Raises one web view event as the view would; returns whether it was allowed.
    bool Raise(wxEventType type, const wxString& url, int number = 0, const wxString& text = wxString())
    {
        wxWebViewEvent event(type, record->window->GetId(), url, "");
        event.SetEventObject(record->window);
        event.SetInt(number);
        event.SetString(text);
        record->window->ProcessWindowEvent(event);
        return event.IsAllowed();
    }
    void PostMessage(const wxString& text)
    {
        Raise(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, map->GetPageUrl(), 0, text);
    }

    template <typename Control>
    Control* Find(const char* name) const
    {
        auto* control = dynamic_cast<Control*>(map->FindWindow(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    wxTextCtrl* Field(const char* name) const { return Find<wxTextCtrl>(name); }
    static bool IsRed(wxTextCtrl* field) { return field->GetBackgroundColour() == wxColour(255, 0, 0); }

    // The user changes a control, as the toolkit reports it.
    void Tick(const char* name, bool value)
    {
        auto* box = Find<wxCheckBox>(name);
        box->SetValue(value);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(value ? 1 : 0);
        box->ProcessWindowEvent(event);
    }
    void Choose(const char* name, int entry)
    {
        auto* choice = Find<wxChoice>(name);
        choice->SetSelection(entry);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(entry);
        choice->ProcessWindowEvent(event);
    }
    void SelectView(const char* name)
    {
        auto* radio = Find<wxRadioButton>(name);
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
        event.SetEventObject(radio);
        event.SetInt(1);
        radio->ProcessWindowEvent(event);
    }
    void Press(const char* name) { PressButton(map, name); }

    std::vector<wxString> LogTexts(LogLevels level) const
    {
        Pump();
        std::vector<wxString> texts;
        for (const auto& [lineLevel, text] : frame->GetLogLines()) {
            if (lineLevel == level) {
                texts.push_back(text);
            }
        }
        return texts;
    }
    // The library calls of step tracking, in order.
    std::vector<wxString> PdrCalls() const
    {
        std::vector<wxString> calls;
        for (const wxString& call : library->calls) {
            if (call.StartsWith("pdr::")) {
                calls.push_back(call);
            }
        }
        return calls;
    }

    std::shared_ptr<WebViewRecord> record = std::make_shared<WebViewRecord>();
    std::optional<tavorin::test::TempDir> working;
    MapDialog* map = nullptr;

private:
    MapWebViewFactory previousFactory;
};

}  // namespace studio::test
