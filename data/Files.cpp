/*
 * Moves and deletes files through the error-code overloads of std::filesystem, so failures
 * reported by the system come back as text and are logged as well. renameFile tries a plain rename
 * first and copies only if that fails, for instance across file systems, where a rename is not
 * possible.
 */
#include "data/Files.h"

#include <filesystem>
#include <system_error>

#include "data/Strings.h"
#include "dll/DebugLog.h"

namespace tavorin::utils {
namespace {

std::filesystem::path toPath(const std::wstring& path) { return std::filesystem::path(wstr2str(path)); }

}  // namespace

std::wstring renameFile(const std::wstring& from, const std::wstring& to)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::rename(toPath(from), toPath(to), error);
    if (!error) {
        return {};
    }
    TAVORIN_LOG(0, L"boost::rename failed, trying to copy and remove: " << str2wstr(error.message()));
    std::wstring result = L"Error renaming binary file: " + str2wstr(error.message());

    std::error_code fallbackError;
    fs::copy_file(toPath(from), toPath(to), fs::copy_options::overwrite_existing, fallbackError);
    if (!fallbackError) {
        // The source goes only after the copy succeeded, so a failed copy leaves it in place; an
        // error of the removal lands in the same variable.
        fs::remove(toPath(from), fallbackError);
    }
    if (fallbackError) {
        TAVORIN_LOG(0, L"boost::copy_file or boost::remove failed: " << str2wstr(fallbackError.message()));
        result = L"Error copying and removing binary file: " + str2wstr(fallbackError.message());
    }
    return result;
}

std::wstring removeFile(const std::wstring& path)
{
    std::error_code error;
    std::filesystem::remove(toPath(path), error);
    if (!error) {
        return {};
    }
    TAVORIN_LOG(0, L"boost::remove failed: " << str2wstr(error.message()));
    return L"Error removing temporary file: " + str2wstr(error.message());
}

}  // namespace tavorin::utils
