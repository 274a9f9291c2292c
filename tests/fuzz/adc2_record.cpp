// Fuzz target for the ADC group record, read from bytes (first byte even)
// or from text (odd); the rest is the record.
//
// Checks beyond "no crash": a record written back and read again writes
// the same bytes, and a text form read back writes the same text.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/config/ADC2Config.h"

namespace {

using namespace tavorin;

void use(const ADC2Config& record)
{
    record.GetChannelMap();
    for (const auto& group : record.groups) {
        group.ToSimpleString(100);
    }
    for (const auto& input : record.inputs) {
        input.ToSimpleString();
    }
}

void checkText(const std::wstring& text)
{
    const std::wstring once = ADC2Config(text).ToString();
    if (ADC2Config(once).ToString() != once) {
        __builtin_trap();
    }
}

void readBytes(const std::uint8_t* data, std::size_t size)
{
    try {
        const ADC2Config record(data, static_cast<unsigned>(size));
        use(record);
        std::vector<unsigned char> written;
        record.GetBytes(written);
        const ADC2Config again(written.data(), static_cast<unsigned>(written.size()));
        std::vector<unsigned char> rewritten;
        again.GetBytes(rewritten);
        if (rewritten != written) {
            __builtin_trap();
        }
        checkText(record.ToString());
    } catch (const std::runtime_error&) {
        // Unsupported revisions, unknown or cut entries, short input.
    }
}

void readText(const std::uint8_t* data, std::size_t size)
{
    try {
        const ADC2Config record(utils::str2wstr(std::string(reinterpret_cast<const char*>(data), size)));
        use(record);
        std::vector<unsigned char> written;
        record.GetBytes(written);
        checkText(record.ToString());
    } catch (const std::exception&) {
        // Texts the parser rejects; records too long to write.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    if (data[0] % 2 == 0) {
        readBytes(data + 1, size - 1);
    } else {
        readText(data + 1, size - 1);
    }
    return 0;
}
