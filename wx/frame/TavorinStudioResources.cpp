// The main window's log pane and the program's resources: the resource
// directory, named images at every display scale, dialog layouts, bringing
// windows forward and the file associations.
#include <map>
#include <mutex>

#include <wx/aui/auibar.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mimetype.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/xrc/xmlres.h>

#include "dll/DebugLog.h"
#include "wx/app/GuiClock.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// Its presence decides twice: whether a folder counts as the resource directory, and whether
// GetBitmap reads images from the archive or from loose files.
const wxString kArchiveName = "tavorin.xrs";
const wxString kMainLayoutName = "TavorinStudio.xrc";

// An empty directory stays empty and doesn't turn into "/", so FindResourceDir can still recognise
// and skip it.
wxString WithSlash(const wxString& directory)
{
    return directory.empty() || directory.EndsWith("/") ? directory : directory + "/";
}

// Guards resourceDirCache. Every access to the string has to hold this lock, including the copy
// made for the caller.
std::mutex resourceDirLock;
wxString resourceDirCache;

std::map<wxString, TavorinStudio::IconCache::Entry>& iconMap()
{
    // Created on first use and shared by all frames, so images stay loaded when a frame goes. The
    // reference returned is the live map, which the cache methods below clear, swap or replace.
    static TavorinStudio::IconCache cache;
    return cache.entries;
}

bool Unspecified(const wxSize& size) { return size.GetWidth() == -1 || size.GetHeight() == -1; }

// Picks the next larger folder so images are scaled down where possible: 20 gives "24", 36 gives
// "48". Anything above 32 uses "48", and an unspecified width of -1 ends up in "16".
wxString SizeFolder(int width)
{
    if (width <= 16) {
        return "16";
    }
    if (width <= 24) {
        return "24";
    }
    return width <= 32 ? "32" : "48";
}

}  // namespace

// Tries the working directory, then the program's, then the installed one, and returns the first
// match or an empty string. All matches end in a slash, so callers append file names directly.
wxString FindResourceDir(const wxString& workingDir, const wxString& executableDir, const wxString& installedDir)
{
    // The working directory's "resource/" only when the program can start
    // from it: another folder of that name must not hide the installation.
    const wxString portable = WithSlash(workingDir) + "resource/";
    // Loose files are enough here: either the archive or the main layout will do. The two other
    // places count only with the archive.
    if (wxDirExists(portable) &&
        (wxFileExists(portable + kArchiveName) || wxFileExists(portable + kMainLayoutName))) {
        // Returned relative, unlike the path just tested, so it holds as long as the working
        // directory stays the same.
        return "resource/";
    }
    for (const wxString& candidate : {WithSlash(executableDir), WithSlash(installedDir)}) {
        // Without the empty test, a missing directory would make this look for the archive in the
        // working directory.
        if (!candidate.empty() && wxFileExists(candidate + kArchiveName)) {
            return candidate;
        }
    }
    return {};
}

wxString GetResourceDir()
{
    std::lock_guard<std::mutex> hold(resourceDirLock);
    // An empty result counts as not cached, so a failed search is repeated on the next call. The
    // lock is held during the search, and other callers wait for its result.
    if (resourceDirCache.empty()) {
        resourceDirCache = FindResourceDir(wxGetCwd(), wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(),
                                           wxStandardPaths::Get().GetResourcesDir());
    }
    // A copy of its own for the caller's thread.
    return wxString(resourceDirCache.wc_str());
}

void ResetResourceDirCache()
{
    std::lock_guard<std::mutex> hold(resourceDirLock);
    // The next GetResourceDir call searches again, as is needed once the working directory has
    // changed.
    resourceDirCache.clear();
}

// ---- Log pane ----

void TavorinStudio::AddLog(LogLevels level, const wxString& text)
{
    // Taken now, not in the deferred call, so the row shows when the message arose even if the
    // window gets to it later.
    const wxString time = GetGuiClock().LocalTimeText("%X");
    // wxString is not safe to share between threads: hand over own copies.
    CallAfter([this, level, time = wxString(time.wc_str()), text = wxString(text.wc_str())] {
        HandleLogMessage(level, text, time, false);
    });
}

