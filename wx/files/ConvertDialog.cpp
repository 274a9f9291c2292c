/*
 * Builds the export window from its layout and keeps its sources, stored settings, destination
 * preview, buttons and job list in step. OnSettingChanged writes the controls into the shared
 * configuration, then FilenameChanged rebuilds the preview and UpdateConvertGUIItems sets the
 * buttons. A list row carries its job's number as text in the hidden first column; that number
 * leads to the row's record in m_listItems and, through FindQueued, to the job while it is still
 * queued. The constructor has to find the controls before it binds handlers and loads values.
 * Closing only hides the window, so jobs and list outlive it being shown.
 */
#include "wx/app/FirstShowFit.h"
#include "wx/files/ConvertDialog.h"

#include <algorithm>
#include <array>
#include <set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "dll/LogSettings.h"
#include "wx/app/FindControl.h"
#include "wx/app/GuiClock.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/MessageBox.h"
#include "wx/files/BVHSettings.h"
#include "wx/files/CSVSettings.h"
#include "wx/files/DataFileDialogKit.h"
#include "wx/files/MATSettings.h"
#include "wx/files/TvlogSettings.h"
#include "wx/files/V3DSettings.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

const char* const kConvertLabel = "Convert";

// One row of the format table that FillFileTypes reads. The help part starts with its own line
// break because it is appended straight to the tooltip's heading.
struct ExportTypeEntry {
    tavorin::LogFileType type;
    // Also the form in which the format is stored: SaveSettings writes this text to convertFormat
    // and FillFileTypes searches for it with case respected. After a change here a stored old text
    // is no longer found, and the first entry is selected instead.
    const char* text;
    const char* help;
};

// In the order the choice lists them; BVH only on request or for experts.
const std::array<ExportTypeEntry, 5> kExportTypes{{
    {tavorin::LOG_FILE_BVH, "BVH", "\nBVH: Biovision Hierarchy File"},
    {tavorin::LOG_FILE_CSV, "CSV", "\nCSV: Comma-Separated Values File"},
    {tavorin::LOG_FILE_MAT, "MAT", "\nMAT: Matlab File"},
    {tavorin::LOG_FILE_V3D, "Visual3D", "\nV3D: Visual3D ascii File"},
    {tavorin::LOG_FILE_TVLOG, "TVLOG", "\nTVLOG: Tavorin Technology Logfile (merge files together)"},
}};

const char* const kExportSourceHelp =
    "Select the file(s) to export.\nThis is automatically filled in when exporting after creating a logfile.";

// The star after "tvlog" lets names with a further suffix through, such as "run.tvlog.gz". Both
// spellings are listed for file systems that tell upper from lower case.
const char* const kExportSourceWildcard = "Tavorin Log File (*.tvlog*)|*.tvlog*;*.TVLOG*|All Files (*.*)|*.*";

// "<D>/<filename>.ext" for several files: the name stands for each of them.
const char* const kExportManyNames = "<filename>";

// The node ID as typed: its leading digits; 0 when there are none or when
// they do not fit 32 bits (a wrapped number would name another node).
std::uint32_t NodeIdFromText(const wxString& text)
{
    // Wider than the result so that the range test sees the true number: at most 4294967295 enters
    // a step, and ten times that plus 9 still fits 64 bits.
    std::uint64_t value = 0;
    size_t digits = 0;
    for (const wxUniChar c : text) {
        // Stops at the first character that is no digit: "12ab" gives 12, while " 12" gives 0
        // because the space comes first.
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit: "4294967295" passes, "4294967296" returns 0.
        if (value > 0xFFFFFFFFull) {
            return 0;
        }
        ++digits;
    }
    return digits == 0 ? 0 : static_cast<std::uint32_t>(value);
}

}  // namespace

