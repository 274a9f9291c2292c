// The export window's engine: making jobs from the sources, starting them
// as places free up, and moving them on with the library's reports.
#include <algorithm>
#include <functional>
#include <stdexcept>

#include <wx/dir.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/stdpaths.h>
#include <wx/thread.h>

#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "wx/app/GuiLibrary.h"
#include "wx/files/BVHSettings.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/DataFileDialogKit.h"
#include "wx/files/FillLossDialog.h"
#include "wx/files/TvlogSettings.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// A failed job's bar stays where it stopped, below the end: it never reads as done.
constexpr int kFailedPercentLimit = 99;

// The test ignores case but expects the extension without its dot, as wxFileName::GetExt() returns
// it: "GZ" passes, ".gz" does not.
bool IsExportCompressionSuffix(const wxString& extension)
{
    const wxString lower = extension.Lower();
    return lower == "gz" || lower == "bz2" || lower == "z";
}

// A write failure as the library words it ("writing <path> failed:
// <reason>", "Error writing MAT file: <reason>"), turned round so that the
// reason comes first where space is short: "<reason>, writing '<file>'",
// briefly with the file's name, whole with its path. Other texts stay.
struct ReasonFirst {
    // Both wordings start as the unchanged text, so an early return leaves them that way. "writing
    // D:\out\a.csv failed: disk full" becomes "disk full, writing 'a.csv'" in brief and "disk
    // full, writing 'D:\out\a.csv'" in whole.
    ReasonFirst(const wxString& text, const wxFileName& output) : brief(text), whole(text)
    {
        wxString failure = text;
        // StartsWith() stores the remainder only when the prefix matches, so a text without
        // "Error: " goes on unaltered.
        failure.StartsWith("Error: ", &failure);
        wxString reason;
        wxString path;
        const wxString failed = " failed: ";
        // The last " failed: " is taken as the split, so a path that itself contains these words
        // stays in one piece.
        const size_t at = failure.rfind(failed);
        if (at != wxString::npos) {
            const wxString what = failure.Left(at);
            // A successful match leaves the path in path. A text that has " failed: " but neither
            // opening is about something other than writing and keeps its wording.
            if (!what.StartsWith("writing ", &path) && !what.StartsWith("Writing the BVH file ", &path)) {
                return;
            }
            reason = failure.Mid(at + failed.length());
        } else if (failure.StartsWith("Error writing MAT file: ", &reason) && output.HasName()) {
            // This message names no file, so the path comes from the job's destination. That is
            // why the branch requires the destination to have a name.
            path = output.GetFullPath();
        } else {
            return;
        }
        brief = reason + ", writing '" + wxFileName(path).GetFullName() + "'";
        whole = reason + ", writing '" + path + "'";
    }

    wxString brief;
    wxString whole;
};

// Sets the short and the full status together, so the two can't drift apart. The destination
// should be set first where it is known: a MAT write error is reworded only with its help.
void SetStatus(ConvertItem& item, const wxString& text)
{
    const ReasonFirst worded(text, item.destination);
    item.status = worded.brief;
    item.statusInFull = worded.whole;
}

// The format extension of a planned output, looking through a compression
// suffix: "a.csv.gz" is a CSV file.
wxString ExportFormatExtension(const wxFileName& file)
{
    wxFileName plain(file);
    if (IsExportCompressionSuffix(plain.GetExt())) {
        // The name without the suffix is parsed again, so that its own extension comes out:
        // "a.csv.gz" has the name "a.csv", whose extension is "csv". One suffix is removed, not
        // several.
        plain = wxFileName(plain.GetPath(wxPATH_GET_VOLUME), plain.GetName());
    }
    return plain.GetExt();
}

// A list the constructor gave no columns (its layout lacked a control) takes no rows.
bool HasJobColumns(const wxListCtrl* list) { return list != nullptr && list->GetColumnCount() == 5; }

}  // namespace

// Jobs that have ended still count here until a timer tick takes them out of the queue.
bool ConvertDialog::IsConvertActive() const { return !m_items.empty(); }

