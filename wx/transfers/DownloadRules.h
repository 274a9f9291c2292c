// The download dialog's rules as plain values: size texts, the Name column's
// key, the destination of a flash file, the split of a progress report and
// the controls' states. No windows involved.
#pragma once

#include <cstdint>

#include <wx/string.h>

namespace download_rules {

// "1023 B", "1,5 KB", "1,5 MB": whole units and the first decimal, cut off.
wxString SizeText(std::uint64_t bytes);

// The signed number between the file name's first "G" and the next "."
// (the rest without a "."); -1 when that is no number or does not fit 32 bits.
std::int32_t NameKey(const wxString& fileName);

// The sign and digit characters of a flash file name, in order.
wxString NameDigits(const wxString& fileName);

struct DestinationInput {
    wxString pattern;    // the stored destination, placeholders unexpanded
    wxString flashName;  // as the node lists it
    int exist = 2;       // name-clash behaviour; 0 overwrites
    bool hasExtendedInfo = false;
    std::uint32_t createTime = 0;
    unsigned nodeId = 0;
    bool gateway = false;
};
// The local file a flash file is downloaded to. Placeholders are expanded in
// the name part only; node-supplied text never adds a folder to it.
wxString ExpandDestination(const DestinationInput& input);

// Replaces every occurrence of the placeholder in the name part only.
void ReplacePlaceHolder(const wxString& placeholder, wxString& destination, const wxString& value);

// "file:state:detail"; without a second ":" state and detail are the rest.
struct ProgressText {
    wxString file;
    wxString state;
    wxString detail;
};
ProgressText SplitProgress(const wxString& text);

struct ControlInput {
    bool connected = false;
    bool nodeSelected = false;  // not the broadcast ID
    bool choiceHasEntries = false;
    bool formatting = false;
    bool listTransferring = false;
    bool nodeHasActive = false;  // any download or upload of the node queued or running
    bool selection = false;      // some row selected
    bool anyActive = false;      // some selected file downloading
    bool anyIdle = false;        // some selected file not downloading
};
struct ControlStates {
    bool nodeChoice = false;
    bool refresh = false;
    bool format = false;
    bool start = false;
    bool stop = false;
    bool destination = false;  // text, label, browse, name clash, date box
    bool convert = false;
};
ControlStates DecideControls(const ControlInput& input);

}  // namespace download_rules
