/*
 * Maps the four correlation settings to single bytes at the start of a six-byte record and to
 * named text items. Reading and writing share the same byte positions, and the text methods share
 * one form. Values pass through the byte form unchanged, whether or not they lie in the ranges
 * that the help text names.
 */
#include "data/config/CorrelationConfig.h"

#include "data/TextForm.h"

namespace tavorin {
namespace {

// One byte each; bytes 4-5 are reserved.
constexpr unsigned kWindowSizeByte = 0;
constexpr unsigned kWindowOverlapByte = 1;
constexpr unsigned kHistoryByte = 2;
constexpr unsigned kMinimumHistoryByte = 3;

const text::Form<CorrelationConfig>& correlationForm()
{
    using C = CorrelationConfig;
    static const text::Form<C> form{"CorrelationConfig", {
        text::Unsigned("windowSize", &C::windowSize, 1, "window size 1-24").Cut(),
        text::Unsigned("windowOverlap", &C::windowOverlap, 1, "window overlap 1-24").Cut(),
        text::Unsigned("history", &C::history, 4, "correlation history (N) 4..12").Cut(),
        text::Unsigned("minimumHistory", &C::minimumHistory, 1, "minimum history 1..N").Cut(),
    }};
    return form;
}

}  // namespace

// Reads the first four bytes directly, with no length to check against, so the caller must supply
// a full record. The reserved bytes are not kept.
CorrelationConfig::CorrelationConfig(const unsigned char* bytes)
    : LegacyConfig(bytes), windowSize(bytes[kWindowSizeByte]), windowOverlap(bytes[kWindowOverlapByte]),
      history(bytes[kHistoryByte]), minimumHistory(bytes[kMinimumHistoryByte])
{
}

CorrelationConfig::CorrelationConfig(const std::wstring& text) : LegacyConfig(text)
{
    correlationForm().Read(text, *this, TAVORIN_HERE);
}

void CorrelationConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    // Zero-filling the new space is what sets the reserved bytes 4-5 to 0. A default record is
    // written as 1, 1, 4, 1, 0, 0, behind whatever the vector already held.
    bytes.resize(start + GetLength(), 0);
    unsigned char* out = bytes.data() + start;
    out[kWindowSizeByte] = windowSize;
    out[kWindowOverlapByte] = windowOverlap;
    out[kHistoryByte] = history;
    out[kMinimumHistoryByte] = minimumHistory;
}

std::wstring CorrelationConfig::ToString() const { return correlationForm().Write(*this); }

text::Bounds CorrelationConfig::TextBounds(std::string& refusal) const { return correlationForm().Inside(*this, refusal); }

boost::program_options::options_description CorrelationConfig::GetOptionDescription() { return correlationForm().Describe(); }

}  // namespace tavorin
