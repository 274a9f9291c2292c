/*
 * Reads and writes the common IO settings, as a base class that knows only the id and a KorGWSync
 * class that adds the fields behind it. The derived constructors let the base read the id first,
 * then force it to their own through TakeOwnID, which also sets the expected length. Only after
 * that are the remaining fields read. Writing follows the same order, with the base's id byte or
 * id text first and the derived fields added to it.
 */
#include "data/config/IOCommonDescriptor.h"

#include "data/TextForm.h"

namespace tavorin {

// Declared outside the unnamed namespace because the class names it as a friend: the form needs a
// pointer to the protected commonID.
struct IOCommonDescriptorText {
    static const text::Form<IOCommonDescriptor>& form()
    {
        static const text::Form<IOCommonDescriptor> form{"IOCommonDescriptor", {
            text::Unsigned("commonID", &IOCommonDescriptor::commonID, 0, "commonID"),
        }};
        return form;
    }
};

namespace {

constexpr unsigned kIOCommonDescriptorIDByte = 0;
constexpr unsigned char kIOCommonDescriptorIDMask = 0x7F;
constexpr unsigned kRevisionByte = 1;
constexpr unsigned kSupplyByte = 2;
constexpr unsigned kIOCommonDescriptorRevisionShift = 5;
constexpr unsigned kReservedMask = 0x1F;
constexpr unsigned char kSupplyBit = 0x01;
constexpr unsigned kKorGWSyncSize = 4;
constexpr unsigned kUnknownSize = 1;

const text::Form<IOCommonDescriptorKorGWSync>& korGWSyncForm()
{
    using K = IOCommonDescriptorKorGWSync;
    static const text::Form<K> form{"IOCommonDescriptorKorGWSync", {
        text::Unsigned("syncRev", &K::syncRev, 0, "syncRev").Cut(),
        text::Unsigned("syncReserved", &K::syncReserved, 0, "syncReserved").Cut(),
        text::Flag("select6v6Over5v", &K::select6v6Over5v, false, "select6v6Over5v"),
    }, &IOCommonDescriptor::GetOptionDescription};
    return form;
}

}  // namespace

IOCommonDescriptor::IOCommonDescriptor(IOCommonModeID commonID) : commonID(commonID) { SetDescrLength(commonID); }

IOCommonDescriptor::IOCommonDescriptor(const unsigned char* data, unsigned length)
{
    // With no data the object keeps id 1 and descrLength 0, as SetDescrLength is not reached.
    if (length == 0) {
        TAVORIN_LOG(0, L"_ioLength=" << length << L" < 1");
        return;
    }
    // The mask drops the common mark in bit 7: 0x80 gives id 0 with a length of 4, and 0x81 gives
    // id 1 with a length of 1.
    commonID = static_cast<IOCommonModeID>(data[kIOCommonDescriptorIDByte] & kIOCommonDescriptorIDMask);
    SetDescrLength(commonID);
}

IOCommonDescriptor::IOCommonDescriptor(const std::wstring& text)
{
    IOCommonDescriptorText::form().Read(text, *this, TAVORIN_HERE);
    // The text carries only the id, so the length has to be derived again once the id is known.
    SetDescrLength(commonID);
}

void IOCommonDescriptor::SetDescrLength(IOCommonModeID id)
{
    descrLength = static_cast<int>(id == IOCommonModeID::KorGWSync ? kKorGWSyncSize : kUnknownSize);
}

void IOCommonDescriptor::TakeOwnID(IOCommonModeID own, const char* className, bool given)
{
    // Without a given id, commonID is still the placeholder 1, and a warning about it would
    // mislead. The id and length are replaced in either case.
    if (given && commonID != own) {
        TAVORIN_LOG(-1, className << L" commonID=" << static_cast<std::uint32_t>(commonID) << L" is not its own, kept "
                                  << static_cast<std::uint32_t>(own));
    }
    commonID = own;
    SetDescrLength(own);
}

void IOCommonDescriptor::GetBytes(std::vector<unsigned char>& bytes) const
{
    bytes.push_back(static_cast<unsigned char>(commonID));
}

// Items leaves out the class word, so the derived class can place this text inside its own.
std::wstring IOCommonDescriptor::ToString() const { return IOCommonDescriptorText::form().Items(*this); }

boost::program_options::options_description IOCommonDescriptor::GetOptionDescription()
{
    return text::Recaption("IOCommonDescriptor Options", IOCommonDescriptorText::form().Describe());
}

IOCommonDescriptorKorGWSync::IOCommonDescriptorKorGWSync() : IOCommonDescriptor(IOCommonModeID::KorGWSync) {}

IOCommonDescriptorKorGWSync::IOCommonDescriptorKorGWSync(const unsigned char* data, unsigned length)
    : IOCommonDescriptor(data, length)
{
    // Has to run before the length check, which compares with descrLength. If the data holds id 1
    // in 4 bytes, the base sets the length to 1; here it becomes 4 again and the fields are still
    // read.
    TakeOwnID(IOCommonModeID::KorGWSync, "IOCommonDescriptorKorGWSync", length != 0);
    if (length != static_cast<unsigned>(descrLength)) {
        TAVORIN_LOG(0, L"_descrLength != descrLength: " << length << L" < " << descrLength);
        return;
    }
    // A byte of 0xA3 gives revision 5 from the top three bits and 3 for the reserved field.
    syncRev = static_cast<std::uint8_t>(data[kRevisionByte] >> kIOCommonDescriptorRevisionShift);
    syncReserved = static_cast<std::uint8_t>(data[kRevisionByte] & kReservedMask);
    select6v6Over5v = (data[kSupplyByte] & kSupplyBit) != 0;
}

IOCommonDescriptorKorGWSync::IOCommonDescriptorKorGWSync(const std::wstring& text) : IOCommonDescriptor(text)
{
    // The base has already parsed commonID from the same text. An absent one counts as 0, which is
    // this class's own id, so it causes no warning.
    TakeOwnID(IOCommonModeID::KorGWSync, "IOCommonDescriptorKorGWSync", true);
    korGWSyncForm().Read(text, *this, TAVORIN_HERE);
}

void IOCommonDescriptorKorGWSync::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    IOCommonDescriptor::GetBytes(bytes);
    // Fills the setting up to 4 bytes counted from its start; the last byte is not assigned below
    // and stays zero.
    bytes.resize(start + kKorGWSyncSize, 0);
    unsigned char* setting = bytes.data() + start;
    // The cast cuts off revision bits above the third: 9 << 5 is 0x120, which is sent as 0x20 and
    // reads back as 1.
    setting[kRevisionByte] = static_cast<unsigned char>((syncRev << kIOCommonDescriptorRevisionShift) | (syncReserved & kReservedMask));
    setting[kSupplyByte] = select6v6Over5v ? kSupplyBit : 0;
}

std::wstring IOCommonDescriptorKorGWSync::ToString() const
{
    return korGWSyncForm().Write(*this, IOCommonDescriptor::ToString());
}

boost::program_options::options_description IOCommonDescriptorKorGWSync::GetOptionDescription()
{
    return text::Recaption("IOCommonDescriptorKorGWSync Options", korGWSyncForm().Describe());
}

}  // namespace tavorin
