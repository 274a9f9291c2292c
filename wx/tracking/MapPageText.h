// Texts between the map window and its page: script arguments written the
// same way whatever the program's locale, text arguments as safe script
// string literals, and the numbers of a position the page posts back.
#pragma once

#include <vector>

#include <wx/string.h>

namespace studio::map {

// A number as TrimDouble writes it, with "." as the decimal point.
wxString ScriptNumber(double value);
// A number with six decimals and "." as the decimal point.
wxString FixedNumber(double value);
// The text of a script string literal (without its quotes): backslash,
// quotes, line ends and other control characters, U+2028 and U+2029 are
// escaped, and "</" becomes "<\/". Ordinary addresses come out unchanged.
wxString ScriptStringText(const wxString& text);
// The two number texts of a posted position: the first after the first ":"
// up to the next "," (or the end), the second after the next ":" following
// that "," up to the next "}" (or the end).
void SplitPosition(const wxString& message, wxString& first, wxString& second);
// The text cut (not rounded) to at most `decimals` digits after its decimal
// point; a text without one is kept whole.
wxString CutDecimals(const wxString& number, unsigned decimals);
// The numbers of a field split at ";" (empty pieces between separators
// count, a trailing separator adds none); false unless there are exactly
// `count` pieces and each converts completely in the C form.
bool ParseNumbers(const wxString& text, std::size_t count, std::vector<double>& numbers);

// A number of a position array: "null" when it is not finite (the page
// skips such an entry), else as ScriptNumber.
wxString PositionNumber(double value);
// A number of a heading array: "undefined" when it is not finite.
wxString HeadingNumber(double value);
// One number in a printf format, with "." as the decimal point.
wxString FormatNumber(const char* format, double value);

// The four arrays of one track call, built point by point.
class TrackArrays {
public:
    // A point with its marker: position (a, b), heading (NaN: none),
    // popup text (a script string literal) and whether it is new to the page.
    void Add(double a, double b, double heading, const wxString& popup, bool isNew);
    // A point of a line without markers.
    void AddPosition(double a, double b);
    std::size_t Count() const { return m_count; }
    // "function(node, positions, headings, popups, flags);"
    wxString MarkerCall(const char* function, unsigned node) const;
    // "function(node, positions, popup);"
    wxString LineCall(const char* function, unsigned node, const wxString& popup) const;

private:
    void Separate();

    wxString m_positions;
    wxString m_headings;
    wxString m_popups;
    wxString m_flags;
    std::size_t m_count = 0;
};

}  // namespace studio::map
