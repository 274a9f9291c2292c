/*
 * Starts the program, serves its event loop and ends it. OnInit first turns aside for a crash
 * report run, in which the process only writes up another one's crash. Otherwise it reads the
 * command line, sets up the diagnostic log and offers given files to a running instance; only when
 * this process goes on does it load layouts and settings and build the main window from them.
 * BeginPhase times these steps in m_timings. A false result from OnInit ends the process without a
 * main loop, and StartExitStatus then carries the status for the paths that store one.
 */
#include "wx/app/MyApp.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <iostream>

#include <unistd.h>

#include <boost/any.hpp>
#include <wx/debugrpt.h>
#include <wx/dialog.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/ffile.h>
#include <wx/image.h>
#include <wx/snglinst.h>
#include <wx/splash.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xh_all.h>
#include <wx/xrc/xmlres.h>

#include "dll/DebugLog.h"
#include "dll/TavorinAPI.h"
#include "wx/app/CommandLine.h"
#include "wx/app/CrashRecord.h"
#include "wx/app/IdleWalk.h"
#include "wx/app/InstanceService.h"
#include "wx/app/MessageBox.h"
#include "wx/app/StudioStart.h"
#include "wx/app/WindowRules.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/ProjectManagerDialog.h"

namespace {

void ReportCommandLineError(const std::string& error)
{
    std::cout << "Command-line parser: " << error << std::endl;
    // The text goes in as an argument of "%s", so a percent sign in it is not taken for a format.
    wxLogMessage("%s", wxString("Invalid command-line argument: ") + wxString(error));
}

// wxXmlResource builds only the control classes that have a handler, so a class new to the layouts
// needs its line here before LoadLayouts runs. The toolkit takes ownership of the handlers and
// deletes them.
void RegisterResourceHandlers()
{
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxXmlResource& resources = *wxXmlResource::Get();
    resources.AddHandler(new wxDialogXmlHandler);
    resources.AddHandler(new wxPanelXmlHandler);
    resources.AddHandler(new wxSizerXmlHandler);
    resources.AddHandler(new wxFrameXmlHandler);
    resources.AddHandler(new wxScrolledWindowXmlHandler);
    resources.AddHandler(new wxBitmapButtonXmlHandler);
    resources.AddHandler(new wxButtonXmlHandler);
    resources.AddHandler(new wxCheckBoxXmlHandler);
    resources.AddHandler(new wxChoiceXmlHandler);
    resources.AddHandler(new wxCollapsiblePaneXmlHandler);
    resources.AddHandler(new wxColourPickerCtrlXmlHandler);
    resources.AddHandler(new wxComboBoxXmlHandler);
    resources.AddHandler(new wxCommandLinkButtonXmlHandler);
    resources.AddHandler(new wxGaugeXmlHandler);
    resources.AddHandler(new wxHyperlinkCtrlXmlHandler);
    resources.AddHandler(new wxListBoxXmlHandler);
    resources.AddHandler(new wxListCtrlXmlHandler);
    resources.AddHandler(new wxMenuXmlHandler);
    resources.AddHandler(new wxMenuBarXmlHandler);
    resources.AddHandler(new wxNotebookXmlHandler);
    resources.AddHandler(new wxRadioBoxXmlHandler);
    resources.AddHandler(new wxRadioButtonXmlHandler);
    resources.AddHandler(new wxSimplebookXmlHandler);
    resources.AddHandler(new wxSliderXmlHandler);
    resources.AddHandler(new wxSpinCtrlXmlHandler);
    resources.AddHandler(new wxSplitterWindowXmlHandler);
    resources.AddHandler(new wxStaticBitmapXmlHandler);
    resources.AddHandler(new wxStaticLineXmlHandler);
    resources.AddHandler(new wxStaticTextXmlHandler);
    resources.AddHandler(new wxTextCtrlXmlHandler);
    resources.AddHandler(new wxTreeCtrlXmlHandler);
    wxImage::AddHandler(new wxPNGHandler);
}

// The toolkit's compressed report, with the context of the crashed process
// read from its record in place of this report process's own.
class CrashedProcessReport : public wxDebugReportCompress {
public:
    explicit CrashedProcessReport(const studio::crash::Record& record) : m_record(record) {}

    // The same document the toolkit writes for its own process.
    bool AddContext(Context context) override
    {
        wxXmlDocument document;
        // Each node belongs to a unique_ptr until AddChild or SetRoot takes it over, so a node
        // that is left out, such as an empty module list, is freed here.
        auto root = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "report");
        root->AddAttribute("version", "1.0");
        root->AddAttribute("kind", context == Context_Current ? "user" : "exception");
        auto system = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "system");
        if (DoAddSystemInfo(system.get())) {
            root->AddChild(system.release());
        }
        auto modules = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "modules");
        if (DoAddLoadedModules(modules.get())) {
            root->AddChild(modules.release());
        }
        root->AddChild(StackNode().release());
        document.SetRoot(root.release());
        const wxFileName file(GetDirectory(), GetReportName(), "xml");
        if (!document.Save(file.GetFullPath())) {
            return false;
        }
        AddFile(file.GetFullName(), wxGetTranslation("process context description"));
        return true;
    }

