// The Roman stroke font of the system's GL toolkit library (freeglut 3.4),
// read from its exported table: only the data is used, drawing is ours.
#pragma once

namespace strokefont {

// The library's own layout of the table, field for field.
struct Point {
    float x;
    float y;
};

struct Stroke {
    int pointCount;
    const Point* points;
};

struct Glyph {
    float width;
    int strokeCount;
    const Stroke* strokes;
};

struct Font {
    const char* name;
    int glyphCount;
    float height;
    const Glyph* const* glyphs;
};

// The Roman font's table.
const Font& Roman();
// The glyph of a character, or null when the font has none for it (control
// characters, anything above 127).
const Glyph* RomanGlyph(unsigned character);
// How far drawing the character moves the matrix along X, in font units.
float RomanAdvance(unsigned character);

}  // namespace strokefont
