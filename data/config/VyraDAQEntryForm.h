// The table behind each channel entry class of the data-acquisition
// product: per field its text key and where it lies in the entry's bytes.
// Included only by the sources of the entry families, each of which gives
// daq::FormOf<Entry>() for its classes and instantiates VyraDAQEntry for them.
//
//     template <>
//     const daq::Form<VyraDAQChannelConfigHardwareGain>& daq::FormOf()
//     {
//         using E = VyraDAQChannelConfigHardwareGain;
//         static const daq::Form<E> form{"VyraDAQChannelConfigHardwareGain", 3, {
//             daq::Unsigned("gain", &E::gain, {1, 2, 0, 16}),
//         }};
//         return form;
//     }
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/config/BoundedBytes.h"
#include "data/config/VyraDAQSettings.h"

namespace tavorin::daq {

// Where a number lies in an entry: bits [shift, shift + width) of the
// big-endian number of `size` bytes at `position`; position 0 is the ID byte.
struct Bits {
    unsigned position;
    unsigned size = 1;
    unsigned shift = 0;
    unsigned width = 8;
};

template <class Entry>
struct Field {
    using Reader = std::function<void(const BoundedBytes&, Entry&)>;
    using Writer = std::function<void(std::vector<unsigned char>&, const Entry&)>;

    text::Field<Entry> text;
    // Takes the field from the entry's bytes; none for a field of no byte.
    Reader read;
    // Stores the field into the entry's bytes being built (ID byte at 0);
    // a field of variable size may grow them.
    Writer write;

    // The byte form holds the field only when the entry meets the condition
    // (the fields of one GPIO mode); the text form always holds it.
    Field When(std::function<bool(const Entry&)> condition) &&
    {
        read = [inner = std::move(read), condition](const BoundedBytes& in, Entry& entry) {
            if (condition(entry)) {
                inner(in, entry);
            }
        };
        write = [inner = std::move(write), condition](std::vector<unsigned char>& bytes, const Entry& entry) {
            if (condition(entry)) {
                inner(bytes, entry);
            }
        };
        return std::move(*this);
    }
};

namespace detail {

inline std::uint32_t mask(unsigned width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

template <class Entry, class Member>
Field<Entry> at(text::Field<Entry> textField, Member Entry::*member, Bits bits)
{
    const auto widthBits = static_cast<unsigned char>(bits.size * 8);
    const std::string key = textField.key;
    return {std::move(textField),
            [member, bits, widthBits, key](const BoundedBytes& in, Entry& entry) {
                const std::uint32_t value = utils::getUnsigned(in.At(bits.position, bits.size, key.c_str()), widthBits);
                entry.*member = static_cast<Member>((value >> bits.shift) & mask(bits.width));
            },
            [member, bits, widthBits](std::vector<unsigned char>& bytes, const Entry& entry) {
                unsigned char* at = bytes.data() + bits.position;
                const std::uint32_t value = static_cast<std::uint32_t>(entry.*member) & mask(bits.width);
                utils::setUnsigned(at, utils::getUnsigned(at, widthBits) | value << bits.shift, widthBits);
            }};
}

}  // namespace detail

// A flag, "true" or "false" in the text form, one bit in the bytes.
template <class Entry>
Field<Entry> Flag(const std::string& key, bool Entry::*member, Bits bits)
{
    return detail::at(text::Flag(key, member, false, key), member, bits);
}

// An unsigned number, cut to its member's width from text and to its bits
// on the wire.
template <class Entry, class Member>
Field<Entry> Unsigned(const std::string& key, Member Entry::*member, Bits bits, unsigned byDefault = 0,
                      const std::string& help = {})
{
    return detail::at(text::Unsigned(key, member, byDefault, help.empty() ? key : help).Cut(), member, bits);
}

// A single-precision number: four big-endian bytes of its IEEE pattern.
template <class Entry>
Field<Entry> Float(const std::string& key, float Entry::*member, unsigned position)
{
    constexpr unsigned kSize = 4;
    return {text::Float(key, member, 0.0f, key),
            [member, position, key](const BoundedBytes& in, Entry& entry) {
                entry.*member = utils::getFloat(in.At(position, kSize, key.c_str()));
            },
            [member, position](std::vector<unsigned char>& bytes, const Entry& entry) {
                utils::setFloat(bytes.data() + position, entry.*member);
            }};
}

// A field of its own layout: its text key and its readers and writers.
template <class Entry>
Field<Entry> Custom(text::Field<Entry> textField, typename Field<Entry>::Reader read,
                    typename Field<Entry>::Writer write)
{
    return {std::move(textField), std::move(read), std::move(write)};
}

// Appends `entry` cut or filled with zero bytes to exactly `length` bytes;
// what is cut is logged at level -1.
void AppendEntry(std::vector<unsigned char>& bytes, std::vector<unsigned char> entry, unsigned length,
                 const std::string& className, VyraDAQDescriptorID descrID);

template <class Entry>
class Form {
public:
    using BaseDescription = boost::program_options::options_description (*)();

