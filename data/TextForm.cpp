#include "data/TextForm.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace tavorin::text {
namespace {

// The option parser composes its error messages by replacing placeholders
// such as "%value%" until none is left, so a value that itself holds its
// placeholder never ends. Values from a text form may hold anything: no '%'
// of theirs reaches the message.
void neutralisePlaceholders(po::error_with_option_name& error)
{
    struct Access : po::error_with_option_name {
        static auto Substitutions() { return &Access::m_substitutions; }
    };
    for (auto& substitution : error.*Access::Substitutions()) {
        std::replace(substitution.second.begin(), substitution.second.end(), '%', '#');
    }
}

[[noreturn]] void fail(const char* reason, const std::string& className, const debug::Source& source, int errorLevel)
{
    const std::string message = className + " exception: " + reason;
    TAVORIN_LOG_FROM(errorLevel, source, utils::str2wstr(message));
    throw std::runtime_error(message);
}

// The parser's default line length, half of it for the help column.
po::options_description captioned(const std::string& caption)
{
    const unsigned kLineLength = po::options_description::m_default_line_length;
    return po::options_description(caption, kLineLength, kLineLength / 2);
}

}  // namespace

po::options_description Describe(const std::string& className) { return captioned(className + " allowed options"); }

po::options_description Describe(const std::string& className, const po::options_description& base)
{
    po::options_description description = Describe(className);
    description.add(base);
    return description;
}

po::options_description Recaption(const std::string& caption, const po::options_description& description)
{
    po::options_description recaptioned = captioned(caption);
    for (const auto& option : description.options()) {
        recaptioned.add(option);
    }
    return recaptioned;
}

po::variables_map Parse(const po::options_description& description, const std::wstring& text,
                        const std::string& className, const debug::Source& source, int errorLevel)
{
    po::variables_map values;
    try {
        std::vector<std::string> words;
        for (const auto& word : utils::splitCommandLine(text, L' ')) {
            words.push_back(utils::wstr2str(word));
        }
        po::store(po::command_line_parser(words).options(description).allow_unregistered().run(), values);
        po::notify(values);
    } catch (po::error_with_option_name& error) {
        neutralisePlaceholders(error);
        fail(error.what(), className, source, errorLevel);
    } catch (const std::exception& error) {
        fail(error.what(), className, source, errorLevel);
    }
    return values;
}

}  // namespace tavorin::text
