// The logging dialog's file page as plain values: the compression suffix,
// the checks of a file name and an interval, the lines they add, the file
// dialog's wildcard and the controls' states. No windows involved.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

namespace tavorin {
enum LogFileType : std::uint32_t;
}  // namespace tavorin

namespace logging_rules {

// The compression choice's entries: none, ".gz", ".bz2", ".Z".
struct CompressedName {
    wxString name;
    int selection = 0;
};
// A name without a compression extension gets the selection's suffix; one
// with it sets the selection, and with strip loses the suffix.
CompressedName ParseCompression(const wxString& name, int selection, bool strip);

// The folder whose write access decides for a file name: its own folder,
// else the working directory, where the library writes a bare name.
wxString FolderToCheck(const wxString& fileName, const wxString& workingDir);

struct NameCheck {
    bool empty = false;
    bool invalidCharacters = false;
    bool folderMissing = false;
    bool noAccess = false;
    bool Failed() const { return empty || invalidCharacters || folderMissing || noAccess; }
};
// `writable` answers for an existing folder.
NameCheck CheckFileName(const wxString& text, const wxString& workingDir,
                        const std::function<bool(const wxString&)>& writable);
// Whether the process may write into the folder.
bool IsFolderWritable(const wxString& folder);

// A decimal whole number of at least 1.
bool ParseInterval(const wxString& text, std::int64_t& value);

// The info bar's lines, each ended by "\n", in their fixed order.
wxString ValidationMessage(const NameCheck& name, bool timerTooShort, bool intervalInvalid);

// The "Save as..." dialog's wildcard of the listed types.
wxString FileWildcard(const std::vector<tavorin::LogFileType>& supported, bool offerBVH);

// The name-clash choice's help text; the append line only in expert mode.
wxString ExistBehaviourHelp(bool expert);

// What decides the file page's controls.
struct PageInput {
    bool logging = false;
    bool ownFormat = false;  // the typed name is an own binary log
    bool useTimer = false;   // the use-timer box
    bool startFlash = false;
    bool fillLoss = false;
    bool convert = false;
    bool useInterval = false;
};
struct ControlState {
    bool enabled = false;
    bool checked = false;
};
struct PageStates {
    bool settingsEnabled = false;  // name, browse, choices, use-timer box, save
    bool timerPanelEnabled = false;
    bool descriptionEditable = false;
    ControlState startFlash;
    ControlState interval;
    bool intervalPanelEnabled = false;
    ControlState fillLoss;
    ControlState convert;
};
PageStates DecidePageStates(const PageInput& input);

struct StartButton {
    bool enabled = false;
    wxString label;
    wxString help;
};
StartButton StartButtonOf(bool selected, bool open, bool forceDisabled, bool logging);

// Seconds as hours, minutes and seconds, and back.
struct TimeParts {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};
TimeParts SplitSeconds(std::int64_t seconds);
std::int64_t JoinSeconds(const TimeParts& parts);
// "hh:mm:ss", each at least two digits.
wxString CountdownText(std::int64_t seconds);

}  // namespace logging_rules
