// Fuzz target for the settings-file loader: the input is the INI file, read
// from memory into a file configuration, then loaded as the current project
// and as every project it names, and stored back.
#include <cstddef>
#include <cstdint>

#include <wx/fileconf.h>
#include <wx/mstream.h>

#include "wx/settings/TavorinStudioConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    wxMemoryInputStream stream(data, size);
    wxFileConfig file(stream, wxConvUTF8);
    TavorinStudioConfig settings;
    settings.LoadFromConfig(&file, wxString(), true);
    settings.LoadFromConfig(&file, wxString(), false);
    for (const wxString& project : TavorinStudioConfig::LoadProjectPaths(&file)) {
        TavorinStudioConfig other;
        other.LoadFromConfig(&file, project, false);
    }
    settings.StoreToConfig(&file, wxString());
    return 0;
}