ConvertDialog::ConvertDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame), m_timer(this)
{
    {
        // Drops the events this window receives while the layout is loaded; the inner braces end
        // the block before the rest of the constructor runs.
        wxEventBlocker quiet(this);
        TavorinStudio::LoadDialog(this, mainFrame, "Export");
    }
    if (GetParent() == nullptr) {
        // Without its layout the window still exists, empty.
        Create(mainFrame, wxID_ANY, "Export");
    }
    const TavorinStudioConfig& settings = mainFrame->GetConfig();
    // Taken before the controls are checked, so GetSourceFiles gives the stored list even when the
    // layout is incomplete.
    m_sources = settings.convertSources;
    // A window that fails here stays without handlers, list columns and info bar. Its public
    // methods can still be called, which is why they test their control pointers themselves.
    if (!FindControls()) {
        Report("Constructor");
        return;
    }
    BindHandlers();

    // The cell texts of this column are the keys into m_listItems, so the column has to exist
    // although FitListColumns gives it no width.
    m_list->InsertColumn(0, "ConvertID");
    m_list->InsertColumn(1, "Source");
    m_list->InsertColumn(2, "Destination");
    m_list->InsertColumn(3, "Progress");
    m_list->InsertColumn(kStatusColumn, "Status");

    m_infoBar.Create(this, m_placeholder);
    m_infoBar.GetBar()->Bind(wxEVT_BUTTON, &ConvertDialog::OnHideInfoBar, this, DialogInfoBar::kHideId);

    FillSourceBoxText();

    // Entry 1 is the one for appending to a file. It goes before the stored behaviour is selected,
    // since a later deletion would move the entries behind it under the selection. The hidden
    // controls are still loaded below, so SaveSettings writes their stored values back instead of
    // losing them.
    if (mainFrame->GetUserMode() < static_cast<int>(USER_MODE_EXPERT)) {
        if (m_exist->GetCount() > 1) {
            m_exist->Delete(1);
        }
        m_validateText->Hide();
        m_validateHeader->Hide();
        m_flashText->Hide();
        m_nodeIdField->Hide();
        m_device->Hide();
    }
    TavorinStudio::SetExistSelection(m_exist, static_cast<tavorin::ExistBehaviour>(settings.convertExists));
    SelectStoredIndex(m_compression, static_cast<int>(settings.convertCompression));
    m_validateHeader->SetValue(settings.convertValidateHeader);
    // ChangeValue sends no text event. SetValue would reach OnSettingChanged, already bound by
    // now, and SaveSettings would store the device choice before the next statement has loaded it.
    m_nodeIdField->ChangeValue(wxString::Format("%u", settings.convertFlashNodeID));
    SelectStoredIndex(m_device, static_cast<int>(settings.convertFlashHardwareType));

    FillFileTypes();
    InitializeTooltips();
}

ConvertDialog::~ConvertDialog()
{
    // Running library jobs go on; only the window's own timer ends here.
    m_timer.Stop();
}

// Looks every control up by its layout name and keeps the pointers.
bool ConvertDialog::FindControls()
{
    // The layout has a place for the info bar at either end of the window; the configuration
    // decides which of the two is used.
    const bool onTop = m_mainFrame->GetConfig().infobarOnTop;
    m_placeholder = FindControl<wxStaticText>(
        this, onTop ? "import_infobar_placeholder_top" : "import_infobar_placeholder_bottom");
    m_sourceBox = FindControl<wxTextCtrl>(this, "import_conv_source_textbox");
    m_destBox = FindControl<wxTextCtrl>(this, "import_conv_dest_textbox");
    m_nodeIdField = FindControl<wxTextCtrl>(this, "import_conv_flash_nodeid");
    m_sourceButton = FindControl<wxButton>(this, "import_conv_source_button");
    m_fileTypeButton = FindControl<wxButton>(this, "import_conv_filetype_button");
    m_startButton = FindControl<wxButton>(this, "import_conv_start");
    m_stopButton = FindControl<wxButton>(this, "import_conv_stop");
    m_clearButton = FindControl<wxButton>(this, "import_conv_clear");
    m_openFolderButton = FindControl<wxButton>(this, "import_conv_open_folder");
    m_closeButton = FindControl<wxButton>(this, "import_button_close");
    m_fileType = FindControl<wxChoice>(this, "import_conv_filetype");
    m_compression = FindControl<wxChoice>(this, "import_conv_compression");
    m_exist = FindControl<wxChoice>(this, "import_conv_exist_behaviour");
    m_device = FindControl<wxChoice>(this, "import_conv_flash_device");
    m_validateText = FindControl<wxStaticText>(this, "import_conv_validate_header_text");
    m_flashText = FindControl<wxStaticText>(this, "import_conv_flash_text");
    m_validateHeader = FindControl<wxCheckBox>(this, "import_conv_validate_header");
    m_list = FindControl<wxListCtrl>(this, "import_conv_list");
    // Asks only for the controls that the constructor goes on to use untested. The source and
    // destination boxes and the buttons may be null here; the methods that use their pointers test
    // them first.
    return m_placeholder != nullptr && m_list != nullptr && m_fileType != nullptr && m_compression != nullptr &&
           m_exist != nullptr && m_device != nullptr && m_validateText != nullptr && m_flashText != nullptr &&
           m_validateHeader != nullptr && m_nodeIdField != nullptr;
}

