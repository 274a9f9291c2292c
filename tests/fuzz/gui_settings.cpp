// Fuzz target for the GUI's own text forms, which come back from the
// settings file: channel selectors and body segments. A selector never
// fails; one with a word for every field reads back to itself. A segment
// may only throw std::runtime_error, and what it writes reads back to
// itself.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "data/Strings.h"
#include "wx/files/BodySettings.h"
#include "wx/tracking/GraphSpec.h"

namespace {

bool everyFieldHasAWord(const GraphSpec& spec)
{
    const bool typeWord = (spec.valueType >= tavorin::VALUE_ACCELERATION && spec.valueType <= tavorin::VALUE_CUSTOM) ||
                          spec.valueType == tavorin::VALUE_PDR;
    return typeWord && spec.groupFunction <= tavorin::GROUP_EULER && spec.valueFunction <= tavorin::FUNCTION_FFT;
}

void readSelector(const std::wstring& text)
{
    const GraphSpec spec(text);
    const std::wstring& written = spec.ToString();
    if (spec.ToStringArray().size() != 5) {
        __builtin_trap();
    }
    if (everyFieldHasAWord(spec) && GraphSpec(written).ToString() != written) {
        __builtin_trap();
    }
}

void readBody(const std::wstring& text)
{
    std::wstring written;
    try {
        written = BodySettings(text).ToString();
    } catch (const std::runtime_error&) {
        return;
    }
    if (BodySettings(written).ToString() != written) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = tavorin::utils::str2wstr(std::string(reinterpret_cast<const char*>(data), size));
    readSelector(text);
    readBody(text);
    return 0;
}