void TavorinStudio::HandleLogMessage(LogLevels level, const wxString& text, const wxString& time, bool clear)
{
    // Clearing ignores the other arguments and empties both the list control and the kept lines,
    // whichever of them is in use.
    if (clear) {
        if (m_statusList != nullptr) {
            m_statusList->DeleteAllItems();
        }
        m_logLines.clear();
        m_logRows.clear();
        return;
    }
    wxWindow* toolbox = FindWindow("panel_toolbox");
    if (toolbox != nullptr) {
        // Frozen so the new row is painted once. Each Freeze needs its Thaw, or the panel would
        // stop repainting; the same pointer is tested for both.
        toolbox->Freeze();
    }
    AppendLogRow(level, time, text);
    if (toolbox != nullptr) {
        toolbox->Thaw();
    }
}

void TavorinStudio::AppendLogRow(LogLevels level, const wxString& time, const wxString& text)
{
    if (m_statusList != nullptr) {
        m_statusList->AddMessage(level, time, text);
    } else {
        // A frame whose layout lacked its panes still keeps its lines.
        m_logLines.emplace_back(level, text);
        m_logRows.push_back({level, time, text});
    }
}

// The list control is the only store once it exists, so rows are read back from it, top to bottom.
// The icon index is taken as the level, which ties the order of the list's icons to the values of
// LogLevels.
std::vector<LogRow> TavorinStudio::GetLogRows() const
{
    if (m_statusList == nullptr) {
        return m_logRows;
    }
    std::vector<LogRow> rows;
    const long count = m_statusList->GetItemCount();
    rows.reserve(static_cast<std::size_t>(count));
    for (long row = 0; row < count; ++row) {
        wxListItem icon;
        icon.SetId(row);
        // GetItem fills in only what the mask names; without this GetImage would return no icon
        // index.
        icon.SetMask(wxLIST_MASK_IMAGE);
        m_statusList->GetItem(icon);
        rows.push_back({static_cast<LogLevels>(icon.GetImage()), m_statusList->GetItemText(row, 1),
                        m_statusList->GetItemText(row, 2)});
    }
    return rows;
}

std::vector<std::pair<LogLevels, wxString>> TavorinStudio::GetLogLines() const
{
    if (m_statusList == nullptr) {
        return m_logLines;
    }
    std::vector<std::pair<LogLevels, wxString>> lines;
    for (LogRow& row : GetLogRows()) {
        // The rows are a temporary of this loop, so their texts can be moved out.
        lines.emplace_back(row.level, std::move(row.text));
    }
    return lines;
}

// ---- Images ----

