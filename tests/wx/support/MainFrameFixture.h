// A main window built from the program's own layouts, and a wait for what
// the event loop delivers.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/CallJournal.h"
#include "wx/app/GuiClock.h"
#include "wx/app/MessageBox.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/GuiLibraryFakes.h"
#include "wx/support/ScriptedDeviceEvents.h"

namespace studio::test {

// Runs the event loop until done() holds; the time limit only guards against a hang.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
{
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        loop.DispatchTimeout(20);
        wxTheApp->ProcessPendingEvents();
    }
    return done();
}

// The call journal's entries as plain text, one per element, for readable
// comparisons.
inline std::vector<std::string> JournalEntries()
{
    std::vector<std::string> entries;
    for (const wxString& entry : CallJournal::Get().Entries()) {
        entries.push_back(entry.ToStdString());
    }
    return entries;
}

// The journal's entries that start with the text, in order.
inline std::vector<std::string> JournalEntriesStartingWith(const std::string& prefix)
{
    std::vector<std::string> entries = JournalEntries();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const std::string& entry) { return entry.rfind(prefix, 0) != 0; }),
                  entries.end());
    return entries;
}

// The main window's log lines that hold the text, in order.
inline std::vector<std::pair<LogLevels, wxString>> LogLinesWith(const TavorinStudio& frame, const wxString& part)
{
    std::vector<std::pair<LogLevels, wxString>> lines = frame.GetLogLines();
    lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const auto& line) { return !line.second.Contains(part); }),
                lines.end());
    return lines;
}

// Runs the event loop until a started window's start-up pass has run: it
// forgets the open state of every port it does not find among the serial
// ports (a pseudo-terminal is none), so links open after it.
inline bool PumpPastStartUp()
{
    return PumpUntil([] {
        const std::vector<std::string> entries = JournalEntries();
        return std::find(entries.begin(), entries.end(), "ConnectionDialog::Initialize()") != entries.end();
    });
}

// The layouts the program loads: the main window's, the sensor settings
// dialog's of the novice mode (the main window makes that dialog when it
// sizes its buffers), the expert additions and the about dialog's.
inline const wxString kNoviceLayout = SourcePath("/resources/ConfigNovice.xrc");
inline void LoadProgramLayouts()
{
    // A fresh set for every test: the toolkit keeps a copy per load and the
    // first copy of a name wins, so layouts earlier tests loaded (or edited
    // copies of them) would shadow these.
    // The layouts do not change during a run: no look at their files' times on every load.
    const std::unique_ptr<wxXmlResource> previous(
        wxXmlResource::Set(new wxXmlResource(wxXRC_USE_LOCALE | wxXRC_NO_RELOADING)));
    wxXmlResource::Get()->InitAllHandlers();
    wxXmlResource::Get()->Load(SourcePath("/resources/TavorinStudio.xrc"));
    wxXmlResource::Get()->Load(kNoviceLayout);
    wxXmlResource::Get()->Load(SourcePath("/resources/TavorinStudioExpert.xrc"));
    wxXmlResource::Get()->Load(SourcePath("/resources/AboutDialog.xrc"));
}

class MainFrame : public testing::Test {
protected:
    void SetUp() override
    {
        if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
            GTEST_SKIP() << "needs a display";
        }
        LoadProgramLayouts();
        settings.autoUpdate = false;  // the update server is reached only where a test asks for it
        frame = new TavorinStudio(settings, nullptr);
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            frame->Destroy();
            PumpUntil([] { return true; }, std::chrono::seconds(1));
            wxTheApp->ProcessIdle();
        }
    }

    TavorinStudioConfig settings;
    TavorinStudio* frame = nullptr;
};

// A main window on the scripted library and a clock that stands still, made
// when the test asks (after it changed the settings). Modal questions are
// answered with `answer` and noted in `questions`; the call journal is on.
class ScriptedMainFrame : public testing::Test {
protected:
    struct Question {
        wxString text;
        wxString caption;
        long style;
        wxWindow* parent;
    };

    void SetUp() override
    {
        if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
            GTEST_SKIP() << "needs a display";
        }
        LoadProgramLayouts();
        // The update server is reached only where a test asks for it: an
        // answer arriving at any time would show a box of its own.
        settings.autoUpdate = false;
        previousLibrary = SetGuiLibrary(library);
        previousClock = SetGuiClock(clock);
        // The hot-plug watcher hears only what a test hands it.
        previousDeviceEvents = SetDeviceEventSourceFactory(deviceEvents.Factory());
        previousHandler = SetMessageHandler([this](const wxString& text, const wxString& caption, long style,
                                                   wxWindow* parent) {
            questions.push_back({text, caption, style, parent});
            return answer;
        });
        CallJournal::Get().Enable(true);
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            frame->Destroy();
            PumpUntil([] { return true; }, std::chrono::seconds(1));
            wxTheApp->ProcessIdle();
        }
        CallJournal::Get().Enable(false);
        SetMessageHandler(previousHandler);
        SetGuiClock(previousClock);
        SetDeviceEventSourceFactory(previousDeviceEvents);
        SetGuiLibrary(previousLibrary);
    }
    TavorinStudio* MakeFrame()
    {
        frame = new TavorinStudio(settings, settingsFile);
        return frame;
    }
    // Runs the deferred calls queued so far.
    static void Pump()
    {
        for (int round = 0; round < 100 && wxTheApp->HasPendingEvents(); ++round) {
            wxTheApp->ProcessPendingEvents();
        }
    }

    TavorinStudioConfig settings;
    wxConfigBase* settingsFile = nullptr;
    TavorinStudio* frame = nullptr;
    std::shared_ptr<ScriptedGuiLibrary> library = std::make_shared<ScriptedGuiLibrary>();
    std::shared_ptr<ManualGuiClock> clock = std::make_shared<ManualGuiClock>(36001);  // 10:00:01 UTC
    int answer = wxYES;
    std::vector<Question> questions;
    ScriptedDeviceEvents deviceEvents;

private:
    std::shared_ptr<GuiLibrary> previousLibrary;
    DeviceEventSourceFactory previousDeviceEvents;
    std::shared_ptr<GuiClock> previousClock;
    MessageHandler previousHandler;
};

// The same with the window made before the test runs.
class ScriptedMainFrameMade : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (!IsSkipped()) {
            MakeFrame();
        }
    }
};

}  // namespace studio::test
