// Doubles as decimal text, character for character as printf's "%.Nf" and
// "%.Ng" give it in the "C" locale, but several times faster: log files
// write millions of cells. The digits are the exact binary value rounded
// half to even; values out of the fast range go through std::to_chars,
// which promises the same text.
#pragma once

#include <string>

namespace tavorin {

// printf("%.<decimals>f", value) appended to out.
void AppendFixed(std::string& out, double value, int decimals);

// printf("%.<digits>g", value) appended to out; any digits (the fast way up to 15).
void AppendGeneral(std::string& out, double value, int digits);

}  // namespace tavorin
