// The secret a peer from another host sends as its first line before its
// console takes commands. It lives in a file only the user can read, so
// whoever can read it may drive the program as that user.
#pragma once

#include <string>

namespace tavorin {

class ConsoleToken {
public:
    // Makes a new random token and writes it, with a line feed, to `path`
    // (mode 0600, through a new file moved into place). False with a log
    // line when it cannot; the earlier token then stays.
    static bool Create(const std::string& path);
    // Whether `line` is the current token; false while none was made.
    static bool Matches(const std::wstring& line);

    // Where the program keeps its token: "tavorin-console-token" in
    // XDG_RUNTIME_DIR when that is a folder only the user can enter, else
    // "console-token" in "/tmp/tavorin-<uid>", made with mode 0700. Empty,
    // with a log line, when neither is private.
    static std::string DefaultPlace(const char* runtimeDir, unsigned uid, const std::string& tmpRoot = "/tmp");
    // Makes the token at the default place once per run; later calls only
    // tell whether that worked.
    static bool EnsureCreated();
};

}  // namespace tavorin
