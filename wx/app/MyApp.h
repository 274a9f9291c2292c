// The application object: the program's start in its fixed order, the
// library's tear-down at the end, the crash report and the handler of
// exceptions that reach the event loop.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/string.h>

#include "wx/settings/TavorinStudioConfig.h"

namespace studio::crash {
struct Record;
}

class CServer;
class TavorinStudio;
class WindowRules;
class wxConfigBase;
class wxFileConfig;
class wxSingleInstanceChecker;

struct TimingInfo {
    explicit TimingInfo(const wxString& phase)
        : start(std::chrono::system_clock::now()), end(start), name(phase)
    {
    }
    std::chrono::system_clock::time_point start;
    std::chrono::system_clock::time_point end;
    wxString name;
};

class MyApp : public wxApp {
public:
    MyApp();
    ~MyApp() override;

    bool OnInit() override;
    int OnExit() override;
    void OnFatalException() override;
    bool OnExceptionInMainLoop() override;
    // As the toolkit's, but hidden top-level windows are left out.
    bool ProcessIdle() override;

    void InitConfig(bool reset);
    wxConfigBase* GetConfigBase() const;
    // Makes the zip of a crashed run's record and shows its preview.
    void GenerateReport(const studio::crash::Record& record);

    TavorinStudio* GetMainFrame() const { return m_mainFrame; }
    const std::vector<TimingInfo>& GetTimings() const { return m_timings; }

    // The exit status the start asked for ("help"), or -1.
    static int& StartExitStatus();
    // The argument, followed by a record's descriptor, that starts the
    // program as the report process of a crashed run.
    static const char kCrashReportOption[];

private:
    void BeginPhase(const wxString& name);
    bool StartFailed(const wxString& message);
    bool ShowCrashReport(const wxString& recordFd);

    std::vector<TimingInfo> m_timings;
    TavorinStudioConfig m_settings;
    std::shared_ptr<wxFileConfig> m_settingsFile;
    TavorinStudio* m_mainFrame = nullptr;
    std::shared_ptr<wxSingleInstanceChecker> m_instanceChecker;
    std::shared_ptr<CServer> m_server;
    std::unique_ptr<WindowRules> m_windowRules;
};