protected:
    // The result decides whether AddContext writes the element: a record without modules gives a
    // report without a "modules" node.
    bool DoAddLoadedModules(wxXmlNode* modules) override
    {
        for (const studio::crash::Module& module : m_record.modules) {
            auto node = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "module");
            node->AddAttribute("path", module.path);
            // Hexadecimal with at least eight digits: 0x1a2b becomes 00001a2b, and a longer
            // address keeps all its digits.
            node->AddAttribute("address", wxString::Format("%08zx", static_cast<size_t>(module.address)));
            node->AddAttribute("size", wxString::Format("%08zx", static_cast<size_t>(module.size)));
            modules->AddChild(node.release());
        }
        return !m_record.modules.empty();
    }

private:
    // The level is the frame's index in the record. Function, offset and module are left out when
    // the record has none, while the address is written for each frame; without frames the result
    // is an empty "stack" element.
    std::unique_ptr<wxXmlNode> StackNode() const
    {
        auto stack = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "stack");
        for (size_t level = 0; level < m_record.frames.size(); ++level) {
            const studio::crash::Frame& frame = m_record.frames[level];
            auto node = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "frame");
            node->AddAttribute("level", wxString::Format("%zu", level));
            if (!frame.function.empty()) {
                node->AddAttribute("function", frame.function);
            }
            if (!frame.offset.empty()) {
                node->AddAttribute("offset", frame.offset);
            }
            node->AddAttribute("address", wxString::Format("%08zx", static_cast<size_t>(frame.address)));
            if (!frame.module.empty()) {
                node->AddAttribute("module", frame.module);
            }
            stack->AddChild(node.release());
        }
        return stack;
    }

    // Only a reference, so the record must outlive the report; GenerateReport keeps both within
    // one call.
    const studio::crash::Record& m_record;
};

}  // namespace

const char MyApp::kCrashReportOption[] = "--crash-report";

MyApp::MyApp()
{
    // The map's web engine reads this on its own threads: set it before any thread exists.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
    // BeginPhase closes the last entry of the list, so one must exist before its first call.
    m_timings.emplace_back("main");
    // From here on a fatal signal leads to OnFatalException.
    wxHandleFatalExceptions(true);
}

MyApp::~MyApp() = default;

// Holds -1 until a path of OnInit stores a status: 1 after the help text, and 1 and then 0 around
// a successful crash report.
int& MyApp::StartExitStatus()
{
    static int status = -1;
    return status;
}

void MyApp::BeginPhase(const wxString& name)
{
    const TimingInfo next(name);
    // The new phase's start is the old one's end, so the phases join without gaps.
    m_timings.back().end = next.start;
    m_timings.push_back(next);
}

// Returns false in every case, so that OnInit can end with its result directly.
bool MyApp::StartFailed(const wxString& message)
{
    wxLogMessage("%s", message);
    TAVORIN_LOG(0, message.ToStdWstring());
    return false;
}

