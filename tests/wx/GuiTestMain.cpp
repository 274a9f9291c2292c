// Starts the toolkit around the GUI tests. With a display (scripts/test.sh
// starts a virtual one) the full GUI toolkit runs; without one only its
// base part does, which is enough for tests that open no window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include <wx/app.h>
#include <wx/init.h>

// The font library keeps its configuration for the life of the process and
// never frees it, and the toolkit's file chooser leaves one glib buffer
// behind; neither is ours to report (no code of ours allocates through glib).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libglib-2.0.so\n"; }

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    const bool withDisplay = display != nullptr && *display != '\0';
    if (withDisplay) {
        // The accessibility bridge would look for a session bus, which a
        // test display has none of, and keeps what it allocated on the way.
        setenv("NO_AT_BRIDGE", "1", 0);
        // The toolkit owns the application object and deletes it on clean-up.
        wxApp::SetInstance(std::make_unique<wxApp>().release());
        if (!wxEntryStart(argc, argv)) {
            std::cerr << "The GUI toolkit could not start on display " << display << "\n";
            return 1;
        }
    } else {
        std::cerr << "No DISPLAY: the GUI toolkit runs without its windowing part (scripts/test.sh starts one)\n";
        if (!wxInitialize()) {
            std::cerr << "The toolkit could not start\n";
            return 1;
        }
    }
    const int result = RUN_ALL_TESTS();
    if (withDisplay) {
        wxEntryCleanup();
    } else {
        wxUninitialize();
    }
    return result;
}
