// Fuzz target for the check a custom body model passes before its path is
// stored: any bytes as the model file. Every input gets an answer; reading
// the file and reading the same bytes in memory agree; a refused face line
// is one whole line of the input.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "wx/controls/ModelObj.h"
#include "wx/layouts/CustomObjectCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact copy, so that a read past the end is seen.
    const std::vector<char> bytes(data, data + size);
    const CustomObjectVerdict inMemory = CheckCustomObjectBytes(bytes.data(), bytes.size());

    static const std::string path = tavorin::fuzz::folder() + "/model.obj";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const CustomObjectVerdict fromFile = CheckCustomObjectFile(wxString::FromUTF8(path));
    if (size > kModelFileLimit) {
        if (fromFile.outcome != CustomObjectOutcome::TooLarge) {
            __builtin_trap();
        }
    } else if (fromFile.outcome != inMemory.outcome || fromFile.offendingLine != inMemory.offendingLine) {
        __builtin_trap();
    }

    const bool quiet = inMemory.outcome == CustomObjectOutcome::Accepted;
    if (quiet != inMemory.Message().empty()) {
        __builtin_trap();
    }
    if (inMemory.outcome == CustomObjectOutcome::SlashedFaces) {
        const std::string& line = inMemory.offendingLine;
        const std::string input(bytes.begin(), bytes.end());
        bool wholeLine = false;
        for (std::size_t at = input.find(line); at != std::string::npos && !wholeLine; at = input.find(line, at + 1)) {
            wholeLine = (at == 0 || input[at - 1] == '\n') &&
                        (at + line.size() == input.size() || input[at + line.size()] == '\n');
        }
        if (line.compare(0, 2, "f ") != 0 || line.find('/') == std::string::npos ||
            line.find('\n') != std::string::npos || !wholeLine) {
            __builtin_trap();
        }
    } else if (!inMemory.offendingLine.empty()) {
        __builtin_trap();
    }
    return 0;
}