// Returns copies, a snapshot of the moment: changing them has no effect on the queue, and later
// progress doesn't show in them.
std::vector<ConvertItem> ConvertDialog::GetQueuedJobs() const
{
    std::vector<ConvertItem> jobs;
    jobs.reserve(m_items.size());
    for (const std::shared_ptr<ConvertItem>& item : m_items) {
        jobs.push_back(*item);
    }
    return jobs;
}

int ConvertDialog::ProcessorLimit() const
{
    // A configured count applies only when it is above zero. Otherwise the system's count is used,
    // and since wxThread::GetCPUCount() returns -1 when it can't tell, the result is held to at
    // least 1 so that the queue can always move.
    const int count = m_processorCount.value_or(0) > 0 ? *m_processorCount : wxThread::GetCPUCount();
    return count > 0 ? count : 1;
}

// With manual ticks no real timer runs, and the armed flag stands in for it.
bool ConvertDialog::IsTimerRunning() const { return m_manualTicks ? m_tickArmed : m_timer.IsRunning(); }

// The timer fires once per arming. Ticks go on only because StartConvertEvent() arms it again
// while jobs remain; with an empty queue it lapses.
void ConvertDialog::ArmTimer()
{
    m_tickArmed = true;
    if (!m_manualTicks) {
        m_timer.StartOnce(kTimerMilliseconds);
    }
}

// ---- Making jobs ----

bool ConvertDialog::MergesSources(tavorin::LogFileType type) const
{
    // Merging needs two sources or more. A V3D export then follows the user's setting, while an
    // own-format export merges without asking, provided that all sources are own-format logs too.
    if (m_sources.size() < 2) {
        return false;
    }
    if (type == tavorin::LOG_FILE_V3D) {
        return m_mainFrame->GetConfig().mergeEnable;
    }
    if (type != tavorin::LOG_FILE_TVLOG) {
        return false;
    }
    for (const wxString& source : m_sources) {
        // One source of another type is enough to turn the merge off; each file is then exported
        // as its own job.
        if (!source.Lower().EndsWith(".tvlog")) {
            return false;
        }
    }
    return true;
}

wxString ConvertDialog::MergeName(const wxFileName& first, tavorin::LogFileType type) const
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    if (type == tavorin::LOG_FILE_V3D && !settings.mergeUseSourceName) {
        // Only the name part: the merge stays in the first source's folder.
        return wxFileName(settings.mergeFileName).GetName();
    }
    // For a first source "run1.tvlog" this gives "run1__merged__", so the merge doesn't take the
    // name of its own input.
    return first.GetName() + "__merged__";
}

MergeSettings ConvertDialog::MakeMergeSettings(const wxString& outputPath) const
{
    // The merge result is written as an own-format log whatever the export format is. For other
    // formats it is an intermediate file that a second step converts.
    MergeSettings merge;
    merge.enable = true;
    merge.files = m_sources;
    merge.writerSettings.fileSettings = tavorin::LogWriterFileSettings(
        true, outputPath.ToStdWstring(),
        static_cast<tavorin::ExistBehaviour>(m_mainFrame->GetConfig().convertExists), L"", tavorin::LOG_FILE_TVLOG);
    return merge;
}

void ConvertDialog::CreateConvertItem(const wxString& file, bool fromFillLoss)
{
    // A given file replaces the whole source list and is shown in the source box. An empty name
    // means that the present list is exported.
    if (!file.empty()) {
        m_sources.clear();
        m_sources.push_back(file);
        FillSourceBoxText();
    }
    SaveSettings();
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    settings.convertSources = m_sources;
    // Read once, before this call adds jobs, so the answer is the same for the whole batch: when
    // the queue starts out empty, no source is compared with another.
    const bool checkDuplicate = !m_items.empty();
    m_infoBar.Dismiss();

    const tavorin::LogFileType type = GetFileTypeFromStr(settings.convertFormat);
    if (MergesSources(type)) {
        const wxFileName first(m_sources[0]);
        wxString output =
            wxFileName(first.GetPath(wxPATH_GET_VOLUME), MergeName(first, type), first.GetExt()).GetFullPath();
        AppendCompression(output);
        // The merge output is passed as the job's source, although it doesn't exist yet. The
        // planned destination is derived from it, and the conversion after the merge reads it.
        CreateConvertItem(wxFileName(output), MakeMergeSettings(output), fromFillLoss, checkDuplicate);
    } else {
        // The loop runs over a copy of the list, so its iterators stay valid even if m_sources
        // changes while jobs are being made.
        for (const wxString& source : wxArrayString(m_sources)) {
            // A source with problems ends the batch, but jobs queued before it remain and are
            // started below. A duplicate returns true and so doesn't stop the loop.
            if (!CreateConvertItem(wxFileName(source), MergeSettings(), fromFillLoss, checkDuplicate)) {
                break;
            }
        }
    }
    // Rows must exist before the start, so that jobs which have to wait for a place are visible as
    // queued too.
    for (const std::shared_ptr<ConvertItem>& item : m_items) {
        UpdateConvertListItem(item);
    }
    // Starts what fits at once instead of waiting for a tick, and arms the timer that moves the
    // rest.
    StartConvertEvent();
    FitListColumns();
    UpdateConvertGUIItems();
}

