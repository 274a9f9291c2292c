/*
 * Writes numbers, text and tracks as script source for the map page, and takes apart the texts
 * that come back from it. Number output either has the locale's decimal separator replaced or goes
 * through the fixed conversion. TrackArrays grows its lists as comma-separated text, with m_count
 * telling whether a separator is due, and MarkerCall or LineCall finally wraps the lists into a
 * call. One object should be filled through Add or through AddPosition, not both, because
 * AddPosition extends the positions alone and the other lists would fall out of step.
 */
#include "wx/tracking/MapPageText.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

#include <wx/tokenzr.h>

#include "io/logger/DecimalText.h"
#include "wx/tracking/GraphSpec.h"

namespace studio::map {

namespace {

// Script arrays are separated by ",": a locale's decimal comma would split numbers.
wxString WithDecimalPoint(wxString text)
{
    const wxString separator(std::localeconv()->decimal_point);
    // Every occurrence is replaced, so the text must hold a single number: "12,5" becomes "12.5",
    // but a list joined by commas would be ruined.
    if (!separator.empty() && separator != ".") {
        text.Replace(separator, ".");
    }
    return text;
}

}  // namespace

wxString ScriptNumber(double value) { return WithDecimalPoint(TrimDouble(value)); }

wxString FixedNumber(double value)
{
    // The toolkit's own conversion follows the user's decimal comma.
    std::string text;
    tavorin::AppendFixed(text, value, 6);
    return wxString::FromAscii(text.c_str());
}

wxString ScriptStringText(const wxString& text)
{
    wxString escaped;
    escaped.reserve(text.length());
    // Holds the source character, not its escaped form, so that the slash case can look back at a
    // "<".
    wxUniChar previous = 0;
    for (const wxUniChar character : text) {
        const wxUint32 code = character.GetValue();
        switch (code) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\'':
            escaped += "\\'";
            break;
        case '"':
            escaped += "\\\"";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '/':
            // "</script>" must not close an element of a page the text lands in.
            escaped += previous == '<' ? "\\/" : "/";
            break;
        default:
            if (code < 0x20 || code == 0x7F || code == 0x2028 || code == 0x2029) {
                escaped += wxString::Format("\\u%04X", code);
            } else {
                escaped += character;
            }
        }
        previous = character;
    }
    return escaped;
}

void SplitPosition(const wxString& message, wxString& first, wxString& second)
{
    // Cleared up front so that each early return leaves the missing parts empty. For
    // "{lat:1.5,lng:2.5}" the colon is at 4 and the comma at 8, which gives "1.5" and then "2.5".
    first.clear();
    second.clear();
    const std::size_t firstColon = message.find(':');
    if (firstColon == wxString::npos) {
        return;
    }
    const std::size_t comma = message.find(',', firstColon + 1);
    first = message.substr(firstColon + 1, comma == wxString::npos ? wxString::npos : comma - firstColon - 1);
    if (comma == wxString::npos) {
        return;
    }
    const std::size_t secondColon = message.find(':', comma + 1);
    if (secondColon == wxString::npos) {
        return;
    }
    const std::size_t brace = message.find('}', secondColon + 1);
    second = message.substr(secondColon + 1, brace == wxString::npos ? wxString::npos : brace - secondColon - 1);
}

wxString CutDecimals(const wxString& number, unsigned decimals)
{
    const std::size_t point = number.find('.');
    // For "1.23456" and 3 decimals, five digits follow the point at index 1, so the first 1 + 1 +
    // 3 = 5 characters remain: "1.234".
    if (point == wxString::npos || number.length() - point - 1 <= decimals) {
        return number;
    }
    return number.substr(0, point + 1 + decimals);
}

bool ParseNumbers(const wxString& text, std::size_t count, std::vector<double>& numbers)
{
    std::vector<double> parsed;
    wxStringTokenizer pieces(text, ";", wxTOKEN_RET_EMPTY);
    while (pieces.HasMoreTokens()) {
        double value = 0.0;
        // An empty piece does not convert, so "1;;2" fails even when three numbers are wanted.
        if (!pieces.GetNextToken().ToCDouble(&value)) {
            return false;
        }
        parsed.push_back(value);
    }
    if (parsed.size() != count) {
        return false;
    }
    // Assigned only after all checks, so the caller's numbers stay as they were when the result is
    // false.
    numbers = std::move(parsed);
    return true;
}

wxString PositionNumber(double value) { return std::isfinite(value) ? ScriptNumber(value) : wxString("null"); }

wxString HeadingNumber(double value) { return std::isfinite(value) ? ScriptNumber(value) : wxString("undefined"); }

wxString FormatNumber(const char* format, double value)
{
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    // A negative length means that the conversion failed; the result is then an empty text.
    return WithDecimalPoint(wxString(buffer, length > 0 ? static_cast<std::size_t>(length) : 0));
}

// Must run before m_count is raised: the first point gets no comma, and each later one gets a
// comma in front.
void TrackArrays::Separate()
{
    if (m_count == 0) {
        return;
    }
    m_positions += ',';
    m_headings += ',';
    m_popups += ',';
    m_flags += ',';
}

// Each call adds one entry to all four lists, so equal indexes belong to the same point. A number
// that is not finite still writes a placeholder, which keeps the lists aligned.
void TrackArrays::Add(double a, double b, double heading, const wxString& popup, bool isNew)
{
    Separate();
    m_positions << '[' << PositionNumber(a) << ',' << PositionNumber(b) << ']';
    m_headings << HeadingNumber(heading);
    m_popups << popup;
    m_flags << (isNew ? '1' : '0');
    ++m_count;
}

void TrackArrays::AddPosition(double a, double b)
{
    // Separate is not used here because it would also put commas into the three lists that a line
    // leaves empty.
    if (m_count != 0) {
        m_positions += ',';
    }
    m_positions << '[' << PositionNumber(a) << ',' << PositionNumber(b) << ']';
    ++m_count;
}

wxString TrackArrays::MarkerCall(const char* function, unsigned node) const
{
    wxString call;
    // The extra 64 characters leave room for the function name, the node and the brackets. This
    // only saves reallocations; a longer call still fits.
    call.reserve(m_positions.length() + m_headings.length() + m_popups.length() + m_flags.length() + 64);
    call << function << '(' << node << ", [" << m_positions << "], [" << m_headings << "], [" << m_popups << "], ["
         << m_flags << "]);";
    return call;
}

// The popup is inserted as it stands, so it must already be a complete script expression, quotes
// included.
wxString TrackArrays::LineCall(const char* function, unsigned node, const wxString& popup) const
{
    wxString call;
    call.reserve(m_positions.length() + popup.length() + 64);
    call << function << '(' << node << ", [" << m_positions << "], " << popup << ");";
    return call;
}

}  // namespace studio::map
