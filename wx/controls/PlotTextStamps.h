// The axes write the same few labels and titles on every render, and the
// toolkit lays out and measures each text anew every time. Here each text
// keeps the pixels it changes: what they were before and after it was drawn
// over them, first on a patch of the plot's background, later wherever the
// toolkit drew it over something else. Where the pixels under the text are
// one of those befores again, its after is copied, which is exactly what
// drawing it there would give. Anywhere else the toolkit draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/gdicmn.h>

class wxColour;
class wxDC;
class wxString;
struct _cairo;

class PlotTextStamps {
public:
    // Writes text with its top-left corner at (x, y), turned by angle
    // degrees as wxDC::DrawRotatedText turns it, onto dc, which draws on an
    // image whose untouched pixels are the opaque colour background. True
    // when the text was copied from its stamp.
    bool Write(wxDC& dc, const wxString& text, int x, int y, double angle, const wxColour& background);
    // Draws text as Write places it, always through the toolkit.
    static void DrawThroughToolkit(wxDC& dc, const wxString& text, int x, int y, double angle);
    // Drops every stamp.
    void Clear();
    std::size_t Size() const { return stamps_.size(); }

    // A stamp not written within this many writes is dropped: an axis that
    // scrolls or rescales keeps meeting new labels, and its old ones rarely
    // come back, while the texts in view are written on every render.
    static constexpr std::uint64_t kIdleWrites = 1024;

private:
    struct Key {
        std::string text;
        std::string font;
        std::uint32_t foreground = 0;
        std::uint32_t background = 0;
        double angle = 0;
        int antialias = 0;
        unsigned long fontOptions = 0;
        bool operator<(const Key& other) const;
    };
    // The pixels of the box before and after the text was drawn over them.
    struct Variant {
        std::vector<std::uint32_t> before;
        std::vector<std::uint32_t> after;
    };
    struct Stamp {
        bool usable = false;
        // The pixels the text may change, relative to its anchor.
        wxRect box;
        std::vector<Variant> variants;
        // The count of writes at its last one.
        std::uint64_t lastWrite = 0;
    };

    // The text's box found on patches like the target's, and its first
    // variant: over the plot's background.
    static Stamp MakeStamp(wxDC& dc, _cairo* cr, const wxString& text, int x, int y, double angle, const Key& key,
                           unsigned long surfaceOptions);

    void DropIdle();

    std::map<Key, Stamp> stamps_;
    // Writes of stampable texts so far.
    std::uint64_t writes_ = 0;
    // The description of the font last seen, which the toolkit builds anew
    // on every call.
    wxFont font_;
    std::string fontKey_;
};