// Collects the options for one output from the configuration. replaceSourceInfo is set on every
// call; it becomes true only for an own-format export whose settings dialog asks for the source
// information to be replaced.
tavorin::LogWriterSettings ConvertDialog::JobWriterSettings(const wxString& plannedPath, bool& replaceSourceInfo)
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    tavorin::LogWriterSettings writer;
    writer.fileSettings =
        tavorin::LogWriterFileSettings(true, plannedPath.ToStdWstring(),
                                       static_cast<tavorin::ExistBehaviour>(settings.convertExists), L"",
                                       GetFileTypeFromStr(settings.convertFormat));
    const tavorin::LogFileType used = writer.fileSettings.GetLogFileTypeUsed();
    // Appending isn't used for MAT output: a job set to append gets a numbered new file instead.
    // The type tested is the one the file settings settle on, not the raw format setting.
    if (used == tavorin::LOG_FILE_MAT && writer.fileSettings.existBehaviour == tavorin::EXIST_APPEND) {
        writer.fileSettings.existBehaviour = tavorin::EXIST_AUTO_NUMBER;
    }
    writer.csvSettings = settings.csvSettings;
    writer.bvhSettings = BVHSettings::ForWriter(settings.bvhSettings);
    writer.matSettings = settings.matSettings;
    // The sample count stored in the configuration isn't carried into a new job.
    writer.matSettings.sampleCount = 0;
    writer.v3dSettings = settings.v3dSettings;
    // This must follow the copying above, since it cuts down the options already placed in writer.
    if (m_mainFrame->GetUserMode() != static_cast<int>(USER_MODE_EXPERT)) {
        LimitToNoviceWriterOptions(writer);
    }
    writer.sourceInfo = tavorin::LogWriterSourceInfo();
    // The version information is emptied explicitly, so that a job without replacement data
    // carries none from the default object.
    writer.sourceInfo.versionInfo.clear();
    replaceSourceInfo = false;
    if (used == tavorin::LOG_FILE_TVLOG) {
        const std::shared_ptr<TvlogSettings>& tvlog = m_mainFrame->GetTvlogSettingsDialog(true);
        if (tvlog && tvlog->ReplaceSourceInfo()) {
            writer.sourceInfo = settings.tvlogSettings;
            replaceSourceInfo = true;
        }
    }
    return writer;
}

