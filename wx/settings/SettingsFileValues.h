// How single values move between the GUI settings object and the settings
// file: the encodings every section shares. Paths are relative to the
// configuration's current path.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include <wx/arrstr.h>
#include <wx/confbase.h>
#include <wx/string.h>

#include "data/Strings.h"
#include "dll/DebugLog.h"

namespace settingsfile {

// Unsigned and signed numbers alike: read as a signed 64-bit number and cut
// to the member's width, so "-1" and "4294967295" give the same unsigned
// value. The current value is the default.
template <class T>
void ReadNumber(const wxConfigBase& config, const wxString& key, T& value)
{
    wxLongLong_t number = static_cast<wxLongLong_t>(value);
    if (config.Read(key, &number)) {
        value = static_cast<T>(number);
    }
}

inline void ReadFlag(const wxConfigBase& config, const wxString& key, bool& value)
{
    config.Read(key, &value, value);
}

inline void ReadDouble(const wxConfigBase& config, const wxString& key, double& value)
{
    config.Read(key, &value, value);
}

inline void ReadText(const wxConfigBase& config, const wxString& key, wxString& value)
{
    value = config.Read(key, value);
}

template <class T>
void WriteNumber(wxConfigBase& config, const wxString& key, T value)
{
    config.Write(key, static_cast<wxLongLong_t>(value));
}

// Read back bit for bit by ReadDouble; older texts in the locale's form still read.
void WriteDouble(wxConfigBase& config, const wxString& key, double value);

// A free text in Base64; a stored text that does not decode keeps the
// current value.
void ReadBase64(const wxConfigBase& config, const wxString& key, wxString& value);
// The stored list, or the empty list when the key is absent or the text
// does not decode.
wxArrayString ReadBase64List(const wxConfigBase& config, const wxString& key);

// A record rebuilt from its stored text form (its current text as the
// default). A text the record refuses leaves it as it was, with the line
// "Problem using <name>: <error>" at level 1. False when it was refused.
template <class Record>
bool ReadRecord(const wxConfigBase& config, const wxString& key, Record& record, const wchar_t* name)
{
    const wxString text = config.Read(key, wxString(record.ToString()));
    try {
        record = Record(text.ToStdWstring());
        return true;
    } catch (const std::exception& error) {
        TAVORIN_LOG(1, L"Problem using " << name << L": " << tavorin::utils::str2wstr(error.what()));
        return false;
    }
}

// Names of the subgroups or entries of a group given relative to the
// current path, in the file's order; the current path is kept.
wxArrayString SubgroupNames(wxConfigBase& config, const wxString& group);
wxArrayString EntryNames(wxConfigBase& config, const wxString& group);
// Whether the group holds entries of its own (subgroups aside).
bool HoldsEntries(wxConfigBase& config, const wxString& group);

// The leading decimal digits of a name; false when there are none or the
// number does not fit.
bool LeadingNumber(const wxString& name, std::uint64_t& number);
// The whole name as a decimal number that fits in 32 bits.
bool WholeNumber(const wxString& name, std::uint32_t& number);

}  // namespace settingsfile
