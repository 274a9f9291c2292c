// The parts a log file name is split into before numbers or stamps are
// added; shared by the name preview and the writer's exclusive creation.
#pragma once

#include <filesystem>
#include <string>

#include "dll/LogSettings.h"

namespace tavorin::logname {

struct NameParts {
    std::filesystem::path stem;
    // Type extension and compression suffix, as written.
    std::filesystem::path extension;
    bool perNode = false;
    // Auto-numbering starts here.
    unsigned startNumber = 1;
    // A stamp found at the start of the file name, without its "_".
    std::wstring carriedStamp;
};

NameParts Split(const LogWriterSettings& settings);

// The first auto-numbered candidate from number on that does not exist;
// number becomes the one used.
std::wstring FirstFreeNumbered(const NameParts& parts, const std::wstring& nodeSuffix, const std::wstring& postfix,
                               unsigned& number);

std::wstring Numbered(const NameParts& parts, const std::wstring& nodeSuffix, const std::wstring& postfix,
                      unsigned number);

}  // namespace tavorin::logname
