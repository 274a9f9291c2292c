/*
 * Keeps a list of bits that Set grows in whole-byte steps, and converts it to and from a packed
 * byte form and an option text. Set, Pack and Unpack rely on the same split of bits over bytes, so
 * a change to one must be made in all three. The byte form does not carry firstLen_, so the
 * reading field must be built with the same value as the writing one.
 */
#include "data/DBF.h"

#include "data/TextForm.h"

namespace {

constexpr unsigned kMinFirstLen = 1;
constexpr unsigned kMaxFirstLen = 7;
constexpr unsigned kBitsPerLaterByte = 7;
constexpr unsigned char kContinuationBit = 0x01;

}  // namespace

struct DBFTextForm {
    static const tavorin::text::Form<DBF>& get()
    {
        using namespace tavorin;
        // Built once on first use; reading, writing and the option description all work from this
        // one table.
        static const text::Form<DBF> form{"DBF", {
            text::Unsigned("firstLen", &DBF::firstLen_, 5, {kMinFirstLen, kMaxFirstLen}, "DBF bits in first byte"),
            text::Custom<DBF, std::string>(
                "dbf", "", "Sting of 1 and 0 with enabled bits",
                [](std::wostream& out, const DBF& field) {
                    for (const bool bit : field.bits_) {
                        out << (bit ? L'1' : L'0');
                    }
                },
                [](DBF& field, const std::string& text) {
                    for (const char c : text) {
                        // Any character other than 1 adds a clear bit. Bits are appended without
                        // rounding up to a byte, so the text 101 gives a count of 3.
                        field.bits_.push_back(c == '1');
                    }
                }),
        }};
        return form;
    }
};

DBF::DBF(unsigned firstLen)
    : firstLen_(tavorin::utils::checkBounds(firstLen, kMinFirstLen, kMaxFirstLen))
{
}

DBF::DBF(const std::wstring& text) { DBFTextForm::get().Read(text, *this, TAVORIN_HERE); }

bool DBF::Get(unsigned index) const { return index < bits_.size() && bits_[index]; }

// Clearing a bit beyond the end grows the field too. With firstLen_ 5, index 4 needs 5 bits, index
// 5 needs 5 + 7 * (7 / 7) = 12, and index 12 needs 19.
void DBF::Set(unsigned index, bool value)
{
    // Computed wide so that the highest indexes cannot wrap around.
    const std::size_t needed =
        firstLen_ + kBitsPerLaterByte * ((std::size_t{index} + kBitsPerLaterByte - firstLen_) / kBitsPerLaterByte);
    if (bits_.size() < needed) {
        bits_.resize(needed, false);
    }
    bits_[index] = value;
}

unsigned DBF::GetBitCount() const { return static_cast<unsigned>(bits_.size()); }

unsigned DBF::GetFirstLen() const { return firstLen_; }

void DBF::Pack(std::vector<unsigned char>& bytes) const
{
    const std::size_t count = bits_.size();
    // Rounded up to whole bytes; the comparison keeps the unsigned subtraction from wrapping. An
    // empty field still packs to one zero byte.
    const std::size_t later = count > firstLen_ ? (count - firstLen_ + kBitsPerLaterByte - 1) / kBitsPerLaterByte : 0;
    const std::size_t start = bytes.size();
    bytes.resize(start + 1 + later, 0);
    // Taken only after the resize, which may move the storage.
    unsigned char* out = bytes.data() + start;

    // Marks every byte but the last, since 1 + later bytes were added.
    for (std::size_t byte = 0; byte < later; ++byte) {
        out[byte] |= kContinuationBit;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!bits_[i]) {
            continue;
        }
        // Data bits sit at bits 1 and up of their byte.
        const bool inFirst = i < firstLen_;
        // With firstLen_ 5 and 12 bits of which 0 and 5 are set, bit 5 lands in byte 1 at position
        // 1, and the bytes are 0x03 0x02.
        const std::size_t byte = inFirst ? 0 : 1 + (i - firstLen_) / kBitsPerLaterByte;
        const std::size_t position = inFirst ? i + 1 : (i - firstLen_) % kBitsPerLaterByte + 1;
        out[byte] |= static_cast<unsigned char>(1u << position);
    }
}

unsigned DBF::Unpack(const unsigned char* data, std::size_t length)
{
    bits_.clear();
    for (std::size_t read = 0; read < length; ++read) {
        const unsigned char byte = data[read];
        const unsigned share = read == 0 ? firstLen_ : kBitsPerLaterByte;
        // Grown once per byte, not per bit: every sample block unpacks one.
        const std::size_t at = bits_.size();
        // The whole share of the byte is added, so a field whose count did not end on a byte
        // boundary comes back longer, with clear bits at its end.
        bits_.resize(at + share);
        for (unsigned position = 1; position <= share; ++position) {
            bits_[at + position - 1] = ((byte >> position) & 1u) != 0;
        }
        if ((byte & kContinuationBit) == 0) {
            return static_cast<unsigned>(read + 1);
        }
    }
    bits_.clear();
    TAVORIN_LOG(-1, L"DBF::Unpack: no last byte within " << length << L" bytes");
    return 0;
}

std::wstring DBF::ToString() const { return DBFTextForm::get().Write(L"DBF", *this); }

boost::program_options::options_description DBF::getOptionDescription() { return DBFTextForm::get().Describe(); }
