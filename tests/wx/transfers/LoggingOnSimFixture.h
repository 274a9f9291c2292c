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

class LoggingSimLinkTest : public LoggingRecordingTest {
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
            ReleaseSimLink(simPort, opened, listener, *device);
            Pump();
        }
        install.reset();
    }

    std::shared_ptr<RecordingGuiLibrary> recording = std::make_shared<RecordingGuiLibrary>();
    std::unique_ptr<GuiLibraryInstall> install;
    const std::shared_ptr<tavorin::sim::PtyTransport> terminal = std::make_shared<tavorin::sim::PtyTransport>();
    std::unique_ptr<tavorin::sim::SimDevice> device;
    std::shared_ptr<GuiListener> listener;
    wxString simPort;
    bool opened = false;
};

}  // namespace studio::test