wxBitmap TavorinStudio::GetBitmap(const wxString& name, const wxSize& size)
{
    // Name and width make the key; the height does not. "open" at width 24 is stored as "open24",
    // and later requests for that name and width get the same bitmap.
    const wxString key = wxString::Format("%s%d", name, size.GetWidth());
    if (const auto cached = iconMap().find(key); cached != iconMap().end()) {
        // Repeats the warning of the first load, so a cached image doesn't hide a caller that
        // passes no size.
        if (cached->second.sizeFolderOnly && Unspecified(size)) {
            TAVORIN_LOG(-1, name.ToStdWstring() << L": invalid bitmap size!");
        }
        return cached->second.bitmap;
    }
    const wxString directory = ::GetResourceDir();
    // The "#zip:" form makes wxFileSystem read inside the archive, which needs its archive handler
    // registered beforehand.
    const wxString base =
        wxFileExists(directory + kArchiveName) ? directory + kArchiveName + "#zip:/" : directory + "images/";
    wxFileSystem fileSystem;
    // A miss in the first places is normal, so the toolkit's own error messages are muted during
    // the search.
    wxLogNull quiet;
    wxSize wanted = size;
    IconCache::Entry entry;
    wxString path = base + name + ".png";
    std::unique_ptr<wxFSFile> file(fileSystem.OpenFile(path));
    if (file == nullptr) {
        if (Unspecified(size)) {
            TAVORIN_LOG(-1, name.ToStdWstring() << L": invalid bitmap size!");
        }
        path = base + SizeFolder(size.GetWidth()) + "/" + name + ".png";
        file.reset(fileSystem.OpenFile(path));
        if (file == nullptr) {
            path = base + "32/" + name + ".png";
            file.reset(fileSystem.OpenFile(path));
        }
        // Size-folder images are square.
        wanted.SetHeight(wanted.GetWidth());
        entry.sizeFolderOnly = true;
    }
    if (file != nullptr && file->GetStream() != nullptr) {
        wxImage image;
        if (image.LoadFile(*file->GetStream(), wxBITMAP_TYPE_PNG) && image.IsOk()) {
            if (!Unspecified(wanted) && image.GetSize() != wanted) {
                image.Rescale(wanted.GetWidth(), wanted.GetHeight(), wxIMAGE_QUALITY_HIGH);
            }
            entry.bitmap = wxBitmap(image);
        } else {
            TAVORIN_LOG(-1, L"Invalid image: " << path.ToStdWstring());
        }
    } else {
        TAVORIN_LOG(-1, L"Unable to open image: " << path.ToStdWstring());
    }
    // Failures are stored as well: a missing image is searched for and reported once, and later
    // calls get the invalid bitmap from the cache until it is cleared.
    iconMap().emplace(key, entry);
    return entry.bitmap;
}

void TavorinStudio::ClearIconCache() { iconMap().clear(); }

std::shared_ptr<TavorinStudio::IconCache> TavorinStudio::TakeIconCache()
{
    auto cache = std::make_shared<IconCache>();
    // The swap moves the entries out without copying and leaves the live cache empty, so the next
    // GetBitmap loads from file.
    cache->entries.swap(iconMap());
    return cache;
}

void TavorinStudio::RestoreIconCache(const std::shared_ptr<IconCache>& cache)
{
    // Copies, so the saved cache can be restored more than once. Whatever was loaded since is
    // discarded, and a null cache leaves the map empty.
    iconMap() = cache != nullptr ? cache->entries : std::map<wxString, IconCache::Entry>{};
}

const std::vector<double>& TavorinStudio::GetBitmapBundleScales()
{
    static const std::vector<double> scales{1.0, 1.25, 1.5, 1.75, 2.0};
    return scales;
}

wxBitmapBundle TavorinStudio::GetBitmapBundle(const wxString& name, const wxSize& size, bool disabled)
{
    wxVector<wxBitmap> bitmaps;
    for (const double scale : GetBitmapBundleScales()) {
        // One bitmap per scale: a size of 16x16 asks for widths 16, 20, 24, 28 and 32, each with
        // its own cache entry.
        wxBitmap bitmap =
            GetBitmap(name, wxSize(wxRound(size.GetWidth() * scale), wxRound(size.GetHeight() * scale)));
        if (!bitmap.IsOk()) {
            continue;
        }
        if (disabled) {
            // Works on the local bitmap, so the cache keeps the enabled picture and the grey one
            // is made anew on each call.
            bitmap = wxBitmap(bitmap.ConvertToImage().ChangeLightness(66).ConvertToGreyscale());
        }
        bitmaps.push_back(bitmap);
    }
    return wxBitmapBundle::FromBitmaps(bitmaps);
}

