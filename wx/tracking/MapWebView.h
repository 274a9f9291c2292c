// The map window's door to its embedded web view: the few operations it
// needs, so that tests can record them and raise the view's events
// themselves. The real one wraps the toolkit's web view (WebKitGTK) and the
// desktop browser; the toolkit's web view headers stay in its source file.
#pragma once

#include <functional>
#include <memory>

#include <wx/string.h>

class wxWindow;

class MapWebView {
public:
    // Decides whether the page may read a file (an absolute path, or an
    // archive path "archive;protocol=zip/entry").
    using PathCheck = std::function<bool(const wxString& path)>;

    virtual ~MapWebView() = default;

    // Creates the view in `panel` with the default backend; returns its
    // window (owned by the panel), or null when none could be made.
    virtual wxWindow* Create(wxWindow* panel) = 0;
    // Serves addresses of `scheme` from files and archives, each request
    // passing `check` first.
    virtual void RegisterArchiveHandler(const wxString& scheme, PathCheck check) = 0;
    virtual void LoadURL(const wxString& url) = 0;
    virtual void EnableContextMenu(bool enable) = 0;
    virtual wxString GetUserAgent() = 0;
    virtual void SetUserAgent(const wxString& agent) = 0;
    virtual void AddScriptMessageHandler(const wxString& name) = 0;
    // Runs the script in the page without waiting; a failure comes back as
    // the view's script-result event.
    virtual void RunScriptAsync(const wxString& script) = 0;
    virtual void OpenInBrowser(const wxString& url) = 0;
};

using MapWebViewFactory = std::function<std::unique_ptr<MapWebView>()>;

// A new door to the real web view.
std::unique_ptr<MapWebView> MakeMapWebView();
// Installs the maker of the doors later map windows use (the real one again
// with an empty function); returns the one it replaces.
MapWebViewFactory SetMapWebViewFactory(MapWebViewFactory factory);
// A door from the installed maker.
std::unique_ptr<MapWebView> CreateMapWebView();

// Whether an address of the page's file scheme (the text after "wxfs:")
// names a file the page may read: one below `resourceDir`, or `imageFile`,
// compared as real paths ("." and ".." and symbolic links resolved, percent
// escapes decoded). Archive addresses are judged by the archive's path.
bool IsPageFileAllowed(const wxString& address, const wxString& resourceDir, const wxString& imageFile);
