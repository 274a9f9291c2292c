// Splitting and bound checks behind every text form.
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavorin::utils {

// Words of a text form, undoing the quoting of escapeVmString and keeping a
// nested text form in double quotes after "=" whole for its own parser.
std::vector<std::wstring> splitCommandLine(const std::wstring& text, const wchar_t& separator);

// The value when lower <= value <= upper, else a runtime_error
// "number=<value> out of range[<lower>,<upper>]". NaN passes.
template <class T>
T checkBounds(T value, T lower, T upper)
{
    if (value < lower || value > upper) {
        std::ostringstream message;
        message << "number=" << value << " out of range[" << lower << "," << upper << "]";
        throw std::runtime_error(message.str());
    }
    return value;
}

extern template unsigned int checkBounds<unsigned int>(unsigned int, unsigned int, unsigned int);
extern template int checkBounds<int>(int, int, int);
extern template float checkBounds<float>(float, float, float);
extern template double checkBounds<double>(double, double, double);

}  // namespace tavorin::utils
