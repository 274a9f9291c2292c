// Starts the toolkit around the GUI tests. With a display (each CTest shard
// starts a virtual one) the full GUI toolkit runs; without one only its
// base part does, which is enough for tests that open no window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

// The font library keeps its configuration for the life of the process and
// never frees it, and the toolkit's file chooser leaves one glib buffer
// behind; neither is ours to report (no code of ours allocates through glib).
// The toolkit's web view never frees the files it served from the resource
// archive, and the web engine's script core keeps some memory to the end.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libglib-2.0.so\n"
           "leak:wxArchiveFSHandler::OpenFile\nleak:libjavascriptcoregtk-4.0.so\n";
}

namespace {

// The toolkit's own handler opens a dialog that waits for a click nobody
// makes, which hangs the whole run: the test fails instead and the run goes on.
void FailOnToolkitAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                            const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion \"" << condition.utf8_str().data() << "\" in " << function.utf8_str().data() << ": "
        << message.utf8_str().data();
}

// The toolkit's own log target shows errors and warnings in a message box
// at the next idle time, which waits for a click nobody makes: they are
// printed instead, and an error fails the test that caused it.
class TestLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override
    {
        std::cerr << "toolkit log (level " << level << "): " << message.utf8_str().data() << "\n";
        if (level <= wxLOG_Error) {
            ADD_FAILURE_AT(info.filename != nullptr ? info.filename : "toolkit", info.line)
                << "toolkit error: " << message.utf8_str().data();
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    const bool withDisplay = display != nullptr && *display != '\0';
    if (withDisplay) {
        // The accessibility bridge would look for a session bus, which a
        // test display has none of, and keeps what it allocated on the way.
        setenv("NO_AT_BRIDGE", "1", 0);
        // As the program does: the map's web engine reads it on its own threads.
        setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
        // The toolkit owns the application object and deletes it on clean-up.
        wxApp::SetInstance(std::make_unique<wxApp>().release());
        if (!wxEntryStart(argc, argv)) {
            std::cerr << "The GUI toolkit could not start on display " << display << "\n";
            return 1;
        }
    } else {
        std::cerr << "No DISPLAY: the GUI toolkit runs without its windowing part (tests/support/with-display.sh starts one)\n";
        if (!wxInitialize()) {
            std::cerr << "The toolkit could not start\n";
            return 1;
        }
    }
    wxSetAssertHandler(FailOnToolkitAssertion);
    // The toolkit deletes the active target on clean-up.
    delete wxLog::SetActiveTarget(std::make_unique<TestLog>().release());
    const int result = RUN_ALL_TESTS();
    if (withDisplay) {
        wxEntryCleanup();
    } else {
        wxUninitialize();
    }
    return result;
}