    // `size` is the entry's length in the class's own layout, ID byte
    // included; 0 for an entry that is all its own bytes. `parameter` gives
    // GetLength's parameter for the entry as it stands.
    Form(std::string className, unsigned size, std::vector<Field<Entry>> fields,
         std::function<unsigned(const Entry&)> parameter = nullptr,
         BaseDescription base = &Entry::Family::GetOptionDescription)
        : className_(std::move(className)), size_(size), fields_(std::move(fields)), parameter_(std::move(parameter)),
          text_(className_, textFields(fields_), base, -1)
    {
    }

    void Read(const unsigned char* data, unsigned length, Entry& entry) const
    {
        const BoundedBytes in(data, length, className_.c_str(), TAVORIN_HERE);
        for (const auto& field : fields_) {
            if (field.read) {
                field.read(in, entry);
            }
        }
    }

    void Read(const std::wstring& text, Entry& entry) const { text_.Read(text, entry, TAVORIN_HERE); }

    text::Bounds Inside(const Entry& entry, std::string& refusal) const { return text_.Inside(entry, refusal); }

    void Append(std::vector<unsigned char>& bytes, const Entry& entry) const
    {
        std::vector<unsigned char> own(size_, 0);
        if (size_ != 0) {
            own[0] = static_cast<unsigned char>(entry.GetDescrID());
        }
        for (const auto& field : fields_) {
            if (field.write) {
                field.write(own, entry);
            }
        }
        const unsigned length = entry.GetLength(parameter_ ? parameter_(entry) : 0);
        AppendEntry(bytes, std::move(own), length, className_, entry.GetDescrID());
    }

    std::wstring Write(const Entry& entry) const
    {
        return text_.Write(utils::str2wstr(className_) + entry.Entry::Family::ToString(), entry);
    }

    boost::program_options::options_description Describe() const
    {
        return text::Recaption(className_ + " Options", text_.Describe());
    }

private:
    static std::vector<text::Field<Entry>> textFields(const std::vector<Field<Entry>>& fields)
    {
        std::vector<text::Field<Entry>> texts;
        for (const auto& field : fields) {
            texts.push_back(field.text);
        }
        return texts;
    }

    std::string className_;
    unsigned size_;
    std::vector<Field<Entry>> fields_;
    std::function<unsigned(const Entry&)> parameter_;
    text::Form<Entry> text_;
};

// The table of one entry class; each family's source gives it for its classes.
template <class Entry>
const Form<Entry>& FormOf();

}  // namespace tavorin::daq

// Instantiates an entry class's shared part and defines its three
// constructors: its own ID with every field at its default, its bytes, its
// text form. Stands after the class's table.
#define TAVORIN_VYRA_DAQ_ENTRY(Class, id)                                                                        \
    template class VyraDAQEntry<Class, Class::Family>;                                                          \
    Class::Class() : VyraDAQEntry(VyraDAQDescriptorID::id) {}                                                    \
    Class::Class(const unsigned char* data, unsigned length) : VyraDAQEntry(data, length) { Read(data, length); } \
    Class::Class(const std::wstring& text) : VyraDAQEntry(text) { Read(text); }

namespace tavorin {

template <class Entry, class Family>
void VyraDAQEntry<Entry, Family>::GetBytes(std::vector<unsigned char>& bytes) const
{
    daq::FormOf<Entry>().Append(bytes, static_cast<const Entry&>(*this));
}

template <class Entry, class Family>
std::wstring VyraDAQEntry<Entry, Family>::ToString() const
{
    return daq::FormOf<Entry>().Write(static_cast<const Entry&>(*this));
}

// The family's own key is the ID, which every value of its byte reads back.
template <class Entry, class Family>
text::Bounds VyraDAQEntry<Entry, Family>::TextBounds(std::string& refusal) const
{
    return daq::FormOf<Entry>().Inside(static_cast<const Entry&>(*this), refusal);
}

template <class Entry, class Family>
boost::program_options::options_description VyraDAQEntry<Entry, Family>::GetOptionDescription()
{
    return daq::FormOf<Entry>().Describe();
}

template <class Entry, class Family>
void VyraDAQEntry<Entry, Family>::Read(const unsigned char* data, unsigned length)
{
    daq::FormOf<Entry>().Read(data, length, static_cast<Entry&>(*this));
}

template <class Entry, class Family>
void VyraDAQEntry<Entry, Family>::Read(const std::wstring& text)
{
    daq::FormOf<Entry>().Read(text, static_cast<Entry&>(*this));
}

}  // namespace tavorin
