// Lets a public header declare GetOptionDescription without including the
// option parser; sources that call it include <boost/program_options.hpp>.
#pragma once

#include <string>

namespace boost::program_options {
class options_description;
}

namespace tavorin::text {

// Whether a record's values lie inside the bounds its text form reads them
// with. Unknown where only writing and reading the text can tell (fields
// whose reading is a routine of their own, values the parser may wrap).
enum class Bounds : unsigned char { Inside, Outside, Unknown };

// Checks the parts of a record in turn: the first part outside decides (its
// refusal is the one kept), else any unknown part leaves the whole unknown.
class BoundsCheck {
public:
    explicit BoundsCheck(std::string& refusal) : refusal_(refusal) {}

    // Takes a part's answer; true while the whole may still be inside.
    bool Add(Bounds part)
    {
        if (part == Bounds::Unknown && result_ == Bounds::Inside) {
            result_ = Bounds::Unknown;
        } else if (part == Bounds::Outside) {
            result_ = Bounds::Outside;
        }
        return result_ != Bounds::Outside;
    }
    std::string& Refusal() const { return refusal_; }
    Bounds Result() const { return result_; }

private:
    std::string& refusal_;
    Bounds result_ = Bounds::Inside;
};

// A record read as its parts are read, base part first: the first part's
// answer, then the next part's unless the first is outside.
template <class Next>
Bounds Then(Bounds first, Next&& next)
{
    if (first == Bounds::Outside) {
        return first;
    }
    const Bounds second = next();
    return second == Bounds::Inside ? first : second;
}

}  // namespace tavorin::text
