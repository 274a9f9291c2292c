// Fuzz target for the update document as the update server sends it: the
// text is either refused with a reason and the held document untouched, or
// read as a document whose stored form reads back to the same document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "wx/app/UpdateFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    UpdateFile held;
    held.software.push_back({"held", "1", ""});
    const UpdateFile before = held;
    std::string error;
    if (!ReadUpdateFile(text, held, error)) {
        if (error.empty() || !(held == before)) {
            __builtin_trap();
        }
        return 0;
    }
    UpdateFile again;
    if (!ReadUpdateFile(WriteUpdateFile(held), again, error) || !(again == held)) {
        __builtin_trap();
    }
    return 0;
}
