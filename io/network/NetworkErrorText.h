// A network error as the log lines show it.
#pragma once

#include <string>

#include <boost/system/error_code.hpp>

#include "data/Strings.h"

namespace tavorin {

inline std::wstring NetworkErrorText(const boost::system::error_code& error)
{
    return utils::str2wstr(error.message());
}

} // namespace tavorin