// Checks one source and appends its job to the queue. False means that problems were shown and
// nothing was queued; a duplicate is skipped quietly and returns true. Starting the job is left to
// StartConvertEvent().
bool ConvertDialog::CreateConvertItem(const wxFileName& source, const MergeSettings& merge, bool fromFillLoss,
                                      bool checkDuplicate)
{
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const tavorin::LogFileType type = GetFileTypeFromStr(settings.convertFormat);
    // V3D exports are text files, so the format name can't serve as the extension. For the other
    // formats it does, in lower case: "run1.tvlog" exported as CSV is planned as "run1.csv".
    const wxString extension = type == tavorin::LOG_FILE_V3D ? wxString("txt") : settings.convertFormat.Lower();
    wxString plannedPath =
        wxFileName(source.GetPath(wxPATH_GET_VOLUME), source.GetName(), extension).GetFullPath();
    AppendCompression(plannedPath);
    const wxFileName planned(plannedPath);

    if (checkDuplicate) {
        for (const std::shared_ptr<ConvertItem>& item : m_items) {
            // Same source and same format make a duplicate, whatever the compression: with
            // "run1.csv.gz" queued, a new "run1.csv" from the same log is skipped.
            if (item->source.SameAs(source) && ExportFormatExtension(item->plannedDestination) == extension) {
                return true;
            }
        }
    }

    wxString problems;
    // The source of a merge job is the file the merge has yet to write, so its absence is no
    // problem here.
    if (!merge.enable && !source.FileExists()) {
        problems += "File does not exist!\n";
    }
    const wxString fullName = planned.GetFullName();
    if (fullName.empty() || planned.GetName().empty() || fullName.EndsWith(".")) {
        problems += "Empty filename!\n";
    }
    if (fullName.find_first_of(wxFileName::GetForbiddenChars()) != wxString::npos) {
        problems += "Invalid character(s) in filename!\n";
    }
    const wxString folder = planned.GetPath(wxPATH_GET_VOLUME);
    // An empty folder part means a bare file name, for which there is no directory to look up. The
    // write test is skipped when the directory is missing, so that one cause doesn't give two
    // messages.
    if (!folder.empty() && !wxDirExists(folder)) {
        problems += "Directory does not exist!\n";
    } else {
        const wxString tested =
            folder.empty() ? wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath() : folder;
        if (!wxFileName::IsDirWritable(tested)) {
            problems += "Tavorin Studio has no write access to this directory!\n";
        }
    }
    // The checks above add to one text, so the user sees all problems of this source together.
    if (!problems.empty()) {
        ShowInfoBar(problems, wxICON_ERROR);
        return false;
    }

    auto item = std::make_shared<ConvertItem>();
    // The id ties the job to its list row and its row record, both of which outlive it. It comes
    // from a running counter and not from the queue position, which shifts as jobs leave.
    item->id = m_nextItemId++;
    item->source = source;
    item->plannedDestination = planned;
    bool replaceSourceInfo = false;
    item->convertSettings.writerSettings = JobWriterSettings(plannedPath, replaceSourceInfo);
    item->convertSettings.overwriteDescription = replaceSourceInfo;
    item->mergeSettings = merge;
    // The merged file gets the same source information as the converted one; for an own-format
    // export it is itself the final result.
    item->mergeSettings.writerSettings.sourceInfo = item->convertSettings.writerSettings.sourceInfo;
    item->fromFillLoss = fromFillLoss;
    SetStatus(*item, "Queued");
    item->state = ConvertQueued;
    // In lower user modes the validation settings keep their defaults, whatever the configuration
    // holds.
    if (m_mainFrame->GetUserMode() > 1) {
        tavorin::ValidateFileSettings& validate = item->convertSettings.validateSettings;
        validate.validateHeader = settings.convertValidateHeader;
        validate.nodeID = settings.convertFlashNodeID;
        validate.hardwareType = HardwareTypeOfDeviceIndex(settings.convertFlashHardwareType);
    }
    m_items.push_back(item);
    return true;
}

// ---- Starting and the timer ----

