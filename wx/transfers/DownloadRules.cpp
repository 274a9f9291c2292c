/*
 * Turns the download dialog's inputs into texts, keys, paths and control states without keeping
 * any state between calls. The destination is built in stages: values are taken from the flash
 * file's name and data, placeholders are replaced in the name part, and the extension is settled
 * last. Each stage splits the path anew and joins it again, so the folder part passes through
 * unchanged. The remaining functions stand alone and work on their arguments only.
 */
#include "wx/transfers/DownloadRules.h"

#include <limits>

#include "data/Times.h"

namespace download_rules {

namespace {

// Node-supplied text must not reach the folder part of a local path.
wxString DownloadSafeValue(wxString value)
{
    // With the slash replaced, a value such as "a/b" becomes "a_b" and stays within the name part.
    value.Replace("/", "_");
    value.Replace(wxString(wxUniChar(0)), "_");
    return value;
}

// Accepts ASCII letters and digits only, so an extension taken from a node's file name can't bring
// a separator into the path.
bool IsDownloadExtension(const wxString& extension)
{
    if (extension.empty()) {
        return false;
    }
    for (const wxUniChar c : extension) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) {
            return false;
        }
    }
    return true;
}

// A destination as folder (with its trailing "/"), name and extension; the
// extension is what follows the name part's last "." after its first character.
struct DownloadPathParts {
    wxString folder;
    wxString name;
    wxString extension;
    bool hasExtension = false;

    explicit DownloadPathParts(const wxString& path)
    {
        const size_t slash = path.rfind('/');
        const wxString full = slash == wxString::npos ? path : path.substr(slash + 1);
        folder = slash == wxString::npos ? wxString() : path.substr(0, slash + 1);
        const size_t dot = full.rfind('.');
        // A leading dot belongs to the name: ".cfg" has no extension, whereas "a.b.cfg" splits
        // into "a.b" and "cfg".
        hasExtension = dot != wxString::npos && dot > 0;
        name = hasExtension ? full.substr(0, dot) : full;
        extension = hasExtension ? full.substr(dot + 1) : wxString();
    }
    wxString Join() const { return folder + name + (hasExtension ? "." + extension : wxString()); }
};

}  // namespace

wxString SizeText(std::uint64_t bytes)
{
    // The decimal is cut, not rounded: 1572864 bytes give "1,5 MB", and 1048575 bytes still read
    // "1023,9 KB".
    if (bytes >= 1048576) {
        return wxString::Format("%llu,%llu MB", static_cast<unsigned long long>(bytes >> 20),
                                static_cast<unsigned long long>((bytes % 1048576) * 10 / 1048576));
    }
    if (bytes >= 1024) {
        return wxString::Format("%llu,%llu KB", static_cast<unsigned long long>(bytes >> 10),
                                static_cast<unsigned long long>((bytes % 1024) * 10 / 1024));
    }
    return wxString::Format("%llu B", static_cast<unsigned long long>(bytes));
}

std::int32_t NameKey(const wxString& fileName)
{
    const size_t g = fileName.find('G');
    if (g == wxString::npos) {
        return -1;
    }
    // From "LOG12.txt" the text is "12"; a sign may come first, but at least one digit must follow
    // it.
    const wxString text = fileName.substr(g + 1).BeforeFirst('.');
    size_t digits = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        digits = 1;
    }
    if (digits == text.length()) {
        return -1;
    }
    std::int64_t value = 0;
    for (size_t i = digits; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + static_cast<int>(c.GetValue() - '0');
        // Lets 2147483648 through because it is valid after a minus sign; the range test below
        // rejects it without one. Stopping here also keeps a long run of digits from overflowing
        // the 64-bit value.
        if (value > std::numeric_limits<std::int32_t>::max() + std::int64_t{1}) {
            return -1;
        }
    }
    if (text[0] == '-') {
        value = -value;
    }
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return -1;
    }
    return static_cast<std::int32_t>(value);
}

wxString NameDigits(const wxString& fileName)
{
    wxString digits;
    for (const wxUniChar c : fileName) {
        if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
            digits += c;
        }
    }
    return digits;
}