// Button, choice, text and list events travel up from the controls to the dialog, so they are
// bound here by layout ID, which needs no pointer to the control.
void ConvertDialog::BindHandlers()
{
    FitOnFirstShow(*this, FirstFit::FitAsMinimum, [this] { FitListColumns(); });
    Bind(wxEVT_SHOW, &ConvertDialog::OnShow, this);
    Bind(wxEVT_CLOSE_WINDOW, &ConvertDialog::OnClose, this);
    Bind(wxEVT_BUTTON, &ConvertDialog::OnButtonClose, this, XRCID("import_button_close"));
    Bind(wxEVT_BUTTON, &ConvertDialog::OnButtonConvertSource, this, XRCID("import_conv_source_button"));
    Bind(wxEVT_BUTTON, &ConvertDialog::OnButtonConvertStart, this, XRCID("import_conv_start"));
    Bind(wxEVT_BUTTON, &ConvertDialog::OnButtonConvertStop, this, XRCID("import_conv_stop"));
    Bind(wxEVT_BUTTON, &ConvertDialog::OnButtonConvertClear, this, XRCID("import_conv_clear"));
    Bind(wxEVT_BUTTON, &ConvertDialog::OnButtonConvertOpenFolder, this, XRCID("import_conv_open_folder"));
    Bind(wxEVT_BUTTON, &ConvertDialog::OnButtonFileTypeOptions, this, XRCID("import_conv_filetype_button"));
    Bind(wxEVT_CHOICE, &ConvertDialog::OnSettingChanged, this, XRCID("import_conv_compression"));
    Bind(wxEVT_CHOICE, &ConvertDialog::OnSettingChanged, this, XRCID("import_conv_filetype"));
    Bind(wxEVT_CHOICE, &ConvertDialog::OnSettingChanged, this, XRCID("import_conv_exist_behaviour"));
    Bind(wxEVT_CHECKBOX, &ConvertDialog::OnSettingChanged, this, XRCID("import_conv_validate_header"));
    Bind(wxEVT_TEXT, &ConvertDialog::OnSettingChanged, this, XRCID("import_conv_flash_nodeid"));
    Bind(wxEVT_LIST_ITEM_SELECTED, &ConvertDialog::OnConvertListSelect, this, XRCID("import_conv_list"));
    Bind(wxEVT_LIST_ITEM_DESELECTED, &ConvertDialog::OnConvertListSelect, this, XRCID("import_conv_list"));
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &ConvertDialog::OnConvertListActivated, this, XRCID("import_conv_list"));
    Bind(wxEVT_LIST_COL_BEGIN_DRAG, &ConvertDialog::OnConvertListColumnResize, this, XRCID("import_conv_list"));
    // Mouse events do not travel up to a parent, so this one is bound on the very window that
    // draws the rows. It needs m_list, which FindControls has made sure of.
    ListRows()->Bind(wxEVT_MOTION, &ConvertDialog::OnConvertListMotion, this);
    // The ID limits the handler to this window's own timer.
    Bind(wxEVT_TIMER, &ConvertDialog::OnConvertTimer, this, m_timer.GetId());
}

// Offers the formats that are both in the table and supported by the library, in the table's
// order: a library that reports TVLOG and CSV gives CSV, then TVLOG. It appends without clearing,
// so it has to run once, on an empty choice.
void ConvertDialog::FillFileTypes()
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const std::vector<tavorin::LogFileType> supported = GetGuiLibrary().GetSupportedFileTypes();
    const bool offerBvh = settings.enableBVHformat || m_mainFrame->GetUserMode() == static_cast<int>(USER_MODE_EXPERT);
    wxString help = "Supported export formats:";
    for (const ExportTypeEntry& entry : kExportTypes) {
        if (std::find(supported.begin(), supported.end(), entry.type) == supported.end() ||
            (entry.type == tavorin::LOG_FILE_BVH && !offerBvh)) {
            continue;
        }
        m_fileType->Append(entry.text);
        help += entry.help;
    }
    // A stored format may no longer be offered, for example BVH after a change of the user mode;
    // the first entry is then selected. The stored text itself stays until SaveSettings runs.
    const int stored = m_fileType->FindString(settings.convertFormat, true);
    SelectStoredIndex(m_fileType, stored == wxNOT_FOUND ? 0 : stored);
    m_fileType->SetToolTip(help);
}

