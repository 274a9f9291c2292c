// The checks the fuzz targets of records and payloads share: a record read
// from bytes and written back reads and writes again the same bytes, and a
// text form read back writes the same text.
//
// A target describes its record with a traits class:
//     static Record Read(const std::uint8_t* data, std::size_t size);
//     static Record Parse(const std::wstring& text);
//     static std::vector<unsigned char> Write(const Record& record);
//     static void Use(const Record& record);  // what else the record answers
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Strings.h"

namespace tavorin::fuzz {

template <class Traits>
void checkText(const std::wstring& text)
{
    const std::wstring once = Traits::Parse(text).ToString();
    if (Traits::Parse(once).ToString() != once) {
        __builtin_trap();
    }
}

template <class Traits>
void readBytes(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto record = Traits::Read(data, size);
        Traits::Use(record);
        const std::vector<unsigned char> written = Traits::Write(record);
        if (Traits::Write(Traits::Read(written.data(), written.size())) != written) {
            __builtin_trap();
        }
        checkText<Traits>(record.ToString());
    } catch (const std::runtime_error&) {
        // Unsupported revisions, unknown entries, short input, what is too long to write.
    }
}

template <class Traits>
void readText(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto record = Traits::Parse(utils::str2wstr(std::string(reinterpret_cast<const char*>(data), size)));
        Traits::Use(record);
        Traits::Write(record);
        checkText<Traits>(record.ToString());
    } catch (const std::exception&) {
        // Texts the parser or a bound check rejects; what is too long to write.
    }
}

// The first byte picks the form: even bytes, odd text; the rest is the record.
template <class Traits>
int readOne(const std::uint8_t* data, std::size_t size)
{
    if (size != 0) {
        if (data[0] % 2 == 0) {
            readBytes<Traits>(data + 1, size - 1);
        } else {
            readText<Traits>(data + 1, size - 1);
        }
    }
    return 0;
}

// The first byte picks the record (even: the first) and the form (0 and 1
// modulo 4 bytes, 2 and 3 text); the rest is the record.
template <class First, class Second>
int readOneOfTwo(const std::uint8_t* data, std::size_t size)
{
    if (size != 0) {
        const unsigned selector = data[0] % 4;
        if (selector % 2 == 0) {
            selector < 2 ? readBytes<First>(data + 1, size - 1) : readText<First>(data + 1, size - 1);
        } else {
            selector < 2 ? readBytes<Second>(data + 1, size - 1) : readText<Second>(data + 1, size - 1);
        }
    }
    return 0;
}

// A descriptor payload, read as the whole input behind an empty header.
template <class Payload>
struct PayloadTraits {
    static Payload Read(const std::uint8_t* data, std::size_t size)
    {
        return Payload(data, 0, static_cast<unsigned>(size));
    }
    static Payload Parse(const std::wstring& text) { return Payload(text); }
    static std::vector<unsigned char> Write(const Payload& payload)
    {
        std::vector<unsigned char> bytes;
        payload.GetBytes(bytes, 0);
        return bytes;
    }
    static void Use(const Payload& payload) { payload.ToSimpleString(); }
};

}  // namespace tavorin::fuzz
