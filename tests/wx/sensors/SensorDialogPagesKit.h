// What the sensor dialogs' fixtures read back from a dialog: its page book,
// the pages it recorded per panel, and the main window's log lines.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/string.h>

#include "wx/frame/TavorinStudio.h"

namespace studio::test {

// The panel names of the book's pages, in page order; none without a book.
inline std::vector<std::string> BookPageNames(const wxBookCtrlBase* book)
{
    std::vector<std::string> names;
    if (book != nullptr) {
        for (std::size_t page = 0; page < book->GetPageCount(); ++page) {
            names.push_back(book->GetPage(page)->GetName().ToStdString());
        }
    }
    return names;
}

// The panel name of the book's current page; empty without a book or page.
inline std::string ShownBookPage(const wxBookCtrlBase* book)
{
    return book != nullptr && book->GetCurrentPage() != nullptr ? book->GetCurrentPage()->GetName().ToStdString()
                                                                 : "";
}

// A dialog's page index per panel name, as plain strings.
inline std::vector<std::pair<std::string, unsigned long>> PanelPageList(
    const std::map<wxString, unsigned long>& panelPages)
{
    std::vector<std::pair<std::string, unsigned long>> pages;
    for (const auto& [panel, index] : panelPages) {
        pages.emplace_back(panel.ToStdString(), index);
    }
    return pages;
}

// The main window's log lines from `mark` on.
inline std::vector<std::pair<LogLevels, std::string>> LogLinesFrom(const TavorinStudio& frame, std::size_t mark)
{
    std::vector<std::pair<LogLevels, std::string>> lines;
    const auto all = frame.GetLogLines();
    for (std::size_t index = mark; index < all.size(); ++index) {
        lines.emplace_back(all[index].first, all[index].second.ToStdString());
    }
    return lines;
}

}  // namespace studio::test