void ConvertDialog::InitializeTooltips()
{
    wxWindow* const controls[] = {m_exist,      m_fileTypeButton, m_destBox,     m_sourceButton, m_compression,
                                  m_validateHeader, m_nodeIdField, m_device, m_startButton, m_stopButton};
    // All or nothing: one missing control is reported and none of the tips below is set.
    for (const wxWindow* control : controls) {
        if (control == nullptr) {
            Report("InitializeTooltips");
            return;
        }
    }
    wxString exist = "Select how to proceed when the filename is in use:\n - overwrite the file";
    // Matches the constructor, which removes the appending entry for modes below expert.
    if (m_mainFrame->GetUserMode() == static_cast<int>(USER_MODE_EXPERT)) {
        exist += "\n - continue at the end of the file";
    }
    exist += "\n - add a number (_x) at the end of the filename"
             "\n - put the current local date and time in front of the filename"
             "\n - put the current UTC date and time in front of the filename";
    m_exist->SetToolTip(exist);
    m_fileTypeButton->SetToolTip("Configure the settings of the selected file type.");
    m_destBox->SetToolTip("The file(s) that will be created ('Unique Filename' options excluded).");
    m_sourceButton->SetToolTip("Browse the filesystem.");
    m_compression->SetToolTip("Select an (optional) compression method to use to reduce the file size.");
    m_validateHeader->SetToolTip("Check if the file to convert has a valid TVLOG header.");
    m_nodeIdField->SetToolTip(
        "Use this nodeID when the file to convert has no node information (e.g. when converting a SD-card .LOG file).");
    m_device->SetToolTip(
        "Use this device when the file to convert has no node information (e.g. when converting a SD-card .LOG file).");
    m_startButton->SetToolTip("Start exporting the file.");
    m_stopButton->SetToolTip("Stop exporting the file.");
}

// Takes the name of the method that lacked a control; the callers return right after it.
void ConvertDialog::Report(const char* operation) { ReportUnavailable(m_mainFrame, kConvertLabel, operation); }

// ---- Showing, hiding and the info bar ----

void ConvertDialog::OnShow(wxShowEvent& event)
{
    // Lets other handlers of the show event run as well.
    event.Skip();
    // The same event also comes when the window is hidden.
    if (!event.IsShown()) {
        return;
    }
    // Also queues a rebuild of the preview, so a window that was just opened shows both buttons
    // and destination for the current sources.
    UpdateConvertGUIItems();
}

// The event is neither skipped nor answered with Destroy, so the window object lives on with its
// queue, list and timer, and can be shown again.
void ConvertDialog::OnClose(wxCloseEvent& /*event*/)
{
    m_infoBar.Dismiss();
    Hide();
}

void ConvertDialog::OnButtonClose(wxCommandEvent& /*event*/)
{
    m_infoBar.Dismiss();
    Hide();
}

void ConvertDialog::OnHideInfoBar(wxCommandEvent& /*event*/) { m_infoBar.Dismiss(); }

void ConvertDialog::ShowInfoBar(const wxString& text, int flags) { m_infoBar.Show(text, flags); }

// ---- Sources ----

void ConvertDialog::LoadFile(const wxString& path)
{
    const std::int64_t now = GetGuiClock().Nanoseconds() / 1000000;
    // The gap is measured from the previous file, not from the first of the group. Files at 1000,
    // 1080 and 1180 ms form one list, as 100 is not above 100; one at 1281 ms starts a new list.
    if (now - m_lastLoadTime > 100) {
        m_sources.clear();
    }
    m_lastLoadTime = now;
    m_sources.push_back(path);
    FillSourceBoxText();
    UpdateConvertGUIItems();
    TavorinStudio::ShowOnTop(this);
}

