// A growable field of bits with a compact byte form: the first byte carries
// firstLen data bits, every further byte seven, and bit 0 of each byte says
// that another byte follows. It marks which records or channels are present.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "data/TextFormFwd.h"

class DBF {
public:
    // An empty field; firstLen must lie in 1-7 (the data bits a byte can hold
    // beside its continuation bit), else a runtime_error is thrown.
    explicit DBF(unsigned firstLen);
    explicit DBF(const std::wstring& text);

    // False for every index at or beyond the bit count.
    bool Get(unsigned index) const;
    // Grows the field with clear bits to the end of the byte that holds index.
    void Set(unsigned index, bool value);
    unsigned GetBitCount() const;
    unsigned GetFirstLen() const;

    // Appends the byte form.
    void Pack(std::vector<unsigned char>& bytes) const;
    // Replaces the bits by the byte form read from at most length bytes and
    // returns the bytes read; 0, with no bits left, when none of them ends
    // the form.
    unsigned Unpack(const unsigned char* data, std::size_t length);

    std::wstring ToString() const;
    static boost::program_options::options_description getOptionDescription();

private:
    friend struct DBFTextForm;

    // Inline up to a presence field of nine bytes: a sample block unpacks
    // one per block without going to the heap.
    boost::container::small_vector<bool, 64> bits_;
    unsigned firstLen_ = 5;
};
