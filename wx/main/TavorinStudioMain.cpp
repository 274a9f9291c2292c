// The program's entry: the toolkit's application entry in its release form,
// without assertion reports and without the toolkit's debug and trace lines.
#include <wx/app.h>
#include <wx/log.h>

#include "wx/app/MyApp.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv)
{
    wxDisableAsserts();
    wxLog::SetLogLevel(wxLOG_Info);
    const int status = wxEntry(argc, argv);
    return MyApp::StartExitStatus() >= 0 ? MyApp::StartExitStatus() : status;
}
