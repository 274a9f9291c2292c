/*
 * Breaks a text form into words in one pass over its characters, undoing quotes and backslashes on
 * the way. The scan carries an escape flag, a single-quote flag and a depth of nested double
 * quotes; a lambda stores each finished word and resets them. The explicit instantiations provide
 * the code that the header's extern template declarations link against.
 */
#include "data/CommandLine.h"

namespace tavorin::utils {

template unsigned int checkBounds<unsigned int>(unsigned int, unsigned int, unsigned int);
template int checkBounds<int>(int, int, int);
template float checkBounds<float>(float, float, float);
template double checkBounds<double>(double, double, double);

std::vector<std::wstring> splitCommandLine(const std::wstring& text, const wchar_t& separator)
{
    std::vector<std::wstring> words;
    std::wstring word;
    bool escaped = false;
    bool singleQuoted = false;
    int doubleDepth = 0;
    // Characters read inside single quotes: exactly 1 means an empty '' pair,
    // whose word is left out so that its option keeps its default.
    int singleQuotedCount = 0;

    // Empty words are dropped, so a run of separators adds nothing. For name='' only the closing
    // quote is counted, which leaves the count at 1 and drops the whole word, name= included.
    const auto endWord = [&] {
        if (!word.empty() && singleQuotedCount != 1) {
            words.push_back(word);
        }
        word.clear();
        escaped = false;
        singleQuoted = false;
        doubleDepth = 0;
        singleQuotedCount = 0;
    };

    for (const wchar_t c : text) {
        if (!escaped) {
            if (c == L'\\') {
                escaped = true;
                // An escaped character is content: '\'' is no empty pair.
                if (singleQuoted && doubleDepth == 0) {
                    ++singleQuotedCount;
                }
                // The nested text is unquoted again later, so its backslashes must survive this
                // pass.
                if (doubleDepth > 0) {
                    word.push_back(c);
                }
                continue;
            }
            if (singleQuoted && doubleDepth == 0) {
                ++singleQuotedCount;
                if (c == L'\'') {
                    singleQuoted = false;
                } else {
                    word.push_back(c);
                }
                continue;
            }
            if (c == L'\'') {
                singleQuoted = !singleQuoted;
                if (doubleDepth > 0) {
                    word.push_back(c);
                }
                continue;
            }
            // A quote opens a level only directly after =. The outermost pair is dropped and inner
            // pairs are kept: a="b="c"" becomes a=b="c".
            if (c == L'"') {
                if (singleQuoted) {
                    word.push_back(c);
                } else if (!word.empty() && word.back() == L'=') {
                    ++doubleDepth;
                    if (doubleDepth != 1) {
                        word.push_back(c);
                    }
                } else if (doubleDepth > 0) {
                    --doubleDepth;
                    if (doubleDepth != 0) {
                        word.push_back(c);
                    }
                }
                continue;
            }
        }
        if (c == separator && doubleDepth == 0 && !singleQuoted) {
            endWord();
        } else {
            word.push_back(c);
            escaped = false;
        }
    }
    endWord();
    return words;
}

}  // namespace tavorin::utils
