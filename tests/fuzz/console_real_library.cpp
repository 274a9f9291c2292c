// Fuzz target for the remote console with the real library behind it: a
// peer's bytes in chunks (the first byte picks their size), cut into lines
// and run. Lines with open or tcp-start are left out: they would open the
// devices and reach the hosts the input names (the stub target covers
// them). Every endpoint is removed and the debug level restored afterwards.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dll/DebugLog.h"
#include "dll/TavorinAPI.h"
#include "io/network/StreamReader.h"

namespace {

bool reachesOutside(const std::string& line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return false;
    }
    const std::string keyword = line.substr(start, line.find_first_of(" \t", start) - start);
    return keyword == "open" || keyword == "tcp-start";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (size < 1) {
        return 0;
    }
    const int level = debug::GetLevel();
    std::vector<std::uint8_t> kept;
    std::string line;
    for (std::size_t at = 1; at < size; ++at) {
        line.push_back(static_cast<char>(data[at]));
        if (data[at] == '\n' || data[at] == '\r' || at + 1 == size) {
            if (!reachesOutside(line)) {
                kept.insert(kept.end(), line.begin(), line.end());
            }
            line.clear();
        }
    }
    const auto console = std::make_shared<StreamReader>(nullptr, nullptr, L"");
    const std::size_t chunk = data[0] % 64 + 1;
    for (std::size_t offset = 0; offset < kept.size(); offset += chunk) {
        console->TakeBytes(
            std::vector<std::uint8_t>(kept.begin() + offset, kept.begin() + std::min(kept.size(), offset + chunk)));
    }
    console->TakeBytes({'\n'});
    debug::SetLevel(level);
    return 0;
}
