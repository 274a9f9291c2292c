// File operations that report failures as text instead of throwing.
#pragma once

#include <string>

namespace tavorin::utils {

// Renames a file, falling back to copy and remove. Empty on success; a
// non-empty result means the rename itself failed (the fallback may still
// have moved the file).
std::wstring renameFile(const std::wstring& from, const std::wstring& to);

// Removes a file; a missing file is no error. Empty on success.
std::wstring removeFile(const std::wstring& path);

}  // namespace tavorin::utils
