/*
 * Decides whether a custom body model can be accepted. CheckCustomObjectFile opens the path, lets
 * only a regular file within the size limit through, reads it whole and passes the bytes to
 * CheckCustomObjectBytes, which judges them line by line. The file check starts from Unopenable,
 * and each early return keeps that outcome or sets TooLarge, so content is judged only after a
 * complete read. CustomObjectVerdict::Message turns the outcome into the user's text.
 */
#include "wx/layouts/CustomObjectCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "data/Strings.h"
#include "wx/controls/ModelObj.h"

namespace {

bool CustomObjectLineStarts(std::string_view line, std::string_view prefix)
{
    return line.substr(0, prefix.size()) == prefix;
}

using CustomObjectStream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Up to one byte past the limit, so that a file that grew after its size
// was taken is still found too large; false on a read error.
bool ReadCustomObjectBytes(std::FILE* file, std::size_t expected, std::string& bytes)
{
    // The extra byte lets the first read run into the end of an unchanged file: for 100 expected
    // bytes the buffer holds 101, fread returns 100 and sets the end flag. It also keeps the
    // buffer non-empty for a file of size 0.
    bytes.resize(std::min(expected, kModelFileLimit) + 1);
    std::size_t filled = 0;
    while (!std::feof(file)) {
        // A full buffer without the end flag means the file is longer than its reported size. The
        // buffer doubles up to one byte past the limit, and filling that too is enough for the
        // caller to refuse the file.
        if (filled == bytes.size()) {
            if (bytes.size() > kModelFileLimit) {
                break;
            }
            bytes.resize(std::min(bytes.size() * 2, kModelFileLimit + 1));
        }
        filled += std::fread(&bytes[filled], 1, bytes.size() - filled, file);
        if (std::ferror(file)) {
            return false;
        }
    }
    bytes.resize(filled);
    return true;
}

}  // namespace

wxString CustomObjectVerdict::Message() const
{
    switch (outcome) {
    case CustomObjectOutcome::Accepted:
        return wxString();
    case CustomObjectOutcome::AcceptedWithUnknownLines:
        return "This custom object file contains unsupported elements and might not load correctly.\n"
               "Check the manual for more information on using custom object files.";
    case CustomObjectOutcome::Unopenable:
        return "Unable to open the custom object file.";
    case CustomObjectOutcome::TooLarge:
        return "The custom object file is too large (maximum is 10MB).";
    case CustomObjectOutcome::SlashedFaces:
        return wxString("This custom object file contains faces in an unsupported format.\n"
                        "Check the manual for more information on using custom object files.\n\n"
                        "First offending line:\n") +
               wxString(tavorin::utils::str2wstr(offendingLine));
    }
    return wxString();
}

CustomObjectVerdict CheckCustomObjectBytes(const char* data, std::size_t size)
{
    CustomObjectVerdict verdict;
    const char* const end = data + size;
    const char* line = data;
    while (line < end) {
        const void* feed = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
        // A last line without a line feed runs to the end of the data.
        const char* lineEnd = feed != nullptr ? static_cast<const char*>(feed) : end;
        const std::string_view text(line, static_cast<std::size_t>(lineEnd - line));
        // Advances before the checks, so the continue below cannot stay on the same line.
        line = feed != nullptr ? lineEnd + 1 : end;
        if (text.empty()) {
            continue;
        }
        // "f" alone is enough to pass as a face keyword: "fx" earns no warning.
        if (!CustomObjectLineStarts(text, "v ") && text.front() != '#' && text.front() != 'f') {
            verdict.outcome = CustomObjectOutcome::AcceptedWithUnknownLines;
        }
        // "f 1 2 3" passes, while "f 1/1 2/2 3/3" ends the scan at once, so the line kept is the
        // first refused one.
        if (CustomObjectLineStarts(text, "f ") && text.find('/') != std::string_view::npos) {
            verdict.outcome = CustomObjectOutcome::SlashedFaces;
            verdict.offendingLine.assign(text.data(), text.size());
            return verdict;
        }
    }
    return verdict;
}

CustomObjectVerdict CheckCustomObjectFile(const wxString& path)
{
    CustomObjectVerdict verdict;
    verdict.outcome = CustomObjectOutcome::Unopenable;
    const std::string name = ModelPathToMultibyte(path);
    if (name.empty()) {
        return verdict;
    }
    // Not blocking in the open itself: the kind of file is known only after it.
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return verdict;
    }
    // From here the stream owns the descriptor and closes it on every return. Only when fdopen
    // fails does it have to be closed by hand, since a null pointer never runs the deleter.
    const CustomObjectStream file(::fdopen(descriptor, "rb"), &std::fclose);
    if (!file) {
        ::close(descriptor);
        return verdict;
    }
    struct stat status {};
    // Asks the open descriptor and not the path, so the file examined is the one that is read,
    // even if the path is replaced meanwhile.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return verdict;
    }
    if (static_cast<std::uint64_t>(status.st_size) > kModelFileLimit) {
        verdict.outcome = CustomObjectOutcome::TooLarge;
        return verdict;
    }
    std::string bytes;
    if (!ReadCustomObjectBytes(file.get(), static_cast<std::size_t>(status.st_size), bytes)) {
        return verdict;
    }
    // Catches a file that grew past the limit after fstat took its size.
    if (bytes.size() > kModelFileLimit) {
        verdict.outcome = CustomObjectOutcome::TooLarge;
        return verdict;
    }
    return CheckCustomObjectBytes(bytes.data(), bytes.size());
}
