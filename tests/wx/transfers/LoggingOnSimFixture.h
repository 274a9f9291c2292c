// The logging tests' main window on the real library, with a simulated
// gateway on a pseudo-terminal opened as a serial link and selected.
#pragma once

#include <memory>

#include "dll/StreamListener.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiListener.h"
#include "wx/support/SimGatewayKit.h"
#include "wx/transfers/LoggingRecordingFixture.h"

namespace studio::test {

class LoggingSimLinkTest : public LoggingRecordingTest, protected SimLinkParts {
protected:
    // Starts the window as the program starts, so that its timer runs (its
    // start-up resets the port states), then opens `device`'s terminal;
    // `also` hears the link from its opening on.
    void StartOnSimLink(const std::shared_ptr<tavorin::StreamListener>& also = nullptr)
    {
        install = std::make_unique<GuiLibraryInstall>(recording);
        settings.autoUpdate = false;
        device->Attach(terminal);
        simPort = wxString::FromUTF8(terminal->SlavePath());
        MakeFrame();
        frame->SetOptions(ReadCommandLine({L"-m", L"0"}, 0).options);
        ASSERT_TRUE(PumpPastStartUp());
        Pump();
        settings.portStates[simPort] = PORT_OPEN;
        listener = frame->GetGuiListener();
        tavorin::ConnectionAddListener(listener, L"");
        if (also) {
            tavorin::ConnectionAddListener(also, L"");
        }
        ASSERT_TRUE(OpenSimLink(simPort));
        opened = true;
        Select(simPort, true);
    }
    // Closes the link before the window goes.
    void StopOnSimLink()
    {
        if (frame != nullptr) {
            ReleaseLink();
            Pump();
        }
        install.reset();
    }
};

}  // namespace studio::test
