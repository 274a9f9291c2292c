/*
 * Turns a position in a received buffer into a pointer once the length check has passed; otherwise
 * it logs and throws.
 */
#include "data/config/BoundedBytes.h"

#include <stdexcept>
#include <string>

#include "data/Strings.h"

namespace tavorin {

const unsigned char* BoundedBytes::At(unsigned position, unsigned count, const char* field) const
{
    if (!Holds(position, count)) {
        TAVORIN_LOG_FROM(0, source_, utils::str2wstr(owner_) << L" too short for " << utils::str2wstr(field)
                                         << L": needs " << static_cast<unsigned long long>(position) + count
                                         << L" bytes, length=" << length_);
        throw std::runtime_error(std::string(owner_) + " too short for " + field);
    }
    // Covers only `count` bytes; the buffer is not copied and must outlive the pointer.
    return data_ + position;
}

}  // namespace tavorin