bool MyApp::OnInit()
{
    m_windowRules = std::make_unique<WindowRules>(*this);
    // Handled before the command line is parsed and before the instance check, as this run wants
    // neither. The count of three is the program's name, the option and the descriptor's number.
    if (argc == 3 && argv[1] == kCrashReportOption) {
        return ShowCrashReport(argv[2]);
    }
    // Toolkit messages reach the user through the program's one message box.
    delete wxLog::SetActiveTarget(new MessageBoxLog);

    BeginPhase("cmd options");
    // Depends on the keys held down at this moment, so it is read once and used for both the
    // parsing and the help text.
    const int userModeDefault =
        studio::DefaultUserMode(wxGetKeyState(WXK_CONTROL), wxGetKeyState(WXK_SHIFT), wxGetKeyState(wxKeyCode('M')));
    std::vector<std::wstring> words;
    for (int index = 1; index < argc; ++index) {
        words.push_back(argv[index].ToStdWstring());
    }
    studio::CommandLine commandLine = studio::ReadCommandLine(words, userModeDefault);
    // Every error is shown, but only the failed flag ends the start; with errors alone the program
    // goes on.
    for (const std::string& error : commandLine.errors) {
        ReportCommandLineError(error);
    }
    if (commandLine.failed) {
        return false;
    }
    if (commandLine.help) {
        std::cout << studio::HelpText(userModeDefault) << std::flush;
        StartExitStatus() = 1;
        return false;
    }
    auto& options = commandLine.options;
    // The checked mode is written back into the options, so SetOptions later sees the same value
    // that the layouts were loaded with.
    const int userMode = studio::ValidUserMode(options["usermode"].as<int>());
    options.at("usermode").value() = boost::any(userMode);

    const studio::DiagnosticSettings diagnostics =
        studio::ChooseDiagnostics(options, userMode, tavorin::debug::GetLevel());
    tavorin::debug::SetLevel(diagnostics.level);
    tavorin::debug::SetDest(diagnostics.toCout, diagnostics.toFile, diagnostics.toDebugger);

    // Held in a member because the toolkit's lock lasts as long as the checker: a later start can
    // detect this instance only while the object lives.
    m_instanceChecker = std::make_shared<wxSingleInstanceChecker>();
    const bool checkerMade = m_instanceChecker->CreateDefault();
    const bool fileGiven = options.count("file") != 0;
    const bool fwuGiven = options.count("fwu") != 0;
    const wxString file = fileGiven ? wxString(options["file"].as<std::wstring>()) : wxString();
    const wxString fwu = fwuGiven ? wxString(options["fwu"].as<std::wstring>()) : wxString();
    const studio::ServicePlace service = studio::FindServicePlace(std::getenv("XDG_RUNTIME_DIR"), getuid());
    if (!service.error.empty()) {
        TAVORIN_LOG(0, wxString(service.error).ToStdWstring());
    }
    // Tested from left to right, so a connection is tried only with a file to pass, a working
    // checker, another instance and a socket path. When nothing could be delivered, the start goes
    // on and this instance opens the files itself.
    if ((fileGiven || fwuGiven) && checkerMade && m_instanceChecker->IsAnotherRunning() && !service.path.empty() &&
        studio::HandOverFiles(service.path, fileGiven ? &file : nullptr, fwuGiven ? &fwu : nullptr)) {
        return false;
    }

    BeginPhase("resource files");
    RegisterResourceHandlers();
    const wxString resourceDir = TavorinStudio::GetResourceDir();
    // Both helpers return a text that is empty on success and otherwise goes to the user as the
    // reason for ending.
    if (const wxString missing = studio::CheckResources(resourceDir); !missing.empty()) {
        return StartFailed(missing);
    }
    if (const wxString missing = studio::LoadLayouts(resourceDir, userMode); !missing.empty()) {
        return StartFailed(missing);
    }
    // A window that wants idle events must now set wxWS_EX_PROCESS_IDLE, the style that
    // SendIdleToShown tests as well.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    // No window handles update-UI events: asking each of them after every
    // pass of the event loop only walked the window tree for nothing.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);

    BeginPhase("configuration");
    InitConfig(options.count("reset") != 0);

    BeginPhase("splash");
    wxSplashScreen* splash = nullptr;
    if (options.count("nosplash") == 0) {
        const wxBitmap image = TavorinStudio::GetBitmap("Tavorin_splash", wxSize(500, 249));
        if (image.IsOk()) {
            // Without a timeout the splash stays until the Destroy near the end of OnInit. The
            // Yield after it lets it paint before the main window's construction occupies the
            // thread.
            splash = new wxSplashScreen(image, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_NO_TIMEOUT, 0, nullptr, wxID_ANY,
                                        wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFRAME_NO_TASKBAR);
            Yield(true);
        }
    }

    BeginPhase("main window");
    // The frame gets a bare pointer to the settings file, which m_settingsFile goes on owning.
    // InitConfig replaces that object, so it has to run before the frame is made.
    m_mainFrame = new TavorinStudio(m_settings, m_settingsFile.get());
    Yield(true);

    BeginPhase("ipc server");
    // Created after the window, because the server hands this pointer to each connection it
    // accepts. Without a socket path the program runs on, only without the hand-over.
    if (!service.path.empty()) {
        m_server = std::make_shared<CServer>(m_mainFrame);
        m_server->Create(service.path);
    }

    BeginPhase("options");
    m_mainFrame->SetOptions(options);

    BeginPhase("show window");
    m_mainFrame->ShowGUI();
    m_mainFrame->UpdateTitle();
    if (fileGiven) {
        m_mainFrame->LoadFile(file);
    }
    if (fwuGiven) {
        m_mainFrame->LoadFWU(fwu);
    }
    if (!fileGiven && !fwuGiven && m_settings.showProjectManagerOnStartup) {
        // ShowModal runs an event loop of its own and would hold up the rest of OnInit with the
        // splash still showing, so it is left to the main loop.
        CallAfter([this] {
            if (m_mainFrame == nullptr) {
                return;
            }
            if (const std::shared_ptr<ProjectManagerDialog>& manager = m_mainFrame->GetProjectManager(true)) {
                manager->ShowModal();
            }
        });
    }
    // The last phase has no successor to close it, so its end is set by hand before the times are
    // logged.
    m_timings.back().end = std::chrono::system_clock::now();

    if (options.count("startup") != 0) {
        for (const TimingInfo& timing : m_timings) {
            const auto milliseconds =
                std::chrono::duration_cast<std::chrono::milliseconds>(timing.end - timing.start).count();
            m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString::Format("%s: %dms", timing.name, static_cast<int>(milliseconds)));
        }
    }
    if (splash != nullptr) {
        splash->Destroy();
    }
    return true;
}

