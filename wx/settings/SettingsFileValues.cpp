/*
 * Turns single setting values into configuration entries and back, and lists or parses the names
 * of groups and entries. The Base64 readers catch decoding errors and log them, so damaged text
 * never stops a load. The listing functions share one loop and a guard object that moves the
 * configuration's current path and puts it back, since wxConfigBase enumerates only the current
 * group.
 */
#include "wx/settings/SettingsFileValues.h"

#include <charconv>
#include <iterator>
#include <limits>

#include "wx/settings/TavorinStudioConfig.h"

namespace settingsfile {

void WriteDouble(wxConfigBase& config, const wxString& key, double value)
{
    // The shortest text that reads back to the same bits, with "." whatever the locale.
    char text[64];
    const std::to_chars_result written = std::to_chars(std::begin(text), std::end(text), value);
    // to_chars adds no terminating zero, so the length comes from the returned pointer: 0.1 gives
    // three characters.
    config.Write(key, wxString::FromAscii(text, static_cast<size_t>(written.ptr - text)));
}

void ReadBase64(const wxConfigBase& config, const wxString& key, wxString& value)
{
    if (!config.HasEntry(key)) {
        return;
    }
    const wxString stored = config.Read(key, TavorinStudioConfig::EncodeBase64(value));
    try {
        // Assigned only after decoding has returned, so a throw leaves the caller's value as it
        // was.
        value = TavorinStudioConfig::DecodeBase64(stored);
    } catch (const std::exception& error) {
        TAVORIN_LOG(1, L"Problem using " << key.ToStdWstring() << L": " << tavorin::utils::str2wstr(error.what()));
    }
}

wxArrayString ReadBase64List(const wxConfigBase& config, const wxString& key)
{
    const wxString stored = config.Read(key, wxString());
    try {
        return TavorinStudioConfig::DecodeBase64Array(stored);
    } catch (const std::exception& error) {
        TAVORIN_LOG(1, L"Problem using " << key.ToStdWstring() << L": " << tavorin::utils::str2wstr(error.what()));
        return wxArrayString();
    }
}

namespace {

// Enters the group for the enumeration and returns to the path it found.
class GroupVisit {
public:
    GroupVisit(wxConfigBase& config, const wxString& group)
        : config_(config),
          previous_(config.GetPath())
    {
        config_.SetPath(group);
    }
    // An empty saved path is taken as the root and restored as "/".
    ~GroupVisit() { config_.SetPath(previous_.empty() ? wxString(wxT("/")) : previous_); }
    GroupVisit(const GroupVisit&) = delete;
    GroupVisit& operator=(const GroupVisit&) = delete;

private:
    wxConfigBase& config_;
    wxString previous_;
};

}  // namespace

namespace {

using Enumerate = bool (wxConfigBase::*)(wxString&, long&) const;

// The names one pair of the configuration's enumeration functions lists.
wxArrayString namesIn(wxConfigBase& config, const wxString& group, Enumerate first, Enumerate next)
{
    wxArrayString names;
    // Checked before the visit because SetPath can create a group that is absent, and a mere query
    // must not change the configuration.
    if (!config.HasGroup(group)) {
        return names;
    }
    const GroupVisit visit(config, group);
    wxString name;
    long cookie = 0;
    for (bool more = (config.*first)(name, cookie); more; more = (config.*next)(name, cookie)) {
        names.Add(name);
    }
    return names;
}

}  // namespace

wxArrayString SubgroupNames(wxConfigBase& config, const wxString& group)
{
    return namesIn(config, group, &wxConfigBase::GetFirstGroup, &wxConfigBase::GetNextGroup);
}

wxArrayString EntryNames(wxConfigBase& config, const wxString& group)
{
    return namesIn(config, group, &wxConfigBase::GetFirstEntry, &wxConfigBase::GetNextEntry);
}

bool HoldsEntries(wxConfigBase& config, const wxString& group)
{
    if (!config.HasGroup(group)) {
        return false;
    }
    const GroupVisit visit(config, group);
    return config.GetNumberOfEntries(false) > 0;
}

bool LeadingNumber(const wxString& name, std::uint64_t& number)
{
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (const wxUniChar character : name) {
        if (character < wxT('0') || character > wxT('9')) {
            break;
        }
        const unsigned digit = static_cast<unsigned>(character.GetValue() - wxT('0'));
        // Tests before multiplying, so the sum cannot wrap. With value 1844674407370955161 a next
        // digit 5 passes and gives the 64-bit maximum, while 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
        ++digits;
    }
    if (digits == 0) {
        return false;
    }
    number = value;
    return true;
}

bool WholeNumber(const wxString& name, std::uint32_t& number)
{
    std::uint64_t value = 0;
    // An empty name passes this test, but LeadingNumber then refuses it for having no digits.
    // Leading zeros are accepted, so "007" and "7" both give 7.
    const bool allDigits = name.find_first_not_of(wxT("0123456789")) == wxString::npos;
    if (!allDigits || !LeadingNumber(name, value) || value > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    number = static_cast<std::uint32_t>(value);
    return true;
}

}  // namespace settingsfile
