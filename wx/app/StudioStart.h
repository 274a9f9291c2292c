// The parts of the program's start that need no application object: the
// resources, the settings file, the single-instance service's place, the
// crash report's text and the text of an exception.
#pragma once

#include <memory>
#include <string>

#include <wx/string.h>

class TavorinStudioConfig;
class wxDateTime;
class wxFileConfig;

namespace studio {

// Empty when the archive or the directory "images" is in the resource
// directory; otherwise the message for the user.
wxString CheckResources(const wxString& resourceDir);
// Loads the layouts of the user mode, each from the archive, else as a loose
// file; empty on success, else the message naming the first missing file.
wxString LoadLayouts(const wxString& resourceDir, int userMode);

// The portable candidate: "config.ini" of the resource directory, absolute.
wxString PortableSettingsFile(const wxString& resourceDir);
// Opens the settings file (portable or per-user), loads the settings from
// it, empties it first with reset, and stores them all back.
std::shared_ptr<wxFileConfig> OpenSettingsFile(TavorinStudioConfig& settings, const wxString& resourceDir,
                                               bool reset);

// The hand-over service's socket: in XDG_RUNTIME_DIR when that is private
// to the user, else in "<tmpRoot>/tavorin-<uid>", made with mode 0700.
struct ServicePlace {
    std::string path;   // empty when no safe place exists
    std::string error;  // why not
};
ServicePlace FindServicePlace(const char* runtimeDir, unsigned uid, const std::string& tmpRoot = "/tmp");

// The two lines of the crash report's "info.txt".
wxString CrashInfoText(const wxDateTime& when);
// The message of the exception being handled; call it inside a catch block.
wxString CurrentExceptionText();

}  // namespace studio
