/*
 * Converts the description of one body segment to and from a line of text. A single table of named
 * options ties each option to a member, and reading, writing and the option listing all go through
 * it, so the three agree on names. Input that arrives as separate words is first joined into one
 * text and then takes the same path as a whole line.
 */
#include "wx/files/BodySettings.h"

#include <utility>

#include "data/TextForm.h"

namespace {

namespace text = tavorin::text;

// Built on the first call and shared from then on, so its use does not depend on the order in
// which static objects of different files are initialized. A new member needs an entry here to be
// read, written and listed.
const text::Form<BodySettings>& form()
{
    // A bad stored segment is an error worth seeing at the default level.
    static const text::Form<BodySettings> form{
        "BodySettings",
        {
            text::Text("name", &BodySettings::name, L"", "body part name"),
            text::Unsigned("nodeID", &BodySettings::nodeID, 0, "Node ID of node on the body part"),
            text::Unsigned("length", &BodySettings::length, 0, "length of body part in tracker"),
            text::Unsigned("width", &BodySettings::width, 0, "width of body part in tracker"),
            text::Unsigned("depth", &BodySettings::depth, 0, "depth of body part in tracker"),
            text::Unsigned("orientation", &BodySettings::orientation, 0,
                           "orientation of body part (0 = none , 1 = 180 degrees around X-axis, 2 = 180 degrees "
                           "around Y-axis , 3 = 180 degrees around Z-axis)"),
        },
        nullptr,
        0};
    return form;
}

// Words joined again for the text parser, each quoted so that it stays one
// word.
std::wstring joinWords(const std::vector<std::wstring>& words)
{
    std::wstring text;
    for (const auto& word : words) {
        if (!text.empty()) {
            text += L' ';
        }
        text += tavorin::utils::escapeVmString(word);
    }
    return text;
}

}  // namespace

BodySettings::BodySettings(std::wstring segmentName, std::uint32_t node, std::uint32_t segmentLength,
                           std::uint32_t segmentWidth, std::uint32_t segmentDepth, std::uint32_t mounting)
    : name(std::move(segmentName)), nodeID(node), length(segmentLength), width(segmentWidth), depth(segmentDepth),
      orientation(mounting)
{
}

BodySettings::BodySettings(const std::vector<std::wstring>& words) : BodySettings(joinWords(words)) {}

// The default member values are in place before the body runs, so the form reads into a fully
// initialized object.
BodySettings::BodySettings(const std::wstring& text) { form().Read(text, *this, TAVORIN_HERE); }

std::wstring BodySettings::ToString() const { return form().Write(*this); }

void BodySettings::UpdateSettings(const BodySettings& other) { *this = other; }

boost::program_options::options_description BodySettings::GetOptionDescription()
{
    return text::Recaption("Allowed bodySettings options", form().Describe());
}
