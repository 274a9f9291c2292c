// The about dialog: product, version, notice, picture, home page link and
// licence texts on two pages; it also holds the update check (its request,
// the update document and the answers to the user).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/dialog.h>

#include "wx/app/UpdateRequest.h"

namespace tavorin {
class DeviceInfo;
}  // namespace tavorin

class TavorinStudio;
class wxAuiToolBar;
class wxShowEvent;
struct UpdateFile;

class AboutDialog : public wxDialog {
public:
    explicit AboutDialog(TavorinStudio* mainFrame);
    // Cancels a running request and waits until its end has been handled.
    ~AboutDialog() override;

    // The update address: TAVORIN_UPDATE_URL when set, else the build's own.
    static wxString UpdateAddress();
    static wxString DownloadAddress();

    void CheckForUpdates(bool automatic);
    bool StartDownloadFile(const wxString& url);
    // Runs on the GUI thread; the request's worker posts here. Once the
    // program quits, the check ends without a word: the main window is gone
    // by then, and a box would keep the process alive until someone found
    // and answered it.
    void OnWebRequestState(UpdateRequest::State state, const std::string& body);
    void ParseUpdateFile(const wxString& text);
    void AnalyzeUpdates();
    wxString CheckFirmwareUpdate(const tavorin::DeviceInfo& info);

    void OnButtonClose(wxCommandEvent& event);
    void InitToolbar();
    void OnToolbar(wxCommandEvent& event);
    void LoadLicense();
    static wxString GetLicenseText(const wxString& name);
    void VisitSoftwareWebsite();
    void Help();

    // Seconds since 1970 UTC; tests set their own clock.
    void SetClock(std::function<std::int64_t()> now) { m_now = std::move(now); }
    bool HasUpdateFile() const { return m_updateFile != nullptr; }
    bool RequestRunning() const { return m_request != nullptr; }

private:
    // Yes, No or Cancel of the question; opens the downloads page on Yes.
    static void OpenDownloads();

    TavorinStudio* m_mainFrame;
    wxAuiToolBar* m_toolbar = nullptr;
    bool m_automatic = false;
    std::shared_ptr<UpdateFile> m_updateFile;
    std::unique_ptr<UpdateRequest> m_request;
    std::function<std::int64_t()> m_now;
};
