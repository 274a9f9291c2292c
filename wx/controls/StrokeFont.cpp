#include "wx/controls/StrokeFont.h"

// The toolkit library exports the table under this name; no initialisation
// of that library is needed to read it.
extern "C" const strokefont::Font fgStrokeRoman;

namespace strokefont {

const Font& Roman() { return fgStrokeRoman; }

const Glyph* RomanGlyph(unsigned character)
{
    const Font& font = Roman();
    if (character >= static_cast<unsigned>(font.glyphCount) || character > 127) {
        return nullptr;
    }
    // Control characters have no entry.
    return font.glyphs[character];
}

float RomanAdvance(unsigned character)
{
    const Glyph* glyph = RomanGlyph(character);
    return glyph == nullptr ? 0.0f : glyph->width;
}

}  // namespace strokefont