void ReplacePlaceHolder(const wxString& placeholder, wxString& destination, const wxString& value)
{
    DownloadPathParts parts(destination);
    // The destination is rebuilt only when something was replaced; a placeholder in the folder or
    // extension stays as it is.
    if (parts.name.Replace(placeholder, value) > 0) {
        destination = parts.Join();
    }
}

wxString ExpandDestination(const DestinationInput& input)
{
    const wxString number = DownloadSafeValue(NameDigits(input.flashName));
    // Without extended information the date is empty, so its placeholders simply vanish from the
    // name.
    const wxString date = input.hasExtendedInfo
                              ? wxString(tavorin::utils::timeToString(static_cast<time_t>(input.createTime),
                                                                      L"%Y%m%dT%H%M%S", true))
                              : wxString();
    const wxString name =
        DownloadSafeValue(input.flashName.Contains(".") ? input.flashName.BeforeLast('.') : wxString());
    // Node 5 gives "5", or "5(gw)" when it is a gateway.
    const wxString id = wxString::Format("%u%s", input.nodeId, input.gateway ? "(gw)" : "");

    wxString destination = input.pattern;
    ReplacePlaceHolder("{no}", destination, number);
    ReplacePlaceHolder("{date}", destination, date);
    ReplacePlaceHolder("{name}", destination, name);
    ReplacePlaceHolder("{id}", destination, id);
    ReplacePlaceHolder("%d", destination, number);
    ReplacePlaceHolder("%c", destination, date);
    ReplacePlaceHolder("%s", destination, name);
    ReplacePlaceHolder("%i", destination, id);

    DownloadPathParts parts(destination);
    // These names would mean a folder instead of a file. The split takes the last dot away first,
    // so "..." arrives here as ".." with an empty extension and ends as "_.".
    if (parts.name == "." || parts.name == "..") {
        parts.name = "_";
    }
    // A flash name without a dot serves as its own extension here.
    const wxString flashExtension =
        (input.flashName.Contains(".") ? input.flashName.AfterLast('.') : input.flashName).Lower();
    if (input.exist != 0 && flashExtension != "log" && flashExtension != "cfg" && parts.hasExtension &&
        parts.extension.Lower() == "tvlog" && IsDownloadExtension(flashExtension)) {
        // A pattern ending in "run.tvlog" with the flash file "A.CSV" gives "run.csv"; the
        // extension stays when existing files are to be overwritten or the flash file is a log or
        // cfg file.
        parts.extension = flashExtension;
    }
    return parts.Join();
}

ProgressText SplitProgress(const wxString& text)
{
    ProgressText split;
    // For "a.log:Error:disk: full" the parts are "a.log", "Error" and "disk: full", as only the
    // first two colons separate. Without a colon the whole text is the file, and state and detail
    // are empty.
    split.file = text.BeforeFirst(':');
    const wxString rest = text.AfterFirst(':');
    if (rest.Contains(":")) {
        split.state = rest.BeforeFirst(':');
        split.detail = rest.AfterFirst(':');
    } else {
        split.state = rest;
        split.detail = rest;
    }
    return split;
}

ControlStates DecideControls(const ControlInput& input)
{
    // Only the node choice and the refresh do without this common condition; the choice stays
    // available even during formatting.
    const bool usable = input.connected && input.nodeSelected && !input.formatting;
    ControlStates states;
    states.nodeChoice = input.connected && input.nodeSelected && input.choiceHasEntries;
    states.refresh = input.connected && !input.formatting;
    states.format = usable && !input.nodeHasActive;
    // A mixed selection can have start and stop enabled together. Start also waits for a running
    // list transfer, while the destination can be edited meanwhile.
    states.start = usable && input.selection && input.anyIdle && !input.listTransferring;
    states.stop = usable && input.selection && input.anyActive;
    states.destination = usable && input.selection && input.anyIdle;
    states.convert = usable && input.selection && (input.anyIdle || input.anyActive);
    return states;
}

}  // namespace download_rules
