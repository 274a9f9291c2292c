// The connection dialog on the real library and a simulated gateway with a
// radio node on a pseudo-terminal: "connect to the sim" adds the terminal by
// hand and presses Connect, as a user would. Port lists stay scripted; the
// links are the library's own, their waits on a clock the test advances.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include <boost/asio/post.hpp>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/TavorinAPI.h"
#include "io/AsyncThread.h"
#include "io/BLEHandler.h"
#include "io/ConnectionHandler.h"
#include "io/ManualTimerQueue.h"
#include "io/SerialHandler.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/app/GuiListener.h"
#include "wx/devices/ConnectionDialogFixture.h"
#include "wx/support/SimGatewayKit.h"

namespace studio::test {

class ConnectionDialogOnSim : public ConnectionDialogTest {
protected:
    static constexpr unsigned kGateway = 0x8001;
    static constexpr unsigned kNode = 5;

    // The library's serial and Bluetooth LE links made on the test's clock,
    // and the main window hearing the library's reports.
    void UseLibraryLinks()
    {
        if (factoriesSet) {
            return;
        }
        library->realConnections = true;
        tavorin::LinkEnvironment environment;
        environment.timers = timers;
        previousSerial = tavorin::ConnectionHandler::SetLinkFactory(
            tavorin::CONNECTION_SERIAL,
            [environment](const tavorin::ConnectionSettings& settings) -> std::shared_ptr<tavorin::QDPConnection> {
                return tavorin::QDPConnection::Make<tavorin::SerialHandler>(settings, environment);
            });
        previousBle = tavorin::ConnectionHandler::SetLinkFactory(
            tavorin::CONNECTION_BLE,
            [environment](const tavorin::ConnectionSettings& settings) -> std::shared_ptr<tavorin::QDPConnection> {
                return tavorin::QDPConnection::Make<tavorin::BLEHandler>(settings, environment);
            });
        factoriesSet = true;
        listener = frame->GetGuiListener();
        tavorin::ConnectionAddListener(listener, L"");
    }

    // The sim on its terminal; `linkPath`: a symlink to the terminal that the
    // link opens instead, none when empty.
    void StartSim(const std::string& linkPath = {})
    {
        UseLibraryLinks();
        device = MakeStreamingGateway(kGateway, {kNode});
        terminal = std::make_shared<tavorin::sim::PtyTransport>(linkPath);
        device->Attach(terminal);
        simPort = wxString::FromUTF8(terminal->LinkPath());
    }

    void TearDown() override
    {
        if (listener) {
            tavorin::ConnectionRemoveListener(listener, L"");
            listener.reset();
        }
        if (factoriesSet) {
            // Waits still pending hold their links, and a link's own threads
            // may arm one more while it stops: drop them until all are closed.
            bool closed = false;
            for (int attempt = 0; attempt < 30 && !closed; ++attempt) {
                timers->DropAll();
                closed = tavorin::ConnectionHandler::RemoveAll(std::chrono::seconds(1));
            }
            EXPECT_TRUE(closed);
            timers->DropAll();
            tavorin::ConnectionHandler::SetLinkFactory(tavorin::CONNECTION_SERIAL, previousSerial);
            tavorin::ConnectionHandler::SetLinkFactory(tavorin::CONNECTION_BLE, previousBle);
        }
        if (device) {
            device->Detach();
        }
        ConnectionDialogTest::TearDown();
    }

    // Adds the port by hand and presses Connect on it, with the line
    // settings a pseudo-terminal takes.
    void AddAndConnect(const wxString& port, unsigned reconnectSeconds = 0)
    {
        {
            ModalAnswers answers;
            answers.Expect(wxExpectModal<wxTextEntryDialog>(port));
            PressButton(&Dialog(), "config_serial_add");
        }
        ASSERT_EQ(Dialog().GetPortFromList(), port);
        dynamic_cast<wxChoice*>(Dialog().FindWindow("config_serial_flow_control"))->SetStringSelection("none");
        dynamic_cast<wxCheckBox*>(Dialog().FindWindow("config_serial_reliable_unrouted"))->SetValue(false);
        dynamic_cast<wxTextCtrl*>(Dialog().FindWindow("config_serial_reconnect"))
            ->ChangeValue(wxString::Format("%u", reconnectSeconds));
        PressButton(&Dialog(), "config_serial_connect");
    }

    // Connect to the sim: its terminal added by hand and connected until
    // the library confirms it.
    ::testing::AssertionResult ConnectToSim(unsigned reconnectSeconds = 0)
    {
        AddAndConnect(simPort, reconnectSeconds);
        if (!RunUntil([this] { return State(simPort) == PORT_OPEN; })) {
            return ::testing::AssertionFailure() << "no connection to " << simPort << ", state " << State(simPort);
        }
        return ::testing::AssertionSuccess();
    }

    // Runs the event loop and the links' clock (in steps of the link's
    // connect delay) and lets the sim stream, until `done` holds.
    bool RunUntil(const std::function<bool()>& done)
    {
        return PumpUntil([&] {
            Advance(tavorin::QDPConnection::kConnectDelay);
            if (device) {
                device->Step(1);
            }
            return done();
        });
    }

    // Moves the links' clock on the Serial thread, where their waits run.
    void Advance(std::chrono::milliseconds by)
    {
        std::promise<void> done;
        boost::asio::post(tavorin::AsyncThread::GetIOContext(tavorin::ContextType::Serial), [&] {
            timers->Advance(by);
            done.set_value();
        });
        EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }

    int State(const wxString& port) const
    {
        const auto state = settings.portStates.find(port);
        return state == settings.portStates.end() ? -1 : static_cast<int>(state->second);
    }

    bool Logged(LogLevels level, const wxString& line) const
    {
        RunPending();
        const auto lines = frame->GetLogLines();
        return std::find(lines.begin(), lines.end(), std::make_pair(level, line)) != lines.end();
    }

    // Makes the main window again on `file` (null: none), hearing the
    // library as the first one did; the file must outlive the window.
    void RemakeFrame(wxConfigBase* file)
    {
        if (listener) {
            tavorin::ConnectionRemoveListener(listener, L"");
        }
        frame->GetConnectionDialog(false).reset();
        dialog = nullptr;
        frame->Destroy();
        PumpUntil([] { return true; }, std::chrono::seconds(1));
        wxTheApp->ProcessIdle();
        frame = nullptr;
        if (file == nullptr) {
            listener.reset();
            return;
        }
        frame = new TavorinStudio(settings, file);
        listener = frame->GetGuiListener();
        tavorin::ConnectionAddListener(listener, L"");
    }

    const std::shared_ptr<tavorin::test::ManualTimerQueue> timers =
        std::make_shared<tavorin::test::ManualTimerQueue>();
    std::unique_ptr<tavorin::sim::SimDevice> device;
    std::shared_ptr<tavorin::sim::PtyTransport> terminal;
    wxString simPort;

private:
    std::shared_ptr<GuiListener> listener;
    tavorin::ConnectionHandler::LinkFactory previousSerial;
    tavorin::ConnectionHandler::LinkFactory previousBle;
    bool factoriesSet = false;
};

}  // namespace studio::test
