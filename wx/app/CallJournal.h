// An optional journal of the calls the main window makes into the objects
// of other parts of the program (dialogs, watcher, TEDS handler): class,
// operation and arguments, or "absent" when the getter gave no object. It
// sits on the caller's side, so it says the same whatever the callee is.
// Off until a test switches it on; GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <wx/string.h>

class CallJournal {
public:
    static CallJournal& Get();

    void Enable(bool on);
    bool IsEnabled() const { return m_enabled; }
    // "Class::Operation(arguments)", or with " absent" appended.
    void Note(const char* className, const char* operation, const wxString& arguments, bool absent = false);
    std::vector<wxString> Entries() const;
    void Clear();

private:
    bool m_enabled = false;
    std::vector<wxString> m_entries;
};

namespace journal {

inline wxString Argument(const wxString& text) { return text; }
inline wxString Argument(const char* text) { return text; }
inline wxString Argument(const std::wstring& text) { return text; }
inline wxString Argument(bool value) { return value ? "true" : "false"; }
// A record or message by its text form.
template <typename Record>
wxString Argument(const std::shared_ptr<Record>& record)
{
    return record ? wxString(record->ToString()) : wxString("null");
}
template <typename Number, typename = std::enable_if_t<std::is_arithmetic_v<Number> || std::is_enum_v<Number>>>
wxString Argument(Number value)
{
    if constexpr (std::is_floating_point_v<Number>) {
        return wxString::FromCDouble(static_cast<double>(value));
    } else {
        return wxString::Format("%lld", static_cast<long long>(value));
    }
}

// The arguments joined with ", ".
template <typename... Values>
wxString Arguments(const Values&... arguments)
{
    wxString joined;
    bool first = true;
    ((joined += (first ? wxString() : wxString(", ")) + Argument(arguments), first = false), ...);
    return joined;
}

}  // namespace journal

// Notes a call on an object that exists.
template <typename... Values>
void JournalCall(const char* className, const char* operation, const Values&... arguments)
{
    CallJournal& journal = CallJournal::Get();
    if (journal.IsEnabled()) {
        journal.Note(className, operation, journal::Arguments(arguments...));
    }
}

// Notes a call that could not be made because the getter gave no object.
template <typename... Values>
void JournalAbsent(const char* className, const char* operation, const Values&... arguments)
{
    CallJournal& journal = CallJournal::Get();
    if (journal.IsEnabled()) {
        journal.Note(className, operation, journal::Arguments(arguments...), true);
    }
}
