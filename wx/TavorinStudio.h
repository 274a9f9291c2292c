// The main window in the least form the program's start and end need: the
// log pane, the resources (layouts and images), the options of the command
// line and the hand-over of files. Menus, plots and the listener's work come
// with the main window's own items.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/frame.h>
#include <wx/string.h>

namespace boost::program_options {
class variables_map;
}  // namespace boost::program_options

namespace tavorin {
class DeviceInfo;
class StreamListener;
}  // namespace tavorin

class AboutDialog;
class SocketDialog;
class TavorinStudioConfig;
class wxConfigBase;
class wxDialog;
class wxTextCtrl;
class wxTopLevelWindow;

enum LogLevels : int {
    LOGLEVEL_ERROR = 0,
    LOGLEVEL_WARNING = 1,
    LOGLEVEL_OK = 2,
    LOGLEVEL_INFO = 3,
    LOGLEVEL_DEBUG = 4,
};

class TavorinStudio : public wxFrame {
public:
    // Neither the settings nor the settings file are owned.
    TavorinStudio(TavorinStudioConfig& settings, wxConfigBase* settingsFile);
    ~TavorinStudio() override;

    // Ends in "/", or is empty (relative names) until a resource place exists.
    static wxString GetResourceDir();
    // "<name>.png" of the archive's top level, else of "images"; kept for the run.
    static wxBitmap GetBitmap(const wxString& name, const wxSize& size);
    static wxBitmapBundle GetBitmapBundle(const wxString& name, const wxSize& size, bool disabled);
    static void LoadDialog(wxDialog* dialog, wxWindow* parent, const wxString& name);
    // May be called from any thread; the line reaches the pane on the GUI thread.
    void AddLog(LogLevels level, const wxString& text);

    // "usermode" holds the validated user mode.
    void SetOptions(const boost::program_options::variables_map& options);
    void ShowGUI();
    void UpdateTitle();
    static void ShowOnTop(wxTopLevelWindow* window);
    // Conversions between device-independent and physical pixels; the
    // toolkit scales on this platform, so they return what they get.
    static wxSize myFromDIP(wxWindow* window, const wxSize& size);
    static int myFromDIP(wxWindow* window, int length);
    static wxSize myToDIP(wxWindow* window, const wxSize& size);
    static int myToDIP(wxWindow* window, int length);
    // The system's appearance uses a dark background.
    static bool IsUsingDarkBackground();
    void SetQuiting();
    bool IsQuiting() const { return m_quiting; }
    // Stays empty until the project manager dialog exists.
    std::shared_ptr<wxDialog>& GetProjectManager(bool create);
    void LoadFile(const wxString& path);
    void LoadFWU(const wxString& path);

    int GetUserMode() const { return m_userMode; }
    SocketDialog* GetSocketDialog() const { return m_socketDialog; }
    // The lines that reached the log pane, without their time stamps.
    const std::vector<std::pair<LogLevels, wxString>>& GetLogLines() const { return m_logLines; }

    TavorinStudioConfig& GetConfig() { return m_settings; }
    // The one about dialog, made on first use when `create` allows it.
    std::shared_ptr<AboutDialog>& GetAboutDialog(bool create);
    // Port name to the addressing ids of the nodes known on it; the main
    // window's items fill it through AddKnownNode.
    std::map<wxString, std::set<unsigned>> GetAddrIDs() const { return m_addrIDs; }
    void AddKnownNode(const wxString& port, unsigned addressingID) { m_addrIDs[port].insert(addressingID); }
    // From the cache, else from the library.
    tavorin::DeviceInfo GetDeviceInfo(const wxString& port, unsigned addressingID) const;
    void CacheDeviceInfo(const wxString& port, const tavorin::DeviceInfo& info);
    // Format 0: "Node <id>" or "Gateway <id>".
    wxString NodeToStr(unsigned addressingID, const wxString& port, int format) const;
    // The connection selected in the main window; none until it has its list.
    wxString GetSerial() const { return m_serial; }

private:
    void AppendLog(LogLevels level, const wxString& stamped, const wxString& text);

    TavorinStudioConfig& m_settings;
    wxConfigBase* m_settingsFile;
    wxTextCtrl* m_logPane = nullptr;
    int m_userMode = 0;
    bool m_quiting = false;
    SocketDialog* m_socketDialog = nullptr;
    std::shared_ptr<tavorin::StreamListener> m_listener;
    std::shared_ptr<wxDialog> m_projectManager;
    std::vector<std::pair<LogLevels, wxString>> m_logLines;
    std::shared_ptr<AboutDialog> m_aboutDialog;
    std::map<wxString, std::set<unsigned>> m_addrIDs;
    std::map<std::pair<wxString, unsigned>, std::shared_ptr<tavorin::DeviceInfo>> m_deviceInfos;
    wxString m_serial;
};