void ConvertDialog::OnButtonConvertSource(wxCommandEvent& /*event*/)
{
    wxFileName first = m_sources.empty() ? wxFileName() : wxFileName(m_sources[0]);
    // For several sources the chooser opens in the first one's folder with no file name filled in.
    if (m_sources.size() > 1) {
        first.SetFullName("");
    }
    wxFileDialog chooser(this, "Open file...", first.GetPath(wxPATH_GET_VOLUME), first.GetFullName(),
                         kExportSourceWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    SetFilterIndexFromName(chooser, first.GetFullName());
    if (chooser.ShowModal() == wxID_OK) {
        wxArrayString chosen;
        chooser.GetPaths(chosen);
        // The chosen files replace the list instead of extending it; a cancelled chooser leaves it
        // as it was.
        m_sources = chosen;
    }
    FillSourceBoxText();
    UpdateConvertGUIItems();
}

void ConvertDialog::FillSourceBoxText()
{
    if (m_sourceBox == nullptr) {
        Report("FillSourceBoxText");
        return;
    }
    wxString help = kExportSourceHelp;
    if (m_sources.empty()) {
        m_sourceBox->ChangeValue("");
    } else {
        wxFileName shown(m_sources[0]);
        // The first file lends its folder and extension to the whole list: D:/log/a.tvlog and
        // D:/log/b.tvlog show as D:/log/<filename>.tvlog. The tooltip names each file in full.
        if (m_sources.size() > 1) {
            shown.SetName(kExportManyNames);
        }
        m_sourceBox->ChangeValue(shown.GetFullPath());
        help += wxString::Format("\n\nFiles (%u):", static_cast<unsigned>(m_sources.size()));
        for (const wxString& source : m_sources) {
            help += "\n" + source;
        }
    }
    m_sourceBox->SetToolTip(help);
}

// ---- Settings and the name preview ----

void ConvertDialog::OnSettingChanged(wxCommandEvent& event)
{
    // Saved before the preview is rebuilt, since AppendCompression passes the stored compression
    // as its fallback. The last argument below is true only when the choice for existing files was
    // changed, so that only then the note about appending can appear.
    SaveSettings();
    FilenameChanged(true, m_exist != nullptr && event.GetEventObject() == m_exist);
}

void ConvertDialog::SaveSettings()
{
    // With one control missing nothing is written, so the configuration never gets half of a new
    // state.
    if (m_fileType == nullptr || m_compression == nullptr || m_exist == nullptr || m_validateHeader == nullptr ||
        m_nodeIdField == nullptr || m_device == nullptr) {
        Report("SaveSettings");
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // Without a selection the text would be empty and would overwrite the stored format.
    if (m_fileType->GetSelection() != wxNOT_FOUND) {
        settings.convertFormat = m_fileType->GetStringSelection();
    }
    // The value already stored is handed in as the fallback, here and for the device below.
    settings.convertCompression =
        static_cast<std::uint32_t>(SelectedIndexOr(m_compression, static_cast<int>(settings.convertCompression)));
    settings.convertExists = TavorinStudio::GetExistSelection(m_exist);
    settings.convertValidateHeader = m_validateHeader->GetValue();
    // Only the stored number is cut to its leading digits; the text in the field stays as typed.
    settings.convertFlashNodeID = NodeIdFromText(m_nodeIdField->GetValue());
    settings.convertFlashHardwareType =
        static_cast<std::uint32_t>(SelectedIndexOr(m_device, static_cast<int>(settings.convertFlashHardwareType)));
}

// Goes by the selected text, not its index, because the index depends on which formats
// FillFileTypes offered.
tavorin::LogFileType ConvertDialog::SelectedType() const
{
    return m_fileType != nullptr ? GetFileTypeFromStr(m_fileType->GetStringSelection())
                                 : tavorin::LOG_FILE_BY_EXTENSION;
}

// Shows where the output would go, without creating anything. D:/log/run.tvlog with CSV and gzip
// selected gives D:/log/run.csv.gz.
void ConvertDialog::FilenameChanged(bool resetReplace, bool fromNameClash)
{
    if (m_sourceBox == nullptr || m_destBox == nullptr || m_fileType == nullptr || m_exist == nullptr) {
        Report("OnFilenameChanged");
        return;
    }
    const wxFileName first = m_sources.empty() ? wxFileName() : wxFileName(m_sources[0]);
    const tavorin::LogFileType type = SelectedType();
    // Only a single source has a name to show; none or several give the placeholder. A merge makes
    // one file out of many, so its own name takes precedence below.
    wxString name = m_sources.size() == 1 ? first.GetName() : wxString(kExportManyNames);
    if (MergesSources(type)) {
        name = MergeName(first, type);
    }
    // For the other formats the text of the choice doubles as the extension, "CSV" giving "csv".
    // "Visual3D" cannot, as those files are text files.
    const wxString extension =
        type == tavorin::LOG_FILE_V3D ? wxString("txt") : m_fileType->GetStringSelection().Lower();
    wxString preview = wxFileName(first.GetPath(wxPATH_GET_VOLUME), name, extension).GetFullPath();
    AppendCompression(preview);

    // Only a note: the selected entry stays as it is. Any other entry takes the note away again,
    // and changes to other settings leave the bar alone.
    if (type == tavorin::LOG_FILE_MAT && fromNameClash) {
        if (m_exist->GetStringSelection() == "Append to File") {
            ShowInfoBar("'Append to File' not supported for MAT format, using 'Auto-Number'.", wxICON_INFORMATION);
        } else {
            m_infoBar.Dismiss();
        }
    }
    m_destBox->ChangeValue(preview);
    // Moves a long path to its end, where the file name is.
    m_destBox->SetInsertionPointEnd();
    m_sourceBox->SetInsertionPointEnd();

    // UpdateConvertGUIItems queues another call of this method, with false for this argument. That
    // call ends here; if it passed true, the two would go on calling each other.
    if (resetReplace) {
        if (const std::shared_ptr<TvlogSettings>& tvlog = m_mainFrame->GetTvlogSettingsDialog(true)) {
            tvlog->ResetReplaceSourceInfo();
        }
        UpdateConvertGUIItems();
    }
}

void ConvertDialog::AppendCompression(wxString& path)
{
    if (m_compression == nullptr) {
        Report("AppendCompression");
        return;
    }
    // Indexed by the position in the compression choice, so both have to keep the same order.
    static const char* const kSuffixes[] = {"", ".gz", ".bz2", ".Z"};
    const wxString present = path.AfterLast('.').Lower();
    // A path that is already compressed keeps its one suffix, and the choice follows it:
    // "run.csv.bz2" selects entry 2 and is left unchanged. The comparison is in lower case, so
    // ".Z" and ".z" count alike.
    if (present == "gz" || present == "bz2" || present == "z") {
        SelectStoredIndex(m_compression, present == "gz" ? 1 : present == "bz2" ? 2 : 3);
        return;
    }
    const int index = SelectedIndexOr(m_compression, static_cast<int>(m_mainFrame->GetConfig().convertCompression));
    // Entry 0 means no compression, and an index beyond the table adds nothing either.
    if (index > 0 && index < static_cast<int>(std::size(kSuffixes))) {
        path += kSuffixes[index];
    }
}

// ---- Buttons ----

void ConvertDialog::UpdateConvertGUIItems()
{
    if (m_fileType == nullptr || m_startButton == nullptr || m_stopButton == nullptr ||
        m_openFolderButton == nullptr || m_fileTypeButton == nullptr) {
        Report("UpdateConvertGUIItems");
        return;
    }
    const tavorin::LogFileType type = SelectedType();
    // A job blocks its source only for the same format and only until it is done: a log queued for
    // CSV can still be started for MAT.
    auto beingExported = [&](const wxFileName& file) {
        for (const std::shared_ptr<ConvertItem>& item : m_items) {
            if (item->state != ConvertDone &&
                item->convertSettings.writerSettings.fileSettings.GetLogFileTypeUsed() == type &&
                item->source.SameAs(file)) {
                return true;
            }
        }
        return false;
    };
    // 50 entries in the queue still allow a start, 51 do not.
    bool start = m_items.size() <= kMaxQueuedForStart && !m_sources.empty();
    // An empty queue cannot clash with the sources. Otherwise one source that is not yet queued is
    // enough: with a and b selected and a queued, b keeps the button enabled.
    if (start && !m_items.empty()) {
        start = false;
        // SameAs normalises both names on every call: the queued names are
        // normalised once as it does, and SameAs (which also finds one file
        // under two names) is left for the names they miss.
        const wxString cwd = wxGetCwd();
        // Takes its argument by value because Normalize changes the name in place, and the job's
        // own source must stay as it is.
        auto normalised = [&cwd](wxFileName file) {
            file.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_CASE |
                               wxPATH_NORM_ABSOLUTE | wxPATH_NORM_LONG | wxPATH_NORM_SHORTCUT,
                           cwd);
            return file.GetFullPath();
        };
        std::set<wxString> queued;
        for (const std::shared_ptr<ConvertItem>& item : m_items) {
            if (item->state != ConvertDone &&
                item->convertSettings.writerSettings.fileSettings.GetLogFileTypeUsed() == type) {
                queued.insert(normalised(item->source));
            }
        }
        for (const wxString& source : m_sources) {
            // A hit in the set settles the matter cheaply. A miss does not, as two different names
            // can mean one file, so SameAs has the last word.
            if (queued.count(normalised(wxFileName(source))) == 0 && !beingExported(wxFileName(source))) {
                start = true;
                break;
            }
        }
    }
    m_startButton->Enable(start);

    bool stop = false;
    const std::vector<ConvertListItem> selected =
        m_list != nullptr && m_list->GetSelectedItemCount() > 0 ? GetConvertListSelection()
                                                                : std::vector<ConvertListItem>();
    // One unfinished job among the selected rows is enough. FindQueued gives null for a row whose
    // job has left the queue.
    for (const ConvertListItem& row : selected) {
        const std::shared_ptr<ConvertItem> item = FindQueued(row.id);
        stop = stop || (item && item->state != ConvertDone);
    }
    m_stopButton->Enable(stop);
    m_openFolderButton->Enable(m_list != nullptr && m_list->GetSelectedItemCount() > 0);

    // Runs from the event loop after the current handler has returned, so the preview is rebuilt
    // with the state that the handler leaves behind.
    CallAfter([this] { FilenameChanged(false, false); });
}

void ConvertDialog::OnButtonFileTypeOptions(wxCommandEvent& /*event*/)
{
    if (m_fileType == nullptr) {
        Report("OnButtonFileTypeOptions");
        return;
    }
    switch (SelectedType()) {
    case tavorin::LOG_FILE_TVLOG:
        TavorinStudio::ShowOnTop(m_mainFrame->GetTvlogSettingsDialog(true).get());
        break;
    case tavorin::LOG_FILE_CSV:
        TavorinStudio::ShowOnTop(m_mainFrame->GetCSVSettingsDialog(true).get());
        break;
    case tavorin::LOG_FILE_BVH:
        TavorinStudio::ShowOnTop(m_mainFrame->GetBVHSettingsDialog(true).get());
        break;
    case tavorin::LOG_FILE_MAT:
        TavorinStudio::ShowOnTop(m_mainFrame->GetMATSettingsDialog(true).get());
        break;
    case tavorin::LOG_FILE_V3D:
        TavorinStudio::ShowOnTop(m_mainFrame->GetV3DSettingsDialog(true).get());
        break;
    default:
        break;
    }
}

// ---- The job list ----

void ConvertDialog::FitListColumns()
{
    if (m_list == nullptr) {
        Report("FitListColumns");
        return;
    }
    FitColumnsToContentAndHeader(m_list, 1);
    if (m_list->GetColumnCount() > 0) {
        // Comes after the fit, which could give the ID column a width again.
        m_list->SetColumnWidth(0, 0);
    }
}

wxWindow* ConvertDialog::ListRows() const
{
    // The toolkit's own list draws its rows in the window it scrolls.
    return m_list->GetTargetWindow() != nullptr ? m_list->GetTargetWindow() : m_list;
}

void ConvertDialog::OnConvertListMotion(wxMouseEvent& event)
{
    // The list still needs the event for its own mouse handling.
    event.Skip();
    // A status is often wider than its column: the row under the pointer
    // shows it whole, a failure with its file's path.
    int flags = 0;
    const long row = m_list->HitTest(event.GetPosition(), flags);
    wxString status;
    if (row != wxNOT_FOUND) {
        unsigned long id = 0;
        m_list->GetItemText(row, 0).ToULong(&id, 10);
        const auto record = m_listItems.find(static_cast<std::uint32_t>(id));
        // The record's full text wins over the cell's; the cell serves when there is no record or
        // its full text is empty.
        status = record != m_listItems.end() && !record->second.statusInFull.empty()
                     ? record->second.statusInFull
                     : m_list->GetItemText(row, kStatusColumn);
    }
    wxWindow* rows = ListRows();
    if (status.empty()) {
        // Covers the area below the last row too, where no row is hit and the status stays empty;
        // the tip of the last row would otherwise remain.
        rows->UnsetToolTip();
    } else if (rows->GetToolTipText() != status) {
        // Set only when the text differs, because motion events come in quick succession and each
        // new tip would replace the one being shown.
        rows->SetToolTip(status);
    }
}

void ConvertDialog::OnConvertListColumnResize(wxListEvent& event)
{
    // The ID column stays hidden.
    if (event.GetColumn() == 0) {
        event.Veto();
    }
}

void ConvertDialog::OnConvertListSelect(wxListEvent& event)
{
    event.Skip();
    m_selectionChanged = true;
    // Selecting many rows sends one event for each. While the timer runs only the flag is set,
    // sparing a full button update per row; without a tick to come, the update has to happen here.
    if (!IsTimerRunning()) {
        UpdateConvertGUIItems();
    }
}

// Returns copies of the records in row order, so a caller may hold them while the list changes.
std::vector<ConvertListItem> ConvertDialog::GetConvertListSelection()
{
    std::vector<ConvertListItem> selection;
    if (m_list == nullptr) {
        Report("GetConvertListSelection");
        return selection;
    }
    // Starting at -1 includes row 0; each further search begins behind the row found last.
    for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        unsigned long id = 0;
        // A row whose ID does not parse or has no record is left out, so the result can be shorter
        // than the selection.
        if (m_list->GetItemText(row, 0).ToULong(&id, 10)) {
            if (const auto found = m_listItems.find(static_cast<std::uint32_t>(id)); found != m_listItems.end()) {
                selection.push_back(found->second);
            }
        }
    }
    return selection;
}

