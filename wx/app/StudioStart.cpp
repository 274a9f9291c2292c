/*
 * Checks and loads the GUI resources, settles which settings file is used, finds a place for the
 * service socket and formats crash and exception texts. The functions share no state and show no
 * dialogs: an empty string from the resource and layout steps means success. Paths are plain
 * concatenations, so a non-empty resourceDir must end with a separator. Layouts come out of the
 * archive only if the wxWidgets zip file system handler was registered beforehand.
 */
#include "wx/app/StudioStart.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include <sys/stat.h>

#include <wx/datetime.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include "dll/TavorinAPI.h"
#include "dll/Version.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace studio {

namespace {

const wxString kArchiveName = "tavorin.xrs";
const wxString kAppName = "TavorinStudio";
const wxString kVendorName = "Tavorin";

bool LoadLayout(const wxString& resourceDir, const wxString& file)
{
    const wxString archive = wxFileName(resourceDir + kArchiveName).GetAbsolutePath();
    // A load that fails inside the archive falls through to the loose file, so a missing member is
    // not yet an error.
    if (wxFileExists(archive) && wxXmlResource::Get()->Load(archive + "#zip:/" + file)) {
        return true;
    }
    const wxString loose = resourceDir + file;
    return wxFileExists(loose) && wxXmlResource::Get()->Load(loose);
}

// A directory of our own that nobody else can reach, not a link.
bool IsPrivateDirectory(const std::string& path, unsigned uid)
{
    struct stat status {};
    // lstat looks at a link itself, so a link to a directory fails S_ISDIR. The permission bits
    // must match exactly: 0750 is refused, and so is 0500.
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid &&
           (status.st_mode & 0777) == 0700;
}

}  // namespace

wxString CheckResources(const wxString& resourceDir)
{
    if (wxFileExists(resourceDir + kArchiveName) || wxDirExists(resourceDir + "images")) {
        return {};
    }
    return wxString::Format("%s is not found in the executable directory!", kArchiveName);
}

wxString LoadLayouts(const wxString& resourceDir, int userMode)
{
    // Any mode other than 2 gets the novice layout.
    std::vector<wxString> files{"TavorinStudio.xrc", userMode == 2 ? "ConfigExpert.xrc" : "ConfigNovice.xrc"};
    if (userMode == 2) {
        files.emplace_back("TavorinStudioExpert.xrc");
    }
    wxLogNull quiet;
    for (const wxString& file : files) {
        if (!LoadLayout(resourceDir, file)) {
            return wxString::Format("%s not found in %s!", file, kArchiveName);
        }
    }
    // Optional: the about dialog reports its missing controls itself.
    LoadLayout(resourceDir, "AboutDialog.xrc");
    return {};
}

wxString PortableSettingsFile(const wxString& resourceDir)
{
    wxFileName candidate(resourceDir + "config.ini");
    candidate.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    return candidate.GetFullPath();
}

std::shared_ptr<wxFileConfig> OpenSettingsFile(TavorinStudioConfig& settings, const wxString& resourceDir,
                                               bool reset)
{
    const long style = wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE;
    const wxString candidate = PortableSettingsFile(resourceDir);
    const bool exists = wxFileExists(candidate);
    std::shared_ptr<wxFileConfig> file;
    if (exists) {
        file = std::make_shared<wxFileConfig>(kAppName, kVendorName, candidate, wxString(), style);
        settings.LoadFromConfig(file.get(), wxString(), true);
    }
    const wxFileName candidateName(candidate);
    // The candidate stays in use only if its settings ask for it and it can be saved; wxFileConfig
    // writes through a temporary file beside the target, so the directory must be writable too.
    const bool keepPortable = settings.portable && exists && candidateName.IsFileWritable() &&
                              wxFileName::IsDirWritable(candidateName.GetPath());
    if (!keepPortable) {
        file = std::make_shared<wxFileConfig>(kAppName, kVendorName, wxString(), wxString(), style);
    }
    settings.LoadFromConfig(file.get(), wxString(), false);
    if (reset) {
        file->DeleteAll();
        // Loaded again because the settings still hold the values just deleted, which the store
        // below would write back.
        settings.LoadFromConfig(file.get(), wxString(), false);
    }
    settings.StoreToConfig(file.get(), wxString());
    file->Flush();
    return file;
}

ServicePlace FindServicePlace(const char* runtimeDir, unsigned uid, const std::string& tmpRoot)
{
    if (runtimeDir != nullptr && *runtimeDir != '\0' && IsPrivateDirectory(runtimeDir, uid)) {
        return {std::string(runtimeDir) + "/tavorin_socket", {}};
    }
    const std::string directory = tmpRoot + "/tavorin-" + std::to_string(uid);
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        return {{}, "cannot create " + directory + ": " + std::strerror(errno)};
    }
    // EEXIST above only says that the name is taken, perhaps by a file, a link or another user's
    // directory, so the result is checked in both cases. For uid 1000 the default path becomes
    // /tmp/tavorin-1000/tavorin_socket.
    if (!IsPrivateDirectory(directory, uid)) {
        return {{}, directory + " is not a private directory of this user (mode 0700), no single-instance service"};
    }
    return {directory + "/tavorin_socket", {}};
}

wxString CrashInfoText(const wxDateTime& when)
{
    return when.Format("%Y-%m-%d %H:%M:%S") + "\n" +
           wxString::Format("%s v%s", wxString(tavorin::version::GetDescription()),
                            wxString(tavorin::GetLibraryVersionFull())) +
           "\n";
}

wxString CurrentExceptionText()
{
    try {
        // Rethrows the current exception so that the handlers can sort it by type; with none being
        // handled, this ends the program through std::terminate.
        throw;
    } catch (const std::exception& error) {
        return wxString(error.what(), wxConvLibc);
    } catch (...) {
        return "Unknown error.";
    }
}

}  // namespace studio
