// The check a custom body model passes before the preferences store its
// path: the file must open, fit the model loader's size limit and hold no
// faces with texture or normal indices, which the loader cannot draw.
// Lines it does not know only earn a warning. No window is involved: the
// caller shows the message.
#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

enum class CustomObjectOutcome {
    Accepted,
    // Accepted, with lines the loader skips.
    AcceptedWithUnknownLines,
    Unopenable,
    TooLarge,
    SlashedFaces,
};

struct CustomObjectVerdict {
    CustomObjectOutcome outcome = CustomObjectOutcome::Accepted;
    // The first refused face line, as its bytes (a carriage return kept).
    std::string offendingLine;

    bool Accepted() const
    {
        return outcome == CustomObjectOutcome::Accepted || outcome == CustomObjectOutcome::AcceptedWithUnknownLines;
    }
    // The message box's text; empty when there is nothing to say.
    wxString Message() const;
};

// The lines of a file's bytes, split at line feeds; never reads past size.
CustomObjectVerdict CheckCustomObjectBytes(const char* data, std::size_t size);
// Opens only a regular file (a FIFO or a device would block or never end),
// takes its size from the file system and reads it as bytes. The path is
// converted as the model loader converts it, so that a path the loader
// cannot open is refused here too.
CustomObjectVerdict CheckCustomObjectFile(const wxString& path);