void ConvertDialog::OnConvertListActivated(wxListEvent& event)
{
    if (m_list == nullptr) {
        Report("OnConvertListActivated");
        return;
    }
    unsigned long id = 0;
    m_list->GetItemText(event.GetIndex(), 0).ToULong(&id, 10);
    const auto record = m_listItems.find(static_cast<std::uint32_t>(id));
    // Without a record the name is empty, and the HasName test below turns it away.
    const wxFileName file = record != m_listItems.end() ? record->second.destination : wxFileName();
    const std::shared_ptr<ConvertItem> item = FindQueued(static_cast<std::uint32_t>(id));
    // A file is opened only once its job has left the queue, so output that is still being written
    // is not handed to another program.
    if (!item && file.HasName() && file.FileExists()) {
        // The path goes to the opener as one argument, never through a shell.
        wxLaunchDefaultApplication(file.GetFullPath());
        return;
    }
    wxString reason = "The file does not exist.";
    if (item && item->state == ConvertQueued) {
        reason = "The file has not yet been converted.";
    } else if (item && (item->state == ConvertMerging || item->state == ConvertMerged)) {
        reason = "The file is being merged.";
    } else if (item && item->state == ConvertRunning) {
        reason = "The file is being converted.";
    }
    ShowMessage("Unable to open the file:\n" + reason, "Opening file...", wxOK | wxCENTRE, this);
}

