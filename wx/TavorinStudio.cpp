/*
 * Runs the main window: it builds the frame from the XRC layout, finds and caches images, writes
 * the log pane and hands out shared dialogs and device data. Construction comes first, then
 * SetOptions applies the user mode and registers the stream listener, and ShowGUI brings the
 * window up. Log lines and file requests are queued with CallAfter, so the pane is touched from
 * the event loop. The resource directory and the bitmap cache are function statics shared by all
 * callers.
 */
#include "wx/TavorinStudio.h"

#include <boost/program_options/variables_map.hpp>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "dll/StreamListener.h"
#include "dll/TavorinAPI.h"
#include "wx/AboutDialog.h"
#include "wx/SocketDialog.h"
#include "wx/TavorinStudioConfig.h"

namespace {

// Registered for every port at start; the events' hand-over to the dialogs
// comes with the main window's listener item.
class GuiListener : public tavorin::StreamListener {};

const wxString kArchiveName = "tavorin.xrs";

wxString WithSlash(const wxString& directory)
{
    return directory.EndsWith("/") ? directory : directory + "/";
}

// Reads a PNG from the archive if that file exists, otherwise from the loose "images" directory.
// An archive lacking the name does not fall back to the directory; the result is then an image
// whose IsOk() is false, which callers must check.
wxImage LoadImage(const wxString& name)
{
    const wxString directory = TavorinStudio::GetResourceDir();
    wxLogNull quiet;
    wxImage image;
    if (wxFileExists(directory + kArchiveName)) {
        const wxString archive = wxFileName(directory + kArchiveName).GetAbsolutePath();
        wxFileSystem fileSystem;
        // OpenFile hands over ownership of the returned file, and the "#zip:" part needs a
        // wxFileSystem handler for zip archives to be registered beforehand.
        std::unique_ptr<wxFSFile> file(fileSystem.OpenFile(archive + "#zip:" + name + ".png"));
        if (file != nullptr && file->GetStream() != nullptr) {
            image.LoadFile(*file->GetStream(), wxBITMAP_TYPE_PNG);
        }
    } else {
        image.LoadFile(directory + "images/" + name + ".png", wxBITMAP_TYPE_PNG);
    }
    return image;
}

}  // namespace

TavorinStudio::TavorinStudio(TavorinStudioConfig& settings, wxConfigBase* settingsFile)
    : m_settings(settings), m_settingsFile(settingsFile)
{
    // Fills this already constructed frame from the layout. If that fails, a bare frame is
    // created, since the title and later calls need a real window.
    if (!wxXmlResource::Get()->LoadFrame(this, nullptr, "MainFrame")) {
        Create(nullptr, wxID_ANY, "Tavorin Studio");
    }
    // Stays null when the layout has no such text control; AppendLog then only keeps the line in
    // memory.
    m_logPane = dynamic_cast<wxTextCtrl*>(FindWindow("main_log"));
    UpdateTitle();
}

TavorinStudio::~TavorinStudio()
{
    // Before the window's children go: the dialog may still wait for its request.
    m_aboutDialog.reset();
    // The listener exists only once SetOptions has run.
    if (m_listener) {
        tavorin::ConnectionRemoveListener(m_listener, L"");
    }
}

// Tries "resource" below the working directory, then the program's directory, then the installed
// resources; the latter two count only if they hold the archive. Only a hit is remembered, so a
// failed search returns an empty string and is repeated on the next call.
wxString TavorinStudio::GetResourceDir()
{
    static wxString found;
    if (!found.empty()) {
        return found;
    }
    const wxString belowWorking = wxGetCwd() + "/resource";
    if (wxDirExists(belowWorking)) {
        found = belowWorking + "/";
        return found;
    }
    const wxString programDir = WithSlash(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath());
    if (wxFileExists(programDir + kArchiveName)) {
        found = programDir;
        return found;
    }
    const wxString installed = WithSlash(wxStandardPaths::Get().GetResourcesDir());
    if (wxFileExists(installed + kArchiveName)) {
        found = installed;
    }
    return found;
}

