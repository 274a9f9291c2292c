/*
 * Holds the entries in one process-wide object made on first use; switching it off also drops
 * them, so they have to be read before Enable(false). Note itself doesn't test the switch.
 */
#include "wx/app/CallJournal.h"

CallJournal& CallJournal::Get()
{
    static CallJournal journal;
    return journal;
}

void CallJournal::Enable(bool on)
{
    m_enabled = on;
    if (!on) {
        m_entries.clear();
    }
}

void CallJournal::Note(const char* className, const char* operation, const wxString& arguments, bool absent)
{
    wxString entry = wxString(className) + "::" + operation + "(" + arguments + ")";
    if (absent) {
        entry += " absent";
    }
    m_entries.push_back(entry);
}

std::vector<wxString> CallJournal::Entries() const { return m_entries; }

void CallJournal::Clear() { m_entries.clear(); }
