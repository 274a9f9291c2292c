// The program's entry: the toolkit's application entry in its release form,
// without assertion reports and without the toolkit's debug and trace lines.
#include <cstring>
#include <iostream>

#include <wx/app.h>
#include <wx/log.h>

#include "wx/app/CrashRecord.h"
#include "wx/app/MyApp.h"
#include "wx/controls/PlotPixels.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv)
{
    // Armed before the toolkit starts, so that a crash at any point after
    // leaves a report; the report process itself is not armed.
    if (argc < 2 || std::strcmp(argv[1], MyApp::kCrashReportOption) != 0) {
        std::string error;
        if (!studio::crash::Arm("/proc/self/exe", {argv[0], MyApp::kCrashReportOption}, error)) {
            std::cerr << error << std::endl;
        }
    }
    KeepHeapBetweenStrokes();
    wxDisableAsserts();
    wxLog::SetLogLevel(wxLOG_Info);
    const int status = wxEntry(argc, argv);
    return MyApp::StartExitStatus() >= 0 ? MyApp::StartExitStatus() : status;
}