// wxWidgets calls this only after an OnInit that returned true, once the windows are gone, so the
// library is still there while the frame closes.
int MyApp::OnExit()
{
    tavorin::Destruct();
    return 0;
}

void MyApp::InitConfig(bool reset)
{
    // Destroys the old object before the next is opened; the assignment alone would have both
    // alive for a while.
    m_settingsFile.reset();
    m_settingsFile = studio::OpenSettingsFile(m_settings, TavorinStudio::GetResourceDir(), reset);
}

wxConfigBase* MyApp::GetConfigBase() const { return m_settingsFile.get(); }

void MyApp::OnFatalException()
{
    // Inside the signal handler: only what takes no lock (a flag, the record).
    if (m_mainFrame != nullptr) {
        // A crash during the start comes here as well, before there is a window.
        m_mainFrame->SetQuiting();
    }
    studio::crash::RecordCrash();
}

// Returns false on every path, as there is no main loop to enter; the outcome is told by
// StartExitStatus alone.
bool MyApp::ShowCrashReport(const wxString& recordFd)
{
    // Messages go to the standard error: a message box here could keep
    // the report process from ending.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // Failure is assumed first, so an early return leaves 1 and only a finished report sets 0.
    StartExitStatus() = 1;
    long fd = -1;
    std::string error = "crash record descriptor is not a number: " + recordFd.ToStdString();
    std::optional<studio::crash::Record> record;
    // For "abc" or "-1" the test fails, the record stays empty and the message prepared above is
    // logged. For a usable number ReadRecord gets the same string for its own error, and the
    // descriptor is closed whether or not a record came out.
    if (recordFd.ToLong(&fd) && fd >= 0 && fd <= INT_MAX) {
        record = studio::crash::ReadRecord(static_cast<int>(fd), error);
        close(static_cast<int>(fd));
    }
    if (!record) {
        wxLogError("%s", wxString(error));
        return false;
    }
    GenerateReport(*record);
    StartExitStatus() = 0;
    return false;
}

void MyApp::GenerateReport(const studio::crash::Record& record)
{
    CrashedProcessReport report(record);
    // Reaches the AddContext override above, so the context written is that of the crashed
    // process.
    report.AddAll(wxDebugReport::Context_Exception);
    const wxFileName info(report.GetDirectory(), "info.txt");
    wxFFile file(info.GetFullPath(), "w");
    if (file.IsOpened()) {
        // Uses the time from the record, not the time at which this report is made.
        file.Write(studio::CrashInfoText(wxDateTime(record.time)), wxConvAuto());
        // Closed before Process packs the files, so that the whole text is on disk by then.
        file.Close();
    }
    report.AddFile(info.GetFullName(), "Tavorin Studio version info");
    // Must be set before Process, which writes the archive into this directory.
    report.SetCompressedFileDirectory(wxStandardPaths::Get().GetDocumentsDir());
    report.Process();
    wxDebugReportPreviewStd preview;
    preview.Show(report);
}

// Calls the console base class and passes over wxAppBase, whose own version walks every top-level
// window; the loop here takes the place of that walk. A true result makes the event loop come back
// for another idle pass.
bool MyApp::ProcessIdle()
{
    // The dialogs made at the start wait hidden, thousands of controls in all:
    // walking them after every pass of the event loop cost the live view more
    // than its samples. What they defer to idle time they do once shown.
    bool needMore = wxAppConsoleBase::ProcessIdle();
    wxIdleEvent event;
    for (wxWindow* window : wxTopLevelWindows) {
        // A window already waiting for its deletion gets no more idle work. One window's request
        // for more time does not keep the others from their turn.
        if (window->IsShown() && !wxPendingDelete.Member(window) && studio::SendIdleToShown(*window, event)) {
            needMore = true;
        }
    }
    // wxAppBase ends its idle pass with this call, so the replacement has to make it too.
    wxUpdateUIEvent::ResetUpdateTime();
    return needMore;
}

// Runs while the exception is still being handled, which is what lets its text be read. Returning
// true keeps the main loop going, so one failed handler does not end the program.
bool MyApp::OnExceptionInMainLoop()
{
    const wxString text = studio::CurrentExceptionText();
    if (m_mainFrame != nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "Exception: " + text);
    }
    return true;
}
