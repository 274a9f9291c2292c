// Helpers for the tests of descriptor payloads and their entries.
#pragma once

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "DescriptorTestSupport.h"

namespace tavorin::test {

// The bytes in a buffer of exactly their size, so that a read beyond them
// is caught.
class Exact {
public:
    explicit Exact(const Bytes& bytes) : size_(static_cast<unsigned>(bytes.size())), data_(new unsigned char[size_])
    {
        std::copy(bytes.begin(), bytes.end(), data_.get());
    }
    const unsigned char* data() const { return data_.get(); }
    unsigned size() const { return size_; }

private:
    unsigned size_;
    std::unique_ptr<unsigned char[]> data_;
};

// A payload read from the whole of `bytes`, beginning at `offset`.
template <class Payload>
Payload readPayload(const Bytes& bytes, unsigned offset = 0)
{
    const Exact exact(bytes);
    return Payload(exact.data(), offset, exact.size());
}

// An entry read from the whole of `bytes`.
template <class Entry>
Entry readEntry(const Bytes& bytes)
{
    const Exact exact(bytes);
    return Entry(exact.data(), exact.size());
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The name of a parameterised test: its case's name with every character
// but letters and digits made '_'.
template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

}  // namespace tavorin::test
