// Output of the system's command-line tools, started with an argument vector
// (never through a shell, so no text of ours is ever read as shell syntax).
#pragma once

#include <string>
#include <vector>

namespace tavorin::utils {

// Everything the tool writes to its standard output; empty when it cannot be
// started (a missing tool counts as one that printed nothing). The tool is
// looked up on PATH; its error output is discarded.
std::string ReadToolOutput(const std::vector<std::string>& arguments);

// The lines of `text` that contain `needle`, letter case ignored (ASCII),
// each ending with a line feed, also a last line that had none.
std::string LinesContaining(const std::string& text, const std::string& needle);

}  // namespace tavorin::utils