wxBitmapBundle TavorinStudio::GetTransparentBitmapBundle(const wxSize& size, const wxColour& colour)
{
    const bool valid = colour.IsOk();
    // The background is the complement of the line colour, so the mask can't hide the line: red
    // (255,0,0) gets (0,255,255). No channel value equals its own complement, as the two add up to
    // 255.
    const wxColour key = valid ? wxColour(255 - colour.Red(), 255 - colour.Green(), 255 - colour.Blue())
                               : *wxWHITE;
    wxVector<wxBitmap> bitmaps;
    for (const double scale : GetBitmapBundleScales()) {
        const int width = wxRound(size.GetWidth() * scale);
        const int height = wxRound(size.GetHeight() * scale);
        wxBitmap bitmap(width, height, 24);
        {
            // The inner block ends the DC's life before the mask is made; a bitmap still selected
            // into a DC must not be given a mask.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(key));
            dc.Clear();
            if (valid) {
                dc.SetPen(wxPen(colour, 3, wxPENSTYLE_SOLID));
                // The line runs from the left edge over about four fifths of the width, to 16 for
                // a width of 20. An invalid colour draws nothing, which leaves a wholly
                // transparent image.
                dc.DrawLine(0, height / 2, width - width / 5, height / 2);
            }
        }
        // The bitmap takes ownership of the mask, so it isn't deleted here.
        bitmap.SetMask(new wxMask(bitmap, key));
        bitmaps.push_back(bitmap);
    }
    return wxBitmapBundle::FromBitmaps(bitmaps);
}

void TavorinStudio::ToolbarEnableTool(int toolId, bool enabled, const wxString& name, const wxSize& size)
{
    if (m_toolbar == nullptr) {
        return;
    }
    m_toolbar->SetToolBitmap(toolId, GetBitmapBundle(name, size, !enabled));
    m_toolbar->EnableTool(toolId, enabled);
}

// ---- File associations ----

void TavorinStudio::RegisterFileExtensions() const
{
    if (!m_settings.registerFileExt) {
        return;
    }
    static const wxString executable = wxStandardPaths::Get().GetExecutablePath();
    struct Association {
        const char* mimeType;
        const char* extension;
        const char* option;
        const char* description;
        const char* shortDescription;
        int iconIndex;
    };
    static const Association kAssociations[] = {
        {"application/x-tavorin-tvlog", "tvlog", " --file ", "Tavorin Log File", "Tavorin_tvlog_file", 1},
        {"application/x-tavorin-fwu", "fwu", " --fwu ", "Tavorin Firmware Update File", "Tavorin_fwu_file", 2},
    };
    for (const Association& association : kAssociations) {
        const wxString command = executable + association.option;
        std::unique_ptr<wxFileType> known(wxTheMimeTypesManager->GetFileTypeFromExtension(association.extension));
        wxString openCommand;
        // An extension that already opens with this executable and option is left alone. Only the
        // start is compared, as the query may add the file name. If the program has moved, the old
        // path no longer matches and the extension is registered again.
        if (known != nullptr &&
            known->GetOpenCommand(&openCommand, wxFileType::MessageParameters(wxEmptyString)) &&
            openCommand.StartsWith(command)) {
            continue;
        }
        // A MIME type of its own: the toolkit keys associations by MIME type,
        // so two without one would share a single open command.
        wxFileTypeInfo info(association.mimeType);
        info.SetOpenCommand(command);
        info.SetDescription(association.description);
        info.AddExtension(association.extension);
        info.SetShortDesc(association.shortDescription);
        info.SetIcon(executable, association.iconIndex);
        // Associate hands over the object it returns; the pointer is held only to free it.
        std::unique_ptr<wxFileType> associated(wxTheMimeTypesManager->Associate(info));
    }
}

// ---- Dialogs and windows ----

void TavorinStudio::LoadDialog(wxDialog* dialog, wxWindow* parent, const wxString& name)
{
    if (dialog == nullptr || parent == nullptr || name.empty()) {
        return;
    }
    // A missing layout shows as missing controls, which the dialog reports.
    wxLogNull quiet;
    // Fills an existing dialog object, whose window must not have been created yet, since the
    // resource loader creates it.
    wxXmlResource::Get()->LoadDialog(dialog, parent, name);
}

void TavorinStudio::ShowOnTop(wxTopLevelWindow* window)
{
    if (window == nullptr) {
        return;
    }
    // Restored first, because raising a minimised window would not bring it back on screen.
    window->Iconize(false);
    window->Show(true);
    window->Raise();
    window->SetFocus();
}
