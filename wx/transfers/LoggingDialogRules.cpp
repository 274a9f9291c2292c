/*
 * Turns typed text, option flags and second counts into values the caller can show, and keeps no
 * state between calls. CheckFileName resolves the folder through FolderToCheck and asks the
 * predicate it was given about write access; IsFolderWritable has the signature for that. Its
 * flags, together with the caller's timer and interval results, become the text of
 * ValidationMessage. DecidePageStates and StartButtonOf derive control states from flags alone,
 * and the time functions convert in both directions. The functions need no particular order of
 * calls.
 */
#include "wx/transfers/LoggingDialogRules.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <limits>

#include <wx/filename.h>

#include "dll/LogSettings.h"

namespace logging_rules {
namespace {

// By selection; entry 0 has none.
const std::array<const char*, 4> kSuffixes{{"", ".gz", ".bz2", ".Z"}};

}  // namespace

CompressedName ParseCompression(const wxString& name, int selection, bool strip)
{
    const wxString extension = name.AfterLast('.').Lower();
    int found = 0;
    if (extension == "gz") {
        found = 1;
    } else if (extension == "bz2") {
        found = 2;
    } else if (extension == "z") {
        found = 3;
    }
    // An extension in the name wins over the selection. "a.csv" with selection 1 becomes
    // "a.csv.gz", while "a.csv.BZ2" with strip gives "a.csv" and selection 2. A selection outside
    // the table leaves the name alone and is returned unchanged.
    if (found == 0) {
        const bool known = selection > 0 && static_cast<size_t>(selection) < kSuffixes.size();
        return {known ? name + kSuffixes[static_cast<size_t>(selection)] : name, selection};
    }
    return {strip ? name.BeforeLast('.') : name, found};
}

wxString FolderToCheck(const wxString& fileName, const wxString& workingDir)
{
    const wxString folder = wxFileName(fileName).GetPath();
    return folder.empty() ? workingDir : folder;
}

NameCheck CheckFileName(const wxString& text, const wxString& workingDir,
                        const std::function<bool(const wxString&)>& writable)
{
    const wxFileName file(text);
    const wxString fullName = file.GetFullName();
    NameCheck check;
    // A name ending in a stop, such as "log.", also counts as empty because its extension is
    // missing.
    check.empty = fullName.empty() || file.GetName().empty() ||
                  (fullName.Contains(".") && fullName.AfterLast('.').empty());
    check.invalidCharacters = fullName.find_first_of(wxFileName::GetForbiddenChars()) != wxString::npos;
    const wxString folder = FolderToCheck(text, workingDir);
    // A bare name has no folder that could be missing, so only a typed path is tested.
    check.folderMissing = !file.GetPath().empty() && !wxFileName::DirExists(folder);
    // The predicate is not called for a missing folder, so at most one of the two folder flags is
    // set.
    check.noAccess = !check.folderMissing && !writable(folder);
    return check;
}

bool IsFolderWritable(const wxString& folder) { return access(folder.fn_str(), W_OK) == 0; }

bool ParseInterval(const wxString& text, std::int64_t& value)
{
    // ToLongLong alone would accept a sign or leading blanks; this admits digits only.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](wxUniChar c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    wxLongLong_t parsed = 0;
    // Too many digits for 64 bits make the conversion fail, and "0" falls to the lower bound. In
    // each failing case value keeps its old content.
    if (!text.ToLongLong(&parsed, 10) || parsed < 1) {
        return false;
    }
    value = static_cast<std::int64_t>(parsed);
    return true;
}

// An empty result means there is nothing to complain about.
wxString ValidationMessage(const NameCheck& name, bool timerTooShort, bool intervalInvalid)
{
    wxString message;
    if (name.empty) {
        message += "Empty filename!\n";
    }
    if (name.invalidCharacters) {
        message += "Invalid character(s) in filename!\n";
    }
    if (name.folderMissing) {
        message += "Directory does not exist!\n";
    } else if (name.noAccess) {
        message += "Tavorin Studio has no write access to this directory!\n";
    }
    if (timerTooShort) {
        message += "A minimum timer duration of 1 second is required!\n";
    }
    if (intervalInvalid) {
        message += "Invalid value!\n";
    }
    return message;
}

wxString FileWildcard(const std::vector<tavorin::LogFileType>& supported, bool offerBVH)
{
    struct Entry {
        tavorin::LogFileType type;
        const char* text;
    };
    // Each text ends in "|" so that the closing "All Files" pair can follow directly. The order
    // shown is this table's, not that of the supported list.
    static const Entry kEntries[] = {
        {tavorin::LOG_FILE_BVH, "BVH (Biovision Hierarchy) File (*.bvh)|*.bvh;*.BVH|"},
        {tavorin::LOG_FILE_CSV, "CSV (Comma-Separated Values) File (*.csv)|*.csv;*.CSV|"},
        {tavorin::LOG_FILE_TVLOG, "Tavorin Log File (*.tvlog)|*.tvlog;*.TVLOG|"},
        {tavorin::LOG_FILE_MAT, "MAT (Matlab) File (*.mat)|*.mat;*.MAT|"},
    };
    wxString wildcard;
    for (const Entry& entry : kEntries) {
        if (entry.type == tavorin::LOG_FILE_BVH && !offerBVH) {
            continue;
        }
        if (std::find(supported.begin(), supported.end(), entry.type) != supported.end()) {
            wildcard += entry.text;
        }
    }
    return wildcard + "All Files (*.*)|*.*";
}

wxString ExistBehaviourHelp(bool expert)
{
    wxString help = "Select how to proceed when the filename is in use:\n - overwrite the file";
    if (expert) {
        help += "\n - continue at the end of the file";
    }
    return help + "\n - add a number (_x) at the end of the filename"
                  "\n - put the current local date and time in front of the filename"
                  "\n - put the current UTC date and time in front of the filename";
}

PageStates DecidePageStates(const PageInput& in)
{
    PageStates states;
    states.settingsEnabled = !in.logging;
    states.timerPanelEnabled = !in.logging && in.useTimer;
    states.descriptionEditable = !in.logging;
    // Filling losses needs the flash recording, so the box is shown checked and locked. With
    // ownFormat, fillLoss and useInterval set and no logging, startFlash is {false, true} and
    // interval is {false, false}.
    const bool flashForced = in.ownFormat && in.fillLoss;
    states.startFlash = {!in.logging && !flashForced, in.startFlash || flashForced};
    // Splitting into several files excludes filling and export.
    const bool splitPossible = in.ownFormat && !in.fillLoss && !in.convert;
    states.interval = {splitPossible && !in.logging, in.useInterval && splitPossible};
    states.intervalPanelEnabled = in.useInterval && states.interval.enabled;
    // These take effect at the stop, so they stay usable while logging.
    states.fillLoss = {in.ownFormat, in.ownFormat && in.fillLoss};
    states.convert = {in.ownFormat, in.ownFormat && in.convert};
    return states;
}

StartButton StartButtonOf(bool selected, bool open, bool forceDisabled, bool logging)
{
    StartButton button;
    button.enabled = selected && open && !forceDisabled;
    // A button that cannot be pressed reads "Start" even while logging.
    const bool stop = logging && button.enabled;
    button.label = stop ? "Stop" : "Start";
    button.help = wxString::Format("%s logging to file.", stop ? "Stop" : "Save and start");
    return button;
}

TimeParts SplitSeconds(std::int64_t seconds)
{
    // The clamp makes the casts to int fit and turns negative input into zero. 3725 splits into 1,
    // 2 and 5; hours are not limited to 23.
    const std::int64_t clamped = std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<int>::max());
    return {static_cast<int>(clamped / 3600), static_cast<int>(clamped / 60 % 60), static_cast<int>(clamped % 60)};
}

std::int64_t JoinSeconds(const TimeParts& parts)
{
    // Widening comes before the multiplication, since 596524 hours times 3600 would already exceed
    // a 32-bit int.
    return static_cast<std::int64_t>(parts.hours) * 3600 + static_cast<std::int64_t>(parts.minutes) * 60 +
           parts.seconds;
}

wxString CountdownText(std::int64_t seconds)
{
    const long long total = seconds < 0 ? 0 : seconds;
    // Hours may grow beyond two digits: 3725 gives "01:02:05" and 360000 gives "100:00:00".
    return wxString::Format("%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
}

}  // namespace logging_rules
