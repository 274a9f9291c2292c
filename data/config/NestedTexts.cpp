/*
 * Formats the log line for a nested list element that could not be built, and the help wording for
 * list keys.
 */
#include "data/config/NestedTexts.h"

namespace tavorin::nested {

void LogFailure(const debug::Source& source, const char* message, const std::wstring& text)
{
    TAVORIN_LOG_FROM(0, source, L"exception=" << utils::str2wstr(message) << L", for arguments=\"" << text << L'"');
}

std::string ListHelp(const std::string& what) { return what + " (see below), surround its options with \"quotes\""; }

}  // namespace tavorin::nested