bool ConvertDialog::StartConvertEvent()
{
    const int limit = ProcessorLimit();
    int running = 0;
    bool started = false;
    // Walks the queue from the front, so earlier jobs get places first, and stops once the limit
    // is reached. Jobs that are merging or running take up places; ended ones take none.
    for (size_t index = 0; index < m_items.size() && running < limit; ++index) {
        const std::shared_ptr<ConvertItem> item = m_items[index];
        if (item->state == ConvertMerging || item->state == ConvertRunning) {
            ++running;
            continue;
        }
        if (item->state == ConvertDone) {
            continue;
        }
        if (item->state == ConvertMerged) {
            ++running;
        }
        // A job waits while an earlier one reads the same file for another output type.
        const tavorin::LogFileType type = item->convertSettings.writerSettings.fileSettings.GetLogFileTypeUsed();
        // With "run1.tvlog" queued for CSV and then for MAT, the MAT job waits. The state of the
        // earlier job isn't looked at, so even an ended one holds the later one back until a tick
        // removes it.
        bool waits = false;
        for (size_t before = 0; before < index && !waits; ++before) {
            const std::shared_ptr<ConvertItem>& earlier = m_items[before];
            waits = earlier->convertSettings.writerSettings.fileSettings.GetLogFileTypeUsed() != type &&
                    earlier->source.SameAs(item->source);
        }
        if (waits) {
            continue;
        }
        // A merge job passes through here twice: first queued, to merge its files, and later as
        // ConvertMerged, to convert the result in the other branch.
        if (item->state == ConvertQueued && item->mergeSettings.enable) {
            if (MergeFile(item)) {
                m_mainFrame->AddLog(LOGLEVEL_INFO, "Merging files to '" + item->destination.GetFullName() + "'...");
            } else {
                // A merge refused because one is still active returns without changing the state,
                // so the job must be ended here. Otherwise it would be tried again on every pass.
                item->state = ConvertDone;
            }
        } else {
            bool convert = true;
            if (item->state == ConvertMerged) {
                // The destination still holds the name the library gave the merged file, which may
                // differ from the planned one. It must become the source before ConvertFile()
                // replaces the destination.
                item->source = item->destination;
                // The merged file already is an own-format log, so for that export the job is
                // complete without a conversion.
                if (type == tavorin::LOG_FILE_TVLOG) {
                    item->state = ConvertDone;
                    convert = false;
                }
            }
            if (convert) {
                if (ConvertFile(item)) {
                    m_mainFrame->AddLog(LOGLEVEL_INFO, "Exporting '" + item->source.GetFullName() + "' to '" +
                                                           item->destination.GetFullName() + "'...");
                } else {
                    item->state = ConvertDone;
                }
            }
        }
        // A refused start counts as well: it changed the job, and the caller should refresh the
        // window for it.
        started = true;
        ++running;
    }
    // Ended jobs need a tick too, as that is where they leave the queue.
    if (!m_items.empty()) {
        ArmTimer();
    }
    return started;
}

void ConvertDialog::OnConvertTimer(wxTimerEvent& /*event*/)
{
    // The tick that was armed has now happened. StartConvertEvent() below sets the flag again if
    // jobs remain.
    m_tickArmed = false;
    bool changed = false;
    for (size_t index = 0; index < m_items.size();) {
        const std::shared_ptr<ConvertItem> item = m_items[index];
        // Done before the removal below, so that the row keeps the job's last progress and status
        // after it has left the queue.
        UpdateColumnprogress(item);
        if (item->state == ConvertDone) {
            // The next job moves into this index, which is why the index isn't advanced here.
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
            changed = true;
            continue;
        }
        // The walk normally ends at the first waiting job. After a stop it goes through the whole
        // queue, because jobs behind a waiting one may have been cancelled.
        if (item->state == ConvertQueued && !m_stopRequested) {
            break;
        }
        ++index;
    }
    // Comes after the removal, so that places and sources held by ended jobs are free for waiting
    // ones.
    const bool started = StartConvertEvent();
    if (changed || started || m_selectionChanged) {
        UpdateConvertGUIItems();
    }
    m_stopRequested = false;
    m_selectionChanged = false;
}

void ConvertDialog::EndRefusedStart(const std::shared_ptr<ConvertItem>& item, const wxString& logPrefix,
                                    const wxString& reason)
{
    // Ends the job on the spot and writes its row directly, with the reason in both the row and
    // the log.
    item->state = ConvertDone;
    SetStatus(*item, "Error: " + reason);
    m_mainFrame->AddLog(LOGLEVEL_ERROR, logPrefix + ": " + reason);
    UpdateConvertListItem(item);
}

bool ConvertDialog::ConvertFile(const std::shared_ptr<ConvertItem>& item)
{
    const wxString path = item->source.GetFullPath();
    GuiLibrary& library = GetGuiLibrary();
    // Refuses a source that the library is still converting. The state is left alone in this case;
    // StartConvertEvent() ends the job when it sees false.
    if (library.ConvertFileIsActive(path.ToStdWstring())) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "File conversion is still active!");
        SetStatus(*item, "Aborted. File conversion is still active!");
        return false;
    }
    // Set before the start and not after it, so that a state set meanwhile, such as ConvertDone
    // from a refusal, isn't overwritten.
    item->state = ConvertRunning;
    return StartJob(item, "Exporting '" + item->source.GetFullName() + "'", "the export could not be started.",
                    [&](std::wstring& outName) {
                        return library.ConvertFileStart(path.ToStdWstring(), item->convertSettings, outName);
                    });
}