// Caches per name and requested size, so one image at 16x16 and 24x24 takes two entries. A failed
// load is not cached and is tried again next time.
wxBitmap TavorinStudio::GetBitmap(const wxString& name, const wxSize& size)
{
    static std::map<std::pair<wxString, std::pair<int, int>>, wxBitmap> cache;
    const auto key = std::make_pair(name, std::make_pair(size.GetWidth(), size.GetHeight()));
    if (const auto cached = cache.find(key); cached != cache.end()) {
        return cached->second;
    }
    wxImage image = LoadImage(name);
    if (!image.IsOk()) {
        return wxNullBitmap;
    }
    // A size without two positive sides, such as wxDefaultSize, keeps the image's own dimensions.
    if (size.GetWidth() > 0 && size.GetHeight() > 0 && image.GetSize() != size) {
        image.Rescale(size.GetWidth(), size.GetHeight(), wxIMAGE_QUALITY_HIGH);
    }
    wxBitmap bitmap(image);
    cache.emplace(key, bitmap);
    return bitmap;
}

// Offers the image at three scales, so 16x16 yields bitmaps of 16, 24 and 32 pixels a side. Sizes
// that fail to load are skipped, and if all fail the bundle is empty.
wxBitmapBundle TavorinStudio::GetBitmapBundle(const wxString& name, const wxSize& size, bool disabled)
{
    wxVector<wxBitmap> bitmaps;
    for (const double scale : {1.0, 1.5, 2.0}) {
        const wxSize scaled(wxRound(size.GetWidth() * scale), wxRound(size.GetHeight() * scale));
        wxBitmap bitmap = GetBitmap(name, scaled);
        if (!bitmap.IsOk()) {
            continue;
        }
        if (disabled) {
            // The greyed version is a new bitmap, so the cached one keeps its colours.
            bitmap = wxBitmap(bitmap.ConvertToImage().ConvertToDisabled());
        }
        bitmaps.push_back(bitmap);
    }
    return wxBitmapBundle::FromBitmaps(bitmaps);
}

wxSize TavorinStudio::myFromDIP(wxWindow*, const wxSize& size) { return size; }

int TavorinStudio::myFromDIP(wxWindow*, int length) { return length; }

wxSize TavorinStudio::myToDIP(wxWindow*, const wxSize& size) { return size; }

int TavorinStudio::myToDIP(wxWindow*, int length) { return length; }

bool TavorinStudio::IsUsingDarkBackground() { return wxSystemSettings::GetAppearance().IsUsingDarkBackground(); }

void TavorinStudio::LoadDialog(wxDialog* dialog, wxWindow* parent, const wxString& name)
{
    if (dialog == nullptr || parent == nullptr || name.empty()) {
        return;
    }
    // A missing layout shows as missing controls, which the dialog reports.
    wxLogNull quiet;
    wxXmlResource::Get()->LoadDialog(dialog, parent, name);
}

void TavorinStudio::AddLog(LogLevels level, const wxString& text)
{
    // Stamped before queueing, so the time shown is that of the call and not of the later output.
    const wxString stamped = wxDateTime::Now().Format("%H:%M:%S ") + text;
    // wxString is not safe to share between threads: hand over own copies.
    CallAfter([this, level, stamped = wxString(stamped.wc_str()), text = wxString(text.wc_str())] {
        AppendLog(level, stamped, text);
    });
}

void TavorinStudio::AppendLog(LogLevels level, const wxString& stamped, const wxString& text)
{
    // Kept without the time stamp, and also when there is no pane.
    m_logLines.emplace_back(level, text);
    if (m_logPane != nullptr) {
        static const wxColour colours[] = {*wxRED, wxColour(200, 120, 0), wxColour(0, 128, 0), *wxBLACK,
                                           wxColour(110, 110, 110)};
        // The level indexes the colour table, whose order must therefore match LogLevels; a level
        // out of range takes the info colour.
        const int index = level >= LOGLEVEL_ERROR && level <= LOGLEVEL_DEBUG ? level : LOGLEVEL_INFO;
        m_logPane->SetDefaultStyle(wxTextAttr(colours[index]));
        m_logPane->AppendText(stamped + "\n");
    }
}

