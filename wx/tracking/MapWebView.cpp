/*
 * Puts wxWebView behind the MapWebView interface, lets the maker of such views be exchanged, and
 * decides which local files the page may load. CreateMapWebView uses the installed factory if
 * there is one and the real view otherwise. On the real view, Create has to succeed before the
 * calls that go through m_view, which is null until then. Requests for a registered scheme arrive
 * in GetFile, where the path check runs before the toolkit's handler opens the file.
 */
#include "wx/tracking/MapWebView.h"

#include <cstdlib>
#include <limits.h>
#include <utility>

#include <wx/filesys.h>
#include <wx/uri.h>
#include <wx/utils.h>
#include <wx/webview.h>
#include <wx/webviewarchivehandler.h>

namespace {

// The toolkit's archive handler behind our own check of every path.
class CheckedArchiveHandler : public wxWebViewArchiveHandler {
public:
    CheckedArchiveHandler(const wxString& scheme, MapWebView::PathCheck check)
        : wxWebViewArchiveHandler(scheme), m_check(std::move(check))
    {
    }
    wxFSFile* GetFile(const wxString& uri) override
    {
        const wxString prefix = GetName() + ":";
        // The check sees the address without its scheme, and with percent escapes still in it. An
        // empty check refuses every request.
        if (!uri.StartsWith(prefix) || !m_check || !m_check(uri.Mid(prefix.length()))) {
            return nullptr;
        }
        return wxWebViewArchiveHandler::GetFile(uri);
    }

private:
    MapWebView::PathCheck m_check;
};

class ToolkitWebView : public MapWebView {
public:
    wxWindow* Create(wxWindow* panel) override
    {
        m_view = wxWebView::New(panel, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition, wxDefaultSize,
                                wxWebViewBackendDefault, 0, wxWebViewNameStr);
        return m_view;
    }
    void RegisterArchiveHandler(const wxString& scheme, PathCheck check) override
    {
        // The shared pointer owns the handler and with it the check, so whatever the check
        // captures must stay valid while the view can still request files.
        m_view->RegisterHandler(wxSharedPtr<wxWebViewHandler>(new CheckedArchiveHandler(scheme, std::move(check))));
    }
    void LoadURL(const wxString& url) override { m_view->LoadURL(url); }
    void EnableContextMenu(bool enable) override { m_view->EnableContextMenu(enable); }
    wxString GetUserAgent() override { return m_view->GetUserAgent(); }
    void SetUserAgent(const wxString& agent) override { m_view->SetUserAgent(agent); }
    void AddScriptMessageHandler(const wxString& name) override { m_view->AddScriptMessageHandler(name); }
    void RunScriptAsync(const wxString& script) override { m_view->RunScriptAsync(script); }
    void OpenInBrowser(const wxString& url) override { wxLaunchDefaultBrowser(url); }

private:
    wxWebView* m_view = nullptr;  // owned by its panel
};

MapWebViewFactory& InstalledFactory()
{
    // A static inside the function is built on first use, so a factory can be installed during
    // static initialisation too.
    static MapWebViewFactory factory;
    return factory;
}

// The real path of an existing file or directory; empty when there is none.
wxString RealPath(const wxString& path)
{
    if (path.empty()) {
        return {};
    }
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist, so a missing file ends up as an empty text
    // like any other failure.
    if (realpath(path.fn_str(), resolved) == nullptr) {
        return {};
    }
    return wxString(resolved, wxConvFile);
}

}  // namespace

std::unique_ptr<MapWebView> MakeMapWebView() { return std::make_unique<ToolkitWebView>(); }

MapWebViewFactory SetMapWebViewFactory(MapWebViewFactory factory)
{
    MapWebViewFactory previous = std::move(InstalledFactory());
    InstalledFactory() = std::move(factory);
    return previous;
}

std::unique_ptr<MapWebView> CreateMapWebView()
{
    return InstalledFactory() ? InstalledFactory()() : MakeMapWebView();
}

bool IsPageFileAllowed(const wxString& address, const wxString& resourceDir, const wxString& imageFile)
{
    // The query is cut before decoding, so an escaped "%3F" remains part of the file name. The ";"
    // is searched after decoding, so "%3B" also ends the archive's path.
    wxString path = wxURI::Unescape(address.BeforeFirst('?'));
    // Archive entries are judged by the archive they lie in.
    if (const int archiveEnd = path.Find(';'); archiveEnd != wxNOT_FOUND) {
        path.Truncate(static_cast<std::size_t>(archiveEnd));
    }
    path.Replace("\\", "/");
    // Reduces any run of leading slashes to one: "///usr/a.zip" becomes "/usr/a.zip".
    while (path.StartsWith("//")) {
        path.Remove(0, 1);
    }
    if (!path.StartsWith("/")) {
        return false;
    }
    const wxString real = RealPath(path);
    if (real.empty()) {
        return false;
    }
    // An empty image path must not match, hence the test before the comparison.
    if (const wxString image = RealPath(imageFile); !image.empty() && real == image) {
        return true;
    }
    const wxString base = RealPath(resourceDir);
    // The closing slash makes the match end at a directory boundary: with base "/opt/map",
    // "/opt/map/a.js" passes and "/opt/maps/a.js" does not.
    return !base.empty() && real.StartsWith(base.EndsWith("/") ? base : base + "/");
}