bool ConvertDialog::MergeFile(const std::shared_ptr<ConvertItem>& item)
{
    // The library knows a merge by its output path, not by one of its inputs.
    const std::wstring name = item->mergeSettings.writerSettings.fileSettings.logfile;
    GuiLibrary& library = GetGuiLibrary();
    if (library.MergeFilesIsActive(name)) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "File merging is still active!");
        SetStatus(*item, "Aborted. File merge is still active!");
        return false;
    }
    // As in ConvertFile(), the state is set before the start, so that a refusal's ConvertDone
    // stands.
    item->state = ConvertMerging;
    std::vector<std::wstring> files;
    for (const wxString& file : item->mergeSettings.files) {
        files.push_back(wxFileName(file).GetFullPath().ToStdWstring());
    }
    return StartJob(item, "Merging files to '" + item->source.GetFullName() + "'", "the merge could not be started.",
                    [&](std::wstring& outName) {
                        return library.MergeFilesStart(item->mergeSettings.writerSettings, files, outName);
                    });
}

bool ConvertDialog::StartJob(const std::shared_ptr<ConvertItem>& item, const wxString& logPrefix,
                             const wxString& refusal, const std::function<bool(std::wstring&)>& start)
{
    // The part common to merges and exports: runs the given start call, which fills outName, and
    // turns both a false result and a standard exception into an ended job with a logged reason.
    std::wstring outName;
    // A refused or failing start ends the job: no final report would come.
    try {
        if (!start(outName)) {
            EndRefusedStart(item, logPrefix, refusal);
            return false;
        }
    } catch (const std::exception& error) {
        EndRefusedStart(item, logPrefix, wxString::FromUTF8(error.what()));
        return false;
    }
    // From here on the job goes by the name the library chose, for example a numbered one when the
    // planned file exists. The end checks and the log lines rely on it.
    item->destination = wxFileName(outName);
    UpdateConvertListItem(item);
    FitListColumns();
    return true;
}

// ---- Reports and stopping ----

void ConvertDialog::OnProgressUpdate(const wxString& source, unsigned /*node*/, tavorin::ProgressUpdateType type,
                                     int percent, const wxString& text)
{
    std::shared_ptr<ConvertItem> item;
    for (const std::shared_ptr<ConvertItem>& candidate : m_items) {
        // Reports carry no job id, so the job is found by its source path, compared as exact text.
        // For a running merge that is the planned merge output.
        if (candidate->source.GetFullPath() == source) {
            item = candidate;
            break;
        }
    }
    // A report may come in after its job has left the queue; it is then dropped.
    if (!item) {
        return;
    }
    item->percent = percent;
    // After its first error the job shows that error.
    if (item->failure.empty()) {
        SetStatus(*item, text);
    }
    if (text.StartsWith("Error")) {
        m_mainFrame->AddLog(LOGLEVEL_WARNING, "Exporting '" + item->source.GetFullName() + "': " +
                                                  ReasonFirst(text, item->destination).whole);
        // Only the first error is kept, and it later decides how the job's end is worded. A read
        // error is logged but not kept, so an export that merely skipped part of its source can
        // still end as finished.
        if (item->failure.empty() && !text.StartsWith("Error reading file")) {
            item->failure = text;
        }
    }
    // Other texts are interim reports. Only these two openings end a job or one of its steps.
    if (!text.StartsWith("Finished") && !text.StartsWith("Aborted")) {
        return;
    }
    // A job stopped by the user had its line when the stop was pressed.
    if (item->state != ConvertDone) {
        // The report type tells which step ended: an export ends the job, while a merge may lead
        // on to the conversion.
        if (type == tavorin::PROGRESS_CONVERT) {
            EndExport(item, text);
        } else if (type == tavorin::PROGRESS_MERGE) {
            EndMerge(item, text);
        }
    }
    UpdateConvertGUIItems();
}

