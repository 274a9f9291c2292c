/*
 * Reads and writes the two header bytes that open a variable-length record. Writing takes two
 * steps: GetBytes appends the revision with an empty length, the record appends its content, and
 * SetTotalLength fills in the length once the size is known. On the way in, the constructor takes
 * only the revision, while the length is fetched separately through GetLength or
 * TotalLengthWithin.
 */
#include "data/config/GenericConfig.h"

#include <stdexcept>
#include <string>

#include "data/Bytes.h"
#include "data/Strings.h"
#include "data/TextForm.h"

namespace tavorin {
namespace {

constexpr unsigned kGenericRevisionShift = 4;
constexpr unsigned kLengthHighBits = 0x0F;

const text::Form<GenericConfig>& genericForm()
{
    static const text::Form<GenericConfig> form{"GenericConfig", {
        text::Unsigned("configRevision", &GenericConfig::configRevision, 0, {0, 15},
                       "Generic Configuration Revision"),
    }};
    return form;
}

}  // namespace

GenericConfig::GenericConfig(const unsigned char* bytes) : AbstractConfig(bytes), configRevision(bytes[0] >> kGenericRevisionShift)
{
}

GenericConfig::GenericConfig(const std::wstring& text) : AbstractConfig(text) { genericForm().Read(text, *this, TAVORIN_HERE); }

// Masks out the revision in the top four bits: 0x112C is revision 1 with length 0x12C, or 300.
unsigned GenericConfig::GetLength(const unsigned char* bytes) { return utils::getUnsigned(bytes, 16) & 0x0FFFu; }

void GenericConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    bytes.push_back(static_cast<unsigned char>(configRevision << kGenericRevisionShift));
    bytes.push_back(0);
}

std::wstring GenericConfig::ToString() const { return genericForm().Items(*this); }

text::Bounds GenericConfig::HeaderTextBounds(std::string& refusal) const { return genericForm().Inside(*this, refusal); }

boost::program_options::options_description GenericConfig::GetOptionDescription() { return genericForm().Describe(); }

unsigned GenericConfig::TotalLengthWithin(const unsigned char* bytes, unsigned inputLength, const char* owner,
                                         const debug::Source& source)
{
    const unsigned total = GetLength(bytes);
    if (inputLength < total) {
        const std::string message = std::string(owner) + " totalLength > input";
        TAVORIN_LOG_FROM(0, source, utils::str2wstr(message) << L": " << total << L" > " << inputLength);
        throw std::runtime_error(message);
    }
    return total;
}

// Call it once, after the last byte of the record is appended, since everything from `start` to
// the end counts.
void GenericConfig::SetTotalLength(std::vector<unsigned char>& bytes, std::size_t start, const char* owner)
{
    const std::size_t total = bytes.size() - start;
    if (total > kMaxTotalLength) {
        bytes.resize(start);
        TAVORIN_LOG(0, owner << L" too long for the generic header: length=" << total << L", max=" << kMaxTotalLength);
        throw std::runtime_error(std::string(owner) + " too long for the generic header");
    }
    // The OR keeps the revision and relies on the length bits still being zero from GetBytes. For
    // 300 bytes, the low half of byte 0 becomes 1 and byte 1 becomes 0x2C.
    bytes[start] = static_cast<unsigned char>(bytes[start] | ((total >> 8) & kLengthHighBits));
    bytes[start + 1] = static_cast<unsigned char>(total);
}

}  // namespace tavorin
