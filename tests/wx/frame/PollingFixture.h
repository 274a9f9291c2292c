// A started main window on the scripted library and the manual clock, with
// one selected, open connection, driven tick by tick through OnTimer.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <wx/timer.h>

#include "data/Sample.h"
#include "wx/app/CommandLine.h"
#include "wx/controls/MathPlot.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/NodeIdentity.h"

namespace studio::test {

class PollingFrame : public ScriptedMainFrame {
protected:
    static constexpr unsigned kNode = 7;
    // The connection OpenNode selects.
    wxString port = "/dev/ttyUSB0";

    // Makes the window and applies the command line, which ends the
    // initialising phase.
    void Start()
    {
        MakeFrame();
        frame->SetOptions(ReadCommandLine({L"-m", L"0"}, 0).options);
        Pump();
    }
    // Selects the port, marks it open and enters the node with a radio identity.
    void OpenNode(unsigned node = kNode, tavorin::DeviceConnection link = tavorin::DEVICE_CONNECTION_ROUTED)
    {
        frame->SelectConnection({port, "", 0, 1}, true);
        Pump();
        settings.portStates[port] = PORT_OPEN;
        Know(node, link);
    }
    void Know(unsigned node, tavorin::DeviceConnection link = tavorin::DEVICE_CONNECTION_ROUTED)
    {
        frame->AddKnownNode(port, node);
        frame->CacheDeviceInfo(port, Identity(node, 11, node + 100, link));
    }
    void Tick(unsigned count = 1)
    {
        wxTimer timer;
        wxTimerEvent event(timer);
        for (unsigned index = 0; index < count; ++index) {
            frame->OnTimer(event);
        }
    }
    // Ticks until the next plot tick has run (plots every 2nd tick by default).
    void PlotTick()
    {
        while (frame->GetTimerTicks() % 2 != 1) {
            Tick();
        }
        Tick();
    }
    void ClearRecords()
    {
        CallJournal::Get().Clear();
        library->calls.clear();
    }
    std::size_t Noted(const std::string& entry) const
    {
        const std::vector<std::string> entries = JournalEntries();
        return static_cast<std::size_t>(std::count(entries.begin(), entries.end(), entry));
    }
    std::size_t LibraryCalls(const wxString& prefix) const
    {
        return static_cast<std::size_t>(std::count_if(library->calls.begin(), library->calls.end(),
                                                      [&](const wxString& call) { return call.StartsWith(prefix); }));
    }
    mpFXYVector* Series(unsigned cell, std::size_t layer) const
    {
        const auto& series = frame->GetPlotSeries();
        return cell < series.size() && layer < series[cell].size() ? series[cell][layer] : nullptr;
    }
    static std::vector<std::pair<double, double>> Points(const mpFXYVector* series)
    {
        std::vector<std::pair<double, double>> points;
        if (series != nullptr) {
            for (unsigned long index = 0; index < series->GetDataSize(); ++index) {
                points.emplace_back(series->GetX(index), series->GetY(index));
            }
        }
        return points;
    }
    // An acceleration sample at time t with x, y, z = value.
    static tavorin::Sample Motion(double time, double value)
    {
        tavorin::Sample sample;
        sample.timestampValid = true;
        sample.timestamp = time;
        sample.accelValid = true;
        sample.accel = {value, value, value};
        return sample;
    }
};

// The same, started, with the node's connection open before the test runs.
class OpenPollingFrame : public PollingFrame {
protected:
    void SetUp() override
    {
        PollingFrame::SetUp();
        if (!IsSkipped()) {
            Start();
            OpenNode();
        }
    }
};

}  // namespace studio::test
