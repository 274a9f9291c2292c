// Fuzz target for the generic sensor records: the descriptor chain of each
// kind read from bytes or from text. The first byte picks the kind (0-4)
// and the form (bytes, or text from 5 on); the rest is the record.
//
// Checks beyond "no crash": a record written back and read again writes
// the same bytes, and a text form read back writes the same text (entries
// of one ID in a channel list taken in any order).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "CanonicalText.h"
#include "ChainBytes.h"
#include "data/Strings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/SamplerConfig.h"

namespace {

using namespace tavorin;

constexpr ConfigType kKinds[] = {CONFIG_TRIPLE_AXIS, CONFIG_SINGLE_AXIS, CONFIG_QUAD_AXIS, CONFIG_DUAL_AXIS,
                                 CONFIG_OTHER_AXIS};

void use(const GenericSensorConfig& chain)
{
    chain.ToSimpleString(100);
    for (const auto& descriptor : chain.descriptors) {
        descriptor->GetInstanceMask();
        if (const auto* sampled = dynamic_cast<const SamplerConfig*>(descriptor.get())) {
            sampled->GetChannel();
            sampled->GetMaxRate();
        }
    }
}

// The text form read back writes itself again.
void checkText(const std::wstring& text, ConfigType kind)
{
    const GenericSensorConfig once(text, kind);
    if (fuzz::CanonicalText(GenericSensorConfig(once.ToString(), kind)) != fuzz::CanonicalText(once)) {
        __builtin_trap();
    }
}

void readBytes(ConfigType kind, const std::uint8_t* data, std::size_t size)
{
    try {
        const GenericSensorConfig chain(data, kind, static_cast<unsigned>(size));
        use(chain);
        std::vector<unsigned char> written;
        chain.GetBytes(written);
        if (!fuzz::RewritesItself(written, kind)) {
            __builtin_trap();
        }
        checkText(chain.ToString(), kind);
    } catch (const std::runtime_error&) {
        // Unsupported revisions, short input, records too long to write.
    }
}

void readText(ConfigType kind, const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = utils::str2wstr(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const GenericSensorConfig chain(text, kind);
        use(chain);
        std::vector<unsigned char> written;
        chain.GetBytes(written);
        checkText(chain.ToString(), kind);
    } catch (const std::exception&) {
        // Texts the parser or a bound check rejects; records too long to write.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const unsigned selector = data[0] % 10;
    const ConfigType kind = kKinds[selector % 5];
    if (selector < 5) {
        readBytes(kind, data + 1, size - 1);
    } else {
        readText(kind, data + 1, size - 1);
    }
    return 0;
}
