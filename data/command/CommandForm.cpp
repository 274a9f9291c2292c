/*
 * Moves a message between its record, its payload bytes and its text, without knowing the record's
 * class: members are reached through untyped places. For bytes, FormData runs the slots in order,
 * each one reporting how much it took so that the next starts behind it. For text, it runs the
 * fields, whose options are built ahead of any parsing. The group's hooks put the sub-header in
 * front when writing, and reading skips the same number of bytes.
 */
#include "data/command/CommandForm.h"

namespace tavorin::command::detail {

using text::detail::loadScalar;
using text::detail::NumberValue;
using text::detail::storeScalar;

SlotData::SlotData() = default;
SlotData::SlotData(SlotKind kind, std::uint32_t width) : kind(kind), width(width) {}
SlotData::SlotData(const SlotData&) = default;
SlotData::SlotData(SlotData&&) noexcept = default;
SlotData& SlotData::operator=(const SlotData&) = default;
SlotData& SlotData::operator=(SlotData&&) noexcept = default;
SlotData::~SlotData() = default;

// The result is what the slot claims, which may be more than available: a fixed slot returns its
// full width even when the payload is too short for it. The caller has to limit the result before
// moving on.
std::uint32_t SlotData::ReadFrom(const std::uint8_t* at, std::uint32_t available, void* record) const
{
    switch (kind) {
    case SlotKind::Unsigned:
    case SlotKind::Signed:
        // With too few bytes left nothing is stored, and the member keeps the value it had.
        if (available >= width) {
            NumberValue value;
            if (kind == SlotKind::Signed) {
                // Widening through long long extends the sign to 64 bits, so -2 is held as
                // 0xFFFFFFFFFFFFFFFE rather than as a large 32-bit number.
                value.whole = static_cast<unsigned long long>(static_cast<long long>(utils::getSigned(at, bits)));
            } else {
                value.whole = utils::getUnsigned(at, bits);
            }
            storeScalar(memberType, member.In(record), value, false, kind == SlotKind::Signed);
        }
        return width;
    case SlotKind::Float:
        if (available >= 4) {
            *static_cast<float*>(member.In(record)) = utils::getFloat(at);
        }
        return 4;
    case SlotKind::Bits:
        if (available >= 1) {
            // Each listed flag is assigned, so a clear bit sets its member to false instead of
            // leaving it alone.
            for (const auto& [place, mask] : flags) {
                *static_cast<bool*>(place.In(record)) = (at[0] & mask) != 0;
            }
        }
        return 1;
    case SlotKind::Name: {
        std::uint32_t length = 0;
        while (length < available && at[length] != 0) {
            ++length;
        }
        *static_cast<std::wstring*>(member.In(record)) =
            utils::str2wstr(std::string(reinterpret_cast<const char*>(at), length));
        // The ending zero is consumed but is not part of the name. From 41 42 00 43 the name is
        // "AB" and 3 bytes are taken, leaving 43 for the next slot; from 41 42 alone, 2 are taken.
        return length < available ? length + 1 : length;
    }
    case SlotKind::Rest:
        // Replaces the old content, so the member ends up empty when no bytes remain.
        static_cast<std::vector<std::uint8_t>*>(member.In(record))->assign(at, at + available);
        return available;
    case SlotKind::Reserved:
        return width;
    case SlotKind::Closure:
        // The other kinds have returned by now; only a slot with its own routine gets to the call
        // below.
        break;
    }
    return readBytes(at, available, record);
}

void SlotData::WriteTo(const void* record, std::vector<std::uint8_t>& out) const
{
    // Reading only: the member places take a mutable address.
    void* const owner = const_cast<void*>(record);
    switch (kind) {
    case SlotKind::Unsigned:
    case SlotKind::Signed: {
        // As a static_cast to unsigned or int keeps the low 32 bits.
        const auto value = static_cast<unsigned>(loadScalar(memberType, member.In(owner)).whole);
        const auto start = out.size();
        // The pointer is taken after the resize, since growing the vector may move its storage.
        out.resize(start + width);
        if (kind == SlotKind::Signed) {
            utils::setSigned(out.data() + start, static_cast<int>(value), bits);
        } else {
            utils::setUnsigned(out.data() + start, value, bits);
        }
        return;
    }
    case SlotKind::Float: {
        const auto start = out.size();
        out.resize(start + 4);
        utils::setFloat(out.data() + start, *static_cast<const float*>(member.In(owner)));
        return;
    }
    case SlotKind::Bits: {
        std::uint8_t byte = 0;
        // Set flags are merged into one byte: masks 0x01 and 0x04, both true, give 0x05.
        for (const auto& [place, mask] : flags) {
            if (*static_cast<const bool*>(place.In(owner))) {
                byte |= mask;
            }
        }
        out.push_back(byte);
        return;
    }
    case SlotKind::Name: {
        const std::string name = utils::wstr2str(*static_cast<const std::wstring*>(member.In(owner)));
        out.insert(out.end(), name.begin(), name.end());
        // Written for an empty name too, which therefore takes one byte.
        out.push_back(0);
        return;
    }
    case SlotKind::Rest: {
        const auto& bytes = *static_cast<const std::vector<std::uint8_t>*>(member.In(owner));
        out.insert(out.end(), bytes.begin(), bytes.end());
        return;
    }
    case SlotKind::Reserved:
        out.insert(out.end(), width, 0);
        return;
    case SlotKind::Closure:
        break;
    }
    writeBytes(record, out);
}

FormData::FormData(const char* className, debug::Source source, std::vector<text::detail::FieldData> fields,
                   std::vector<SlotData> slots, std::optional<SizeRule> rule, std::wstring sizeSubject, Hooks hooks)
    : className_(className), word_(Word(className)), source_(source), fields_(std::move(fields)),
      slots_(std::move(slots)), rule_(std::move(rule)), sizeSubject_(std::move(sizeSubject)), hooks_(hooks)
{
    // A rule passed in wins. Otherwise fixed slots add up: widths 4 and 2 behind a 1-byte
    // sub-header require exactly 7 bytes. One slot of width 0, or no slots at all, leaves the form
    // without a rule, and any size is accepted.
    if (!rule_) {
        std::uint32_t fixed = 0;
        bool variable = false;
        for (const auto& slot : slots_) {
            fixed += slot.width;
            variable = variable || slot.width == 0;
        }
        if (!slots_.empty() && !variable) {
            rule_ = Exactly(fixed + hooks_.subHeaderSize);
        }
    }
    // Comes last because Describe reads the name, fields and hooks set above. The help order is
    // still empty here, so the options follow the fields.
    parsing_.emplace(Describe());
}

FormData::FormData(const FormData&) = default;
FormData::FormData(FormData&&) noexcept = default;
FormData::~FormData() = default;

void FormData::SetHelpOrder(std::vector<std::string> keys)
{
    helpOrder_ = std::move(keys);
    // The options built by the constructor have the old order, so they are built anew.
    parsing_.emplace(Describe());
}

void FormData::ReadBytes(void* record, const std::uint8_t* payload, std::uint32_t size) const
{
    // Checked before any slot runs, so a payload of the wrong size changes no member through the
    // slots.
    if (rule_ && !rule_->fits(size)) {
        ThrowSizeError(sizeSubject_, size, rule_->rule);
    }
    // Limited to size so that the subtraction below cannot wrap: 1 byte with a 2-byte sub-header
    // leaves 0 available.
    const std::uint32_t skip = size < hooks_.subHeaderSize ? size : hooks_.subHeaderSize;
    const std::uint8_t* at = payload + skip;
    std::uint32_t available = size - skip;
    for (const auto& slot : slots_) {
        std::uint32_t taken = slot.ReadFrom(at, available, record);
        // A 4-byte slot with 2 bytes left advances by 2 only. This keeps at inside the payload and
        // available from wrapping; the slots that follow still run, with 0 bytes available.
        taken = taken < available ? taken : available;
        at += taken;
        available -= taken;
    }
}

void FormData::ReadText(const std::wstring& text, void* record) const
{
    if (fields_.empty()) {
        return;
    }
    const po::variables_map values = text::Parse(*parsing_, text, className_, source_, -1);
    for (const auto& field : fields_) {
        field.ReadValue(values, record);
    }
}

po::options_description FormData::Describe() const
{
    po::options_description description = text::Recaption("Allowed " + className_ + " options", {});
    hooks_.describeSubHeader(description);
    auto add = description.add_options();
    const auto declare = [&add](const text::detail::FieldData& field) {
        // A field without a key gets no option, yet Text still passes it to WriteItems.
        if (field.HasKey()) {
            add(field.key.c_str(), field.Semantic(), field.help.c_str());
        }
    };
    if (helpOrder_.empty()) {
        for (const auto& field : fields_) {
            declare(field);
        }
    }
    // Runs only for a given order, as the list is empty otherwise. A field whose key is not in the
    // list is not declared.
    for (const auto& key : helpOrder_) {
        for (const auto& field : fields_) {
            if (field.key == key) {
                declare(field);
            }
        }
    }
    return description;
}

// Appends to out without clearing it. The sub-header goes first, where ReadBytes expects to skip
// it.
void FormData::Write(const void* record, std::vector<std::uint8_t>& out) const
{
    hooks_.writeSubHeader(record, out);
    for (const auto& slot : slots_) {
        slot.WriteTo(record, out);
    }
}

std::wstring FormData::Text(const void* record) const
{
    std::wostringstream out;
    out << word_;
    hooks_.writeSubHeaderItems(record, out);
    // Items follow the order of the fields; the help order affects the options only.
    for (const auto& field : fields_) {
        field.WriteItems(out, record);
    }
    return out.str();
}

}  // namespace tavorin::command::detail
