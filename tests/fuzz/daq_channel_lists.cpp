// Fuzz target for the single-value sensor records (kind 12) and the
// data-acquisition channel lists they carry. The first byte picks what the
// rest is read as: 0 a kind-12 record, 1 its text form, 2 and 3 a channel
// configuration list without and with the zero fill of a word-counted
// header, 4 and 5 a capability list likewise, 6 and 7 the text forms of the
// two lists.
//
// Checks beyond "no crash": what is written back reads and writes again
// unchanged, zero padding of a word-counted holder included, and a text
// form read back gives the same text (entries of one ID in any order).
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
#include "data/config/SingleAxisConfig.h"

namespace {

using namespace tavorin;

using Bytes = std::vector<unsigned char>;

constexpr unsigned kFill = 3;

void check(bool holds)
{
    if (!holds) {
        __builtin_trap();
    }
}

template <class Record>
void checkText(const Record& record)
{
    check(fuzz::CanonicalText(Record(record.ToString())) == fuzz::CanonicalText(record));
}

// A descriptor of a type no class reads (kept whole from bytes) comes back
// from its text as a configuration: the record's text settles after one
// reading.
void checkText(const GenericSensorConfig& chain)
{
    const GenericSensorConfig once(chain.ToString(), CONFIG_SINGLE_AXIS);
    check(fuzz::CanonicalText(GenericSensorConfig(once.ToString(), CONFIG_SINGLE_AXIS)) == fuzz::CanonicalText(once));
}

void use(const GenericSensorConfig& chain)
{
    chain.ToSimpleString(100);
    for (const auto& descriptor : chain.descriptors) {
        descriptor->GetInstanceMask();
        if (const auto* config = dynamic_cast<const SingleAxisConfig*>(descriptor.get())) {
            config->GetChannel();
            config->GetMaxRate();
        }
    }
}

void readRecord(const Bytes& bytes)
{
    try {
        const GenericSensorConfig chain(bytes.data(), CONFIG_SINGLE_AXIS, static_cast<unsigned>(bytes.size()));
        use(chain);
        Bytes written;
        chain.GetBytes(written);
        check(fuzz::RewritesItself(written, CONFIG_SINGLE_AXIS));
        checkText(chain);
    } catch (const std::runtime_error&) {
        // Unsupported revisions, short input, records too long to write.
    }
}

// The written list reads back as itself, also behind the padding a
// word-counted holder adds; an unknown entry at the end takes that padding
// as its own bytes, which the holder's own round trip covers.
template <class List>
void readList(const Bytes& bytes, unsigned fill)
{
    const List list(bytes.data(), 0, static_cast<unsigned>(bytes.size()), fill);
    Bytes written;
    list.GetBytes(written, 0);
    const bool paddable =
        !list.descriptors.empty() && list.descriptors.back()->GetDescrID() != VyraDAQDescriptorID::Unknown;
    for (unsigned padding = 0; padding <= (paddable ? fill : 0); ++padding) {
        Bytes padded = written;
        padded.resize(written.size() + padding, 0);
        const List again(padded.data(), 0, static_cast<unsigned>(padded.size()), fill);
        Bytes rewritten;
        again.GetBytes(rewritten, 0);
        check(rewritten == written);
    }
    checkText(list);
}

void readRecordText(const std::wstring& text)
{
    try {
        const GenericSensorConfig chain(text, CONFIG_SINGLE_AXIS);
        use(chain);
        checkText(chain);
        Bytes written;
        chain.GetBytes(written);
    } catch (const std::exception&) {
        // Texts the parser rejects; records too long to write.
    }
}

template <class List>
void readListText(const std::wstring& text)
{
    try {
        const List list(text);
        checkText(list);
        Bytes written;
        list.GetBytes(written, 0);
    } catch (const std::exception&) {
        // Texts the parser rejects; metadata too long to write.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const Bytes bytes(data + 1, data + size);
    const std::wstring text = utils::str2wstr(std::string(bytes.begin(), bytes.end()));
    switch (data[0] % 8) {
    case 0:
        readRecord(bytes);
        break;
    case 1:
        readRecordText(text);
        break;
    case 2:
    case 3:
        readList<VyraDAQSettings>(bytes, data[0] % 8 == 3 ? kFill : 0);
        break;
    case 4:
    case 5:
        readList<VyraDAQCapabilities>(bytes, data[0] % 8 == 5 ? kFill : 0);
        break;
    case 6:
        readListText<VyraDAQSettings>(text);
        break;
    default:
        readListText<VyraDAQCapabilities>(text);
        break;
    }
    return 0;
}
