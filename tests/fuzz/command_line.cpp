// Fuzz target for the program's command line: the input is cut into words
// at line feeds and read as the words after the program's name; what the
// start decides from a reading that did not fail must not throw either.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "wx/app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::wstring> words;
    std::string word;
    for (std::size_t at = 0; at <= size; ++at) {
        if (at == size || data[at] == '\n') {
            words.push_back(tavorin::utils::str2wstr(word));
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[at]));
        }
    }
    const studio::CommandLine line = studio::ReadCommandLine(words, 0);
    if (!line.failed && !line.help) {
        studio::ChooseDiagnostics(line.options, studio::ValidUserMode(0), 0);
    }
    return 0;
}
