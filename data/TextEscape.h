// Outside text made safe for a log line.
#pragma once

#include <string>

namespace tavorin::utils {

// Control characters (C0, DEL, C1) and the backslash become \xHH and \\,
// so no escape sequence from a peer or a file reaches a terminal that
// shows the log.
std::wstring escapeControls(const std::wstring& value);

}  // namespace tavorin::utils
