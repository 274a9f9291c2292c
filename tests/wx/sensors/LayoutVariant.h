// A loaded layout swapped for an edited copy of itself, so that a test can
// take a control or a panel away from a dialog (missing and renamed names).
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/filesys.h>
#include <wx/xrc/xmlres.h>

namespace studio::test {

using LayoutEdit = std::function<void(std::string&)>;

// Unloads `layout`, writes its text with `edit` applied to `variant` and
// loads that instead; `layout` then names the copy.
inline void UseLayoutVariant(wxString& layout, const std::filesystem::path& variant, const LayoutEdit& edit)
{
    wxFileSystem files;
    std::unique_ptr<wxFSFile> file(files.OpenFile(layout));
    ASSERT_NE(file, nullptr);
    std::ostringstream text;
    char buffer[4096];
    wxInputStream* stream = file->GetStream();
    while (stream->Read(buffer, sizeof buffer).LastRead() > 0) {
        text.write(buffer, static_cast<std::streamsize>(stream->LastRead()));
    }
    std::string content = text.str();
    edit(content);
    std::filesystem::create_directories(variant.parent_path());
    std::ofstream(variant) << content;
    wxXmlResource::Get()->Unload(layout);
    layout = variant.string();
    ASSERT_TRUE(wxXmlResource::Get()->Load(layout));
}

// Renames the first object named `from`.
inline LayoutEdit Rename(const std::string& from, const std::string& to)
{
    return [from, to](std::string& content) {
        const std::string needle = "name=\"" + from + "\"";
        const std::size_t at = content.find(needle);
        ASSERT_NE(at, std::string::npos) << from;
        content.replace(at, needle.size(), "name=\"" + to + "\"");
    };
}

}  // namespace studio::test
