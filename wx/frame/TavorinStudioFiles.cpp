// File names as the dialogs judge them: the log file type by extension and
// the file dialog's filter that fits a name.
#include <wx/arrstr.h>
#include <wx/filedlg.h>
#include <wx/tokenzr.h>

#include "dll/LogSettings.h"
#include "wx/frame/TavorinStudio.h"

namespace {

bool IsCompressionExtension(const wxString& extension)
{
    return extension == "gz" || extension == "bz2" || extension == "z";
}

// The lower-cased text after the last "." (the whole name without one);
// after a compression suffix the extension before it, when that is not empty.
wxString ExtensionOf(const wxString& name)
{
    const wxString extension = name.AfterLast('.').Lower();
    if (!IsCompressionExtension(extension)) {
        return extension;
    }
    const wxString inner = name.BeforeLast('.').AfterLast('.').Lower();
    return inner.empty() ? extension : inner;
}

}  // namespace

tavorin::LogFileType GetFileTypeFromStr(const wxString& name)
{
    const wxString extension = ExtensionOf(name);
    if (extension == "tvlog") {
        return tavorin::LOG_FILE_TVLOG;
    }
    if (extension == "csv") {
        return tavorin::LOG_FILE_CSV;
    }
    if (extension == "bvh") {
        return tavorin::LOG_FILE_BVH;
    }
    if (extension == "mat") {
        return tavorin::LOG_FILE_MAT;
    }
    if (extension == "v3d" || extension == "visual3d") {
        return tavorin::LOG_FILE_V3D;
    }
    return tavorin::LOG_FILE_BY_EXTENSION;
}

int FilterIndexForName(const wxString& wildcard, const wxString& name, int current)
{
    if (name.empty()) {
        return 0;
    }
    const wxString extension = ExtensionOf(name);
    wxArrayString descriptions;
    wxArrayString filters;
    const int count = wxParseCommonDialogsFilter(wildcard, descriptions, filters);
    for (int index = 0; index < count; ++index) {
        wxStringTokenizer patterns(filters[static_cast<size_t>(index)], ";");
        while (patterns.HasMoreTokens()) {
            const wxString pattern = patterns.GetNextToken().AfterFirst('.').Lower();
            if (pattern.StartsWith(extension) || pattern.StartsWith("*")) {
                return index;
            }
        }
    }
    return current;
}

void SetFilterIndexFromName(wxFileDialog& dialog, const wxString& name)
{
    dialog.SetFilterIndex(FilterIndexForName(dialog.GetWildcard(), name, dialog.GetFilterIndex()));
}