namespace {

// Why a job that reported its end has no result: the file is missing or
// empty (every format writes at least its header); empty when it has one.
wxString MissingOutput(const wxFileName& output)
{
    if (!output.HasName() || !output.FileExists()) {
        return "Error: no file was written.";
    }
    // wxFileName::GetSize() returns wxInvalidSize, not 0, when the size can't be read, so such a
    // file isn't called empty.
    if (output.GetSize() == 0) {
        return "Error: the file written is empty.";
    }
    return wxString();
}

}  // namespace

// Returns true when the job has failed and is fully dealt with here: ended, worded and logged.
// False leaves the job untouched, for the caller to end it its own way.
bool ConvertDialog::EndWithoutOutput(const std::shared_ptr<ConvertItem>& item, const wxString& text,
                                     const wxString& job)
{
    wxString reason;
    if (text.StartsWith("Aborted")) {
        // The library gave up on its own: a stop by the user is never seen here.
        reason = item->failure.empty() ? wxString("Error: aborted.") : item->failure;
    } else {
        const wxString missing = MissingOutput(item->destination);
        if (missing.empty()) {
            return false;
        }
        // The first reported error explains more than the missing file that resulted from it, so
        // it takes precedence.
        reason = item->failure.empty() ? missing : item->failure;
    }
    item->state = ConvertDone;
    // A job that failed at 100 shows 99 and one that stopped at 40 keeps 40; -1, for no report
    // yet, also stays and shows as blank.
    item->percent = std::min(item->percent, kFailedPercentLimit);
    SetStatus(*item, reason);
    // Needs SetStatus() to have run just before, as that is what fills statusInFull.
    m_mainFrame->AddLog(LOGLEVEL_ERROR, job + " failed: " + item->statusInFull);
    return true;
}

void ConvertDialog::EndExport(const std::shared_ptr<ConvertItem>& item, const wxString& text)
{
    const wxString exporting = "Exporting '" + item->source.GetFullName() + "'";
    const bool failed = EndWithoutOutput(item, text, exporting);
    if (!failed) {
        item->state = ConvertDone;
        // A file was written, but an earlier error means it may be incomplete: the job then ends
        // with a warning instead of the library's own closing words.
        const wxString ending = item->failure.empty() ? text.Lower() : wxString("finished with errors.");
        m_mainFrame->AddLog(item->failure.empty() ? LOGLEVEL_INFO : LOGLEVEL_WARNING,
                            exporting + " to '" + item->destination.GetFullPath() + "' " + ending);
    }
    // The fill loss dialog hears of success and failure alike, for jobs that were started from it.
    if (item->fromFillLoss) {
        if (const std::shared_ptr<FillLossDialog>& fillLoss = m_mainFrame->GetFillLossDialog(true)) {
            fillLoss->AddExportMessage(item->source, failed ? "Exporting failed." : "Exporting finished.");
        }
    }
}

void ConvertDialog::EndMerge(const std::shared_ptr<ConvertItem>& item, const wxString& text)
{
    // Nothing to convert next when the merge left no file.
    if (EndWithoutOutput(item, text, "Merging files to '" + item->destination.GetFullName() + "'")) {
        return;
    }
    const wxString ending = item->failure.empty() ? text.Lower() : wxString("finished with errors.");
    m_mainFrame->AddLog(item->failure.empty() ? LOGLEVEL_INFO : LOGLEVEL_WARNING,
                        "Merging files to '" + item->destination.GetFullPath() + "' " + ending);
    // The job stays in the queue; the next StartConvertEvent() picks it up for its second step.
    item->state = ConvertMerged;
}