void ConvertDialog::OnButtonConvertOpenFolder(wxCommandEvent& /*event*/)
{
    for (const ConvertListItem& row : GetConvertListSelection()) {
        // A job not started yet has no output to show the folder of.
        if (!row.destination.HasName()) {
            continue;
        }
        wxLaunchDefaultApplication(row.destination.GetPath(wxPATH_GET_VOLUME));
    }
}

// Removes the rows whose jobs have left the queue and keeps the others.
void ConvertDialog::OnButtonConvertClear(wxCommandEvent& /*event*/)
{
    if (m_list == nullptr) {
        Report("OnButtonConvertClear");
        return;
    }
    // Has no step of its own because a deletion moves the later rows up. With A queued and B and C
    // gone from the queue, A is passed, B is deleted, the search restarts, passes A and deletes C
    // at row 1; then row 1 equals the count and the loop ends.
    for (long row = 0; row < m_list->GetItemCount();) {
        unsigned long id = 0;
        m_list->GetItemText(row, 0).ToULong(&id, 10);
        if (FindQueued(static_cast<std::uint32_t>(id))) {
            ++row;
            continue;
        }
        m_list->DeleteItem(row);
        // Row and record go together. The ID was read before the deletion, after which this row
        // number belongs to another job or to none.
        m_listItems.erase(static_cast<std::uint32_t>(id));
        row = 0;
    }
    FitListColumns();
    // Deleted rows may have been selected, so the stop and folder buttons have to be set again.
    UpdateConvertGUIItems();
}