// A missing "usermode" counts as 0. Modes below 2 keep the automatic sampling rate update on, and
// only exactly 2 is expert: 3 would switch the update off yet stay in the default mode. Repeated
// calls reuse the listener and the socket dialog.
void TavorinStudio::SetOptions(const boost::program_options::variables_map& options)
{
    m_userMode = options.count("usermode") != 0 ? options["usermode"].as<int>() : 0;
    tavorin::SetAutoUpdateSensorSamplingRate(m_userMode < 2);
    m_settings.userMode = m_userMode == 2 ? USER_MODE_EXPERT : USER_MODE_DEFAULT;
    if (!m_listener) {
        m_listener = std::make_shared<GuiListener>();
        tavorin::ConnectionAddListener(m_listener, L"");
    }
    if (m_userMode == 2 && m_socketDialog == nullptr) {
        m_socketDialog = new SocketDialog(this);
        m_socketDialog->Initialize(options);
    }
    UpdateTitle();
}

void TavorinStudio::ShowGUI()
{
    ShowOnTop(this);
    // Deferred until the pending show and size events have been handled.
    CallAfter([this] { Layout(); });
}

void TavorinStudio::UpdateTitle()
{
    wxString title = wxString(tavorin::version::GetDescription()) + " " + tavorin::version::GetVersion(false, false);
    if (m_userMode == 2) {
        title += " (expert)";
    }
    SetTitle(title);
}

void TavorinStudio::ShowOnTop(wxTopLevelWindow* window)
{
    if (window == nullptr) {
        return;
    }
    // Restored first, because showing or raising a window does not by itself undo minimizing.
    if (window->IsIconized()) {
        window->Iconize(false);
    }
    window->Show();
    window->Raise();
    window->SetFocus();
}

void TavorinStudio::SetQuiting() { m_quiting = true; }

std::shared_ptr<wxDialog>& TavorinStudio::GetProjectManager(bool /*create*/) { return m_projectManager; }

// Without `create` the pointer may be null. It is returned by reference, so a caller that resets
// it drops the member itself.
std::shared_ptr<AboutDialog>& TavorinStudio::GetAboutDialog(bool create)
{
    if (!m_aboutDialog && create) {
        m_aboutDialog = std::make_shared<AboutDialog>(this);
    }
    return m_aboutDialog;
}

// A cached entry wins over the library's answer until CacheDeviceInfo replaces it; the caller gets
// a copy.
tavorin::DeviceInfo TavorinStudio::GetDeviceInfo(const wxString& port, unsigned addressingID) const
{
    const auto cached = m_deviceInfos.find({port, addressingID});
    if (cached != m_deviceInfos.end()) {
        return *cached->second;
    }
    return tavorin::GetDeviceInfo(port.ToStdWstring(), addressingID);
}

void TavorinStudio::CacheDeviceInfo(const wxString& port, const tavorin::DeviceInfo& info)
{
    m_deviceInfos[{port, info.GetAddressingID()}] = std::make_shared<tavorin::DeviceInfo>(info);
}

// The addressing ID serves only for the lookup; the text carries the node ID, as in "Node 12" or
// "Gateway 1".
wxString TavorinStudio::NodeToStr(unsigned addressingID, const wxString& port, int /*format*/) const
{
    const tavorin::DeviceInfo info = GetDeviceInfo(port, addressingID);
    return wxString::Format("%s %u", info.IsGateway(true) ? "Gateway" : "Node", info.GetNodeID());
}

void TavorinStudio::LoadFile(const wxString& path)
{
    // The path is rebuilt from its characters so that the queued call shares no string data with
    // the caller. AddLog queues once more, so the line appears after a second deferred call.
    CallAfter([this, path = wxString(path.wc_str())] { AddLog(LOGLEVEL_INFO, "Open log file: " + path); });
}

void TavorinStudio::LoadFWU(const wxString& path)
{
    CallAfter([this, path = wxString(path.wc_str())] { AddLog(LOGLEVEL_INFO, "Open firmware file: " + path); });
}