void ConvertDialog::OnButtonConvertStop(wxCommandEvent& /*event*/)
{
    GuiLibrary& library = GetGuiLibrary();
    for (const ConvertListItem& row : GetConvertListSelection()) {
        // Rows stay in the list after their jobs have left the queue, so a selected row may have
        // no job to stop.
        const std::shared_ptr<ConvertItem> item = FindQueued(row.id);
        if (!item) {
            continue;
        }
        const std::wstring path = item->source.GetFullPath().ToStdWstring();
        // The old state is kept because the job is marked as ended before the choice below, which
        // depends on what it was doing.
        const ConvertState state = item->state;
        if (state == ConvertDone) {
            continue;
        }
        // Ended before the library hears of it: its report of the stop is
        // not the job's end line again.
        item->state = ConvertDone;
        // Makes the next tick look past waiting jobs, so that this one is removed wherever it
        // stands.
        m_stopRequested = true;
        if (state == ConvertMerging) {
            SetStatus(*item, "Aborting...");
            m_mainFrame->AddLog(LOGLEVEL_WARNING, "Merging files to '" + item->destination.GetFullPath() + "' aborted.");
            library.MergeFilesStop(path);
        } else if (state == ConvertRunning) {
            SetStatus(*item, "Aborting...");
            m_mainFrame->AddLog(LOGLEVEL_WARNING, "Exporting '" + item->source.GetFullName() + "' to '" +
                                                      item->destination.GetFullPath() + "' aborted.");
            library.ConvertFileStop(path);
        } else {
            // Nothing is running in the library for a queued job or one between merge and
            // conversion, so there is no stop call to make.
            SetStatus(*item, "Canceled");
            m_mainFrame->AddLog(LOGLEVEL_INFO, "Exporting '" + item->source.GetFullName() + "' canceled.");
        }
    }
}

// The empty name makes CreateConvertItem() use the sources already chosen.
void ConvertDialog::OnButtonConvertStart(wxCommandEvent& /*event*/) { CreateConvertItem(wxString(), false); }

// ---- Rows ----

std::shared_ptr<ConvertItem> ConvertDialog::FindQueued(std::uint32_t id) const
{
    for (const std::shared_ptr<ConvertItem>& item : m_items) {
        if (item->id == id) {
            return item;
        }
    }
    return nullptr;
}

long ConvertDialog::FindRow(std::uint32_t id) const
{
    // The first column holds the id as text, which makes it the search key. The result is
    // wxNOT_FOUND when the job has no row yet.
    return m_list->FindItem(-1, wxString::Format("%u", id));
}

// Brings a job's row and record up to date, creating either if it is missing. The regular tick
// uses UpdateColumnprogress() instead, which never adds a row.
void ConvertDialog::UpdateConvertListItem(const std::shared_ptr<ConvertItem>& item)
{
    if (!HasJobColumns(m_list)) {
        Report("InsertConvertListItem");
        return;
    }
    const wxString progress = item->percent == -1 ? wxString() : wxString::Format("%d%%", item->percent);
    // The planned name is shown until the library has named the real file.
    wxString destination = item->plannedDestination.GetFullName();
    if (item->destination.HasName()) {
        destination = item->destination.GetFullName();
    }
    auto record = m_listItems.find(item->id);
    if (record == m_listItems.end()) {
        record = m_listItems.emplace(item->id, ConvertListItem{item->id, item->source, item->destination,
                                                               item->plannedDestination})
                     .first;
    }
    // The record may date from when the job was queued and had no destination, so the name is
    // filled in once it is known.
    if (item->destination.HasName()) {
        record->second.destination = item->destination;
    }
    record->second.statusInFull = item->statusInFull;
    long row = FindRow(item->id);
    if (row == wxNOT_FOUND) {
        row = m_list->InsertItem(m_list->GetItemCount(), wxString::Format("%u", item->id));
    }
    m_list->SetItem(row, 1, item->source.GetFullName());
    m_list->SetItem(row, 2, destination);
    m_list->SetItem(row, 3, progress);
    m_list->SetItem(row, kStatusColumn, item->status);
}

void ConvertDialog::UpdateColumnprogress(const std::shared_ptr<ConvertItem>& item)
{
    if (!HasJobColumns(m_list)) {
        Report("UpdateConvertColumn");
        return;
    }
    const long row = FindRow(item->id);
    if (row == wxNOT_FOUND) {
        return;
    }
    if (item->percent != -1) {
        const wxString progress = wxString::Format("%d%%", item->percent);
        // Cells are compared first and written only on a change, since this runs on every tick for
        // jobs that often have nothing new.
        if (m_list->GetItemText(row, 3) != progress) {
            m_list->SetItem(row, 3, progress);
        }
    }
    if (m_list->GetItemText(row, kStatusColumn) != item->status) {
        m_list->SetItem(row, kStatusColumn, item->status);
    }
    // The full status has no column of its own; it is kept in the record, where it stays available
    // after the job has gone.
    if (const auto record = m_listItems.find(item->id); record != m_listItems.end()) {
        record->second.statusInFull = item->statusInFull;
    }
}
