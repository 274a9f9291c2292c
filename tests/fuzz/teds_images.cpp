// Fuzz target for TEDS data sheets: the input is a transducer's compiled
// 1-Wire memory image. The transducer walks and prints the whole data sheet, and every
// decoder is run over the same bytes; the cursor must never pass the end and
// must stand at it once a field ran out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "teds/TEDSException.h"
#include "teds/TEDSParser.h"
#include "teds/TedsStreams.h"

namespace {

// The comparison stops at the terminator of a text shorter than the prefix, which then does not
// match.
bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Accepts two outcomes: a sheet that holds exactly one error, the template one, and still prints
// something, or a TEDSParseException with that same message. Another exception type passes through
// and ends the run.
void WalkAndPrint(const std::vector<std::uint8_t>& image)
{
    try {
        const auto sheet = tavorin::test::WalkDataSheet(image);
        const auto& errors = sheet->GetErrors();
        // The size is tested first, so front() is not reached on an empty list.
        if (errors.size() != 1 || !StartsWith(errors.front().c_str(), "Failed to parse TEDS template")) {
            __builtin_trap();
        }
        if (sheet->Print().empty()) {
            __builtin_trap();
        }
    } catch (const TEDSParseException& e) {
        if (!StartsWith(e.what(), "Failed to parse TEDS template: ")) {
            __builtin_trap();
        }
    }
}

// Runs the decoder picked by kind and returns whether it succeeded; the decoded values are
// dropped, since the caller judges only the cursor.
bool Decode(TEDSParser& parser, unsigned kind, unsigned count)
{
    std::uint32_t value = 0;
    double number = 0;
    TEDSDate date;
    std::string text;
    // count % 8 asks for at most 7 characters, one fewer than fit here.
    char characters[8] = {};
    switch (kind) {
    case 0:
        return parser.ParseBits(count, value);
    case 1:
        return parser.ParseUnInt(count, value);
    case 2:
        return parser.ParseChr5(count % 8, characters);
    case 3:
        return parser.ParseChr5(count % 8, text);
    case 4:
        return parser.ParseDate(count, date);
    case 5:
        return parser.ParseConRes(count, 15, 0.5, number);
    default:
        return parser.ParseConRelRes(count, 5e-7, 1.5e-4, number);
    }
}

// Cycles through the seven decoders on one parser until a field fails. The loop has no other exit,
// so it relies on the changing counts to use up the image.
void SweepDecoders(const std::vector<std::uint8_t>& image)
{
    TEDSParser parser(image);
    const std::size_t end = 8 * image.size();
    for (unsigned step = 0;; ++step) {
        const std::size_t before = parser.GetBitPosition();
        // Counts run from 0 to 32, the width of the integer value. Adding step varies them on
        // repeated bytes: a byte of 40 at step 3 gives 43 % 33 = 10. An empty image takes the
        // other branch, as there is no byte to index.
        const unsigned count = image.empty() ? step % 33 : (image[step % image.size()] + step) % 33;
        const bool ok = Decode(parser, step % 7, count);
        const std::size_t after = parser.GetBitPosition();
        if (after < before || after > end) {
            __builtin_trap();
        }
        if (!ok) {
            // Starts at 1 so that the zero-bit read has to store 0 to pass. After a failed field
            // the cursor stands at the end, where reading no bits still succeeds and reading one
            // bit fails.
            std::uint32_t value = 1;
            if (after != end || !parser.ParseBits(0, value) || value != 0 || parser.ParseBits(1, value)) {
                __builtin_trap();
            }
            return;
        }
        (void)parser.LogMessageAddBitPrefix("m", count);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> image(data, data + size);
    WalkAndPrint(image);
    // Builds its own parser, so the sweep starts at the first bit however the walk ended.
    SweepDecoders(image);
    return 0;
}
