// Lists of nested records in a text form: the key repeated once per
// element, each element's text form in double quotes. Reading builds each
// element on its own; one that fails is logged and left out. For the
// sources of record classes only (it includes the option parser).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/TextForm.h"

namespace tavorin::nested {

// Logs an element that could not be built: "exception=<message>, for
// arguments="<text>"" at level 0.
void LogFailure(const debug::Source& source, const char* message, const std::wstring& text);

// Builds an element from its text, or nothing (nullptr) after logging why;
// may throw.
template <class Element>
using Builder = std::function<std::shared_ptr<Element>(const std::wstring&)>;

// A list of elements held by shared pointers; null elements are not
// written. With markEmpty an empty list is written as the key with an empty
// value, so that the text still shows the list.
template <class Owner, class Element>
text::Field<Owner> List(const std::string& key, std::vector<std::shared_ptr<Element>> Owner::*member,
                        const std::string& help, Builder<Element> build, bool markEmpty = false)
{
    namespace po = boost::program_options;
    return {key, help, [] { return po::value<std::vector<std::string>>()->composing(); },
            [key, member, markEmpty](std::wostream& out, const Owner& record) {
                const auto& list = record.*member;
                for (const auto& element : list) {
                    if (element) {
                        text::Item(out, key) << L'"' << element->ToString() << L'"';
                    }
                }
                if (markEmpty && list.empty()) {
                    text::Item(out, key) << L"\"\"";
                }
            },
            [key, member, build](const po::variables_map& values, Owner& record) {
                auto& list = record.*member;
                list.clear();
                if (values.count(key) == 0) {
                    return;
                }
                for (const std::string& element : values[key].as<std::vector<std::string>>()) {
                    const std::wstring text = utils::str2wstr(element);
                    try {
                        if (auto built = build(text)) {
                            list.push_back(std::move(built));
                        }
                    } catch (const std::exception& error) {
                        LogFailure(TAVORIN_HERE, error.what(), text);
                    }
                }
            }};
}

// The help text of a list key: "<what> (see below), surround its options
// with "quotes"".
std::string ListHelp(const std::string& what);

}  // namespace tavorin::nested
