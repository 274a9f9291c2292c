// The bytes of one received descriptor or record, read only within the
// length it came with.
#pragma once

#include "dll/DebugLog.h"

namespace tavorin {

// Descriptors and records arrive from nodes with lengths of their own; every
// field is checked against that length before it is read.
class BoundedBytes {
public:
    // `owner` names the class in error messages; lines are logged from `source`.
    BoundedBytes(const unsigned char* data, unsigned length, const char* owner, debug::Source source)
        : data_(data), length_(length), owner_(owner), source_(source)
    {
    }

    // The `count` bytes at `position`. When they do not lie within the
    // length, logs "<owner> too short for <field>: needs <n> bytes, length=<length>"
    // at level 0 and throws std::runtime_error "<owner> too short for <field>".
    const unsigned char* At(unsigned position, unsigned count, const char* field) const;

    bool Holds(unsigned position, unsigned count) const
    {
        return static_cast<unsigned long long>(position) + count <= length_;
    }

    const unsigned char* Data() const { return data_; }
    unsigned Length() const { return length_; }

private:
    const unsigned char* data_;
    unsigned length_;
    const char* owner_;
    debug::Source source_;
};

}  // namespace tavorin
