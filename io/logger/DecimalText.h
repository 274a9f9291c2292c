// Doubles as decimal text, character for character as printf's "%.Nf" and
// "%.Ng" give it in the "C" locale, but several times faster: log files
// write millions of cells. The digits are the exact binary value rounded
// half to even; values out of the fast range go through std::to_chars,
// which promises the same text.
#pragma once

#include <cstddef>
#include <string>

namespace tavorin {

// Room the Write functions may fill: any double in fixed notation (309
// integer digits, sign, point, decimals).
constexpr std::size_t kDecimalTextRoom = 400;

// The Append texts written at `at`, which has kDecimalTextRoom chars of
// room; they return the end of the text. Lines of many cells write here
// instead of growing a string cell by cell.
char* WriteFixed(char* at, double value, int decimals);
char* WriteGeneral(char* at, double value, int digits);
// Each value as WriteGeneral writes it, after a separator; `at` has
// kDecimalTextRoom + 1 chars of room per value. The digits of a few values
// are worked out before any is written: each value's arithmetic is one long
// chain of dependent steps, and side by side the processor runs the chains
// together.
char* WriteGeneralList(char* at, const double* values, std::size_t count, int digits, char separator);

// printf("%.<decimals>f", value) appended to out.
void AppendFixed(std::string& out, double value, int decimals);

// printf("%.<digits>g", value) appended to out; any digits (the fast way up to 15).
void AppendGeneral(std::string& out, double value, int digits);

}  // namespace tavorin
