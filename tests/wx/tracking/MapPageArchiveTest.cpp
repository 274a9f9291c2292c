// The map page in the built archive: its files as the build packs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

#include <wx/filesys.h>

#include "wx/tracking/MapDialogFixture.h"

namespace studio::test {
namespace {

// The test looks for this text inside the page's meta element character for character, so the
// order of the directives and each space count.
const char* const kPolicy =
    "default-src 'none'; script-src 'self' 'unsafe-eval'; style-src 'self' 'unsafe-inline'; img-src 'self' wxfs: "
    "https: http: data:; connect-src 'none'; base-uri 'none'; form-action 'none'";

// Reads one packed entry through wx's "#zip:" syntax, which needs a registered zip file system
// handler. An entry that can't be opened gives an empty string, so callers test for emptiness to
// notice a missing one.
std::string ArchiveEntry(const std::filesystem::path& archive, const std::string& entry)
{
    wxFileSystem files;
    std::unique_ptr<wxFSFile> file(files.OpenFile(wxString(archive.string()) + "#zip:" + entry));
    if (!file) {
        return {};
    }
    wxInputStream* stream = file->GetStream();
    std::string bytes;
    char buffer[4096];
    // Only LastRead() bytes of the buffer are new after a read, so a short last block is not
    // padded with old data. The stop on a read of zero bytes ends the loop when a stream delivers
    // nothing but does not report its end.
    while (!stream->Eof()) {
        stream->Read(buffer, sizeof(buffer));
        bytes.append(buffer, stream->LastRead());
        if (stream->LastRead() == 0) {
            break;
        }
    }
    return bytes;
}

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class MapPageArchive : public MapWindow {};

TEST_F(MapPageArchive, ThePageCarriesItsPolicyAndTheMapLibraryUnchanged)
{
    const std::filesystem::path archive = working->Path() / "resource" / "tavorin.xrs";
    const std::string page = ArchiveEntry(archive, "leaflet/mapview.html");
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(kPolicy) + "\">"),
              std::string::npos);
    // Every script element names its file: no inline script.
    const std::regex scriptElement("<script([^>]*)>");
    // Group 1 holds the attributes of one script element.
    for (auto found = std::sregex_iterator(page.begin(), page.end(), scriptElement); found != std::sregex_iterator();
         ++found) {
        EXPECT_NE((*found)[1].str().find("src="), std::string::npos) << found->str();
    }
    // Meant for inline handlers such as onclick=, but it matches a space before any "on", so the
    // page's plain text must avoid that too.
    EXPECT_EQ(page.find(" on"), std::string::npos);
    const std::string library = ArchiveEntry(archive, "leaflet/leaflet.js");
    // Needed before the comparison: an entry and a file that both fail to open would compare equal
    // as empty strings.
    ASSERT_FALSE(library.empty());
    EXPECT_EQ(library, FileBytes("/usr/share/javascript/leaflet/leaflet.js"));
    EXPECT_EQ(ArchiveEntry(archive, "leaflet/leaflet.css"), FileBytes("/usr/share/javascript/leaflet/leaflet.css"));
    EXPECT_EQ(ArchiveEntry(archive, "leaflet/LICENSE-leaflet.txt"), FileBytes("/usr/share/doc/libjs-leaflet/copyright"));
    EXPECT_FALSE(ArchiveEntry(archive, "leaflet/images/marker-icon.png").empty());
    EXPECT_FALSE(ArchiveEntry(archive, "leaflet/mapview.js").empty());
}

}  // namespace
}  // namespace studio::test
