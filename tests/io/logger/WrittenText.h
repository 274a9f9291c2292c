// Pointing a writer at one file and reading back the text it wrote.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "dll/LogSettings.h"

namespace tavorin::test {

// Logging on, to exactly this name.
inline LogWriterSettings WriterSettingsFor(const std::filesystem::path& path)
{
    LogWriterSettings settings;
    settings.fileSettings.enableLogging = true;
    settings.fileSettings.logfile = path.wstring();
    settings.fileSettings.existBehaviour = EXIST_OVERWRITE;
    return settings;
}

inline std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lines without their line feeds.
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace tavorin::test
