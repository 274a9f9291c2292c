// The library's namespace interface: the door through which the GUI and
// other programs drive the core library.
#pragma once

#include <string>

namespace tavorin {

// True when a link of that name exists.
bool ConnectionFind(const std::wstring& port);

}  // namespace tavorin
