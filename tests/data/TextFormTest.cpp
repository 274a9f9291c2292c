// The text-form machinery, through small records made only for the tests.
#include "data/TextForm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/LogCapture.h"

namespace tavorin {
namespace {

// The member initializers hold the same values as the defaults in leafForm(). The text constructor
// starts from these values and lets the form read over them, so a changed default has to be
// changed in both places.
struct Leaf {
    std::wstring name = L"leaf";
    std::vector<unsigned char> payload;

    Leaf() = default;
    explicit Leaf(const std::wstring& text);
    std::wstring ToString() const;
};

// Holds one Leaf by value and one behind a pointer, so both kinds of nested member pass through
// the form. A null pointer is a valid state and stays null through writing and reading.
struct Branch {
    unsigned weight = 1;
    Leaf leaf;
    std::shared_ptr<Leaf> optional;

    Branch() = default;
    explicit Branch(const std::wstring& text);
    std::wstring ToString() const;
};

// Has a member for the field kinds of the form: flag, signed and unsigned numbers, floating point,
// and lists both of shared pointers and of plain values. narrow is only 8 bits wide although it is
// parsed as a wider number.
struct Tree {
    bool flag = false;
    unsigned small = 5;
    std::uint8_t narrow = 7;
    int offset = -3;
    float gain = 0.5f;
    double scale = 2.0;
    unsigned version = 0;
    // Written only when version is at least 1, so a test that wants this value to survive a round
    // trip must also raise version.
    unsigned laterOnly = 9;
    std::vector<std::shared_ptr<Branch>> branches;
    std::vector<Leaf> leaves;

    Tree() = default;
    explicit Tree(const std::wstring& text);
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

const text::Form<Leaf>& leafForm()
{
    // A local static is built once, on the first call, and shared by each later read and write.
    // The record's own functions can therefore use it without depending on the order in which
    // globals are set up.
    static const text::Form<Leaf> form{"Leaf", {
        text::Text("name", &Leaf::name, L"leaf", "name of the leaf"),
        text::Bytes("payload", &Leaf::payload, "raw bytes"),
    }};
    return form;
}
// The member initializers have run before Read is given *this. TAVORIN_HERE is expanded here and
// not inside the form, because a parse error is logged with this place as its source.
Leaf::Leaf(const std::wstring& text) { leafForm().Read(text, *this, TAVORIN_HERE); }
std::wstring Leaf::ToString() const { return leafForm().Write(L"Leaf", *this); }

const text::Form<Branch>& branchForm()
{
    static const text::Form<Branch> form{"Branch", {
        text::Unsigned("weight", &Branch::weight, 1, "weight"),
        text::Nested("leaf", &Branch::leaf, "the leaf"),
        text::Nested("optional", &Branch::optional, "another leaf, if any"),
    }};
    return form;
}
Branch::Branch(const std::wstring& text) { branchForm().Read(text, *this, TAVORIN_HERE); }
std::wstring Branch::ToString() const { return branchForm().Write(L"Branch", *this); }

const text::Form<Tree>& treeForm()
{
    // The order of the entries is the order in which the keys are written. A pair in braces is an
    // inclusive range: small takes 1 and 255 but refuses 0. Cut() makes narrow keep the low bits
    // where an unmarked narrow member would refuse the number, and WrittenWhen() asks the record
    // at each writing whether the key appears.
    static const text::Form<Tree> form{"Tree", {
        text::Flag("flag", &Tree::flag, false, "a flag"),
        text::Unsigned("small", &Tree::small, 5, {1, 255}, "small number 1-255"),
        text::Unsigned("narrow", &Tree::narrow, 7, "kept in 8 bits").Cut(),
        text::Signed("offset", &Tree::offset, -3, {-100, 100}, "offset"),
        text::Float("gain", &Tree::gain, 0.5f, {0.0f, 1.0f}, "gain 0-1"),
        text::Double("scale", &Tree::scale, 2.0, "scale"),
        text::Unsigned("version", &Tree::version, 0, "version"),
        text::Unsigned("laterOnly", &Tree::laterOnly, 9, "only from version 1")
            .WrittenWhen([](const Tree& tree) { return tree.version >= 1; }),
        text::NestedList("branch", &Tree::branches, "branches, in order"),
        text::NestedList("leaf", &Tree::leaves, "leaves, in order"),
    }};
    return form;
}
Tree::Tree(const std::wstring& text) { treeForm().Read(text, *this, TAVORIN_HERE); }
std::wstring Tree::ToString() const { return treeForm().Write(L"Tree", *this); }
boost::program_options::options_description Tree::GetOptionDescription() { return treeForm().Describe(); }

std::string narrow(const std::wstring& text) { return utils::wstr2str(text); }

// With version 0 the key laterOnly is absent, and with version 1 it appears at its place in the
// table. The two empty lists add no key in either text.
TEST(TextForm, WritesKeysInTableOrder)
{
    EXPECT_EQ(narrow(Tree().ToString()),
              "Tree --flag=false --small=5 --narrow=7 --offset=-3 --gain=0.5 --scale=2 --version=0");
    Tree tree;
    tree.version = 1;
    EXPECT_EQ(narrow(tree.ToString()),
              "Tree --flag=false --small=5 --narrow=7 --offset=-3 --gain=0.5 --scale=2 --version=1 --laterOnly=9");
}

// The text's first word is not compared with the form's class name, and unknown keys and loose
// words are passed over. What remains of the second text is --small=9, so it must give the same
// record as that key alone.
TEST(TextForm, ClassNameAloneGivesDefaultsAndOtherClassWordsAreAccepted)
{
    const Tree defaults(L"Tree");
    EXPECT_EQ(defaults.ToString(), Tree().ToString());
    const Tree other(L"SomethingElse --small=9 --unknownKey=3 stray");
    EXPECT_EQ(other.small, 9u);
    EXPECT_EQ(other.ToString(), Tree(L"Tree --small=9").ToString());
}

// Sends values at the edges of their ranges through text and back: 255 fills narrow, -100 is the
// lower bound of offset, and 4000000000 is too large for a signed 32-bit number.
TEST(TextForm, ReadsBackWhatItWrites)
{
    Tree tree;
    tree.flag = true;
    tree.small = 200;
    tree.narrow = 255;
    tree.offset = -100;
    tree.gain = 0.25f;
    tree.scale = -1.5e-7;
    // Without a version of 1 or more, laterOnly would not be written and the copy would come back
    // with the default 9.
    tree.version = 2;
    tree.laterOnly = 4000000000u;
    auto branch = std::make_shared<Branch>();
    branch->weight = 3;
    // Quotes, a backslash and spaces sit two levels deep, in a leaf within a branch within the
    // tree, so they must survive the quoting of both enclosing levels.
    branch->leaf.name = L"it's \"quoted\" \\ and spaced";
    // The zero byte in the middle shows that the payload is not cut off at a terminator, and 0x01
    // that leading zeros of a byte are kept.
    branch->leaf.payload = {0x01, 0xAB, 0x00, 0xFF, 0x10};
    branch->optional = std::make_shared<Leaf>();
    branch->optional->name = L"x y";
    tree.branches = {branch, std::make_shared<Branch>()};
    tree.leaves.resize(1);
    tree.leaves[0].name = L"\u00E9t\u00E9";

    const std::wstring text = tree.ToString();
    const Tree back(text);
    // Equal texts alone would not reveal a value lost in the first writing, since the second
    // writing would lack it too. The checks below therefore compare members with the values put
    // in.
    EXPECT_EQ(back.ToString(), text);
    ASSERT_EQ(back.branches.size(), 2u);
    EXPECT_EQ(back.branches[0]->leaf.name, branch->leaf.name);
    EXPECT_EQ(back.branches[0]->leaf.payload, branch->leaf.payload);
    ASSERT_NE(back.branches[0]->optional, nullptr);
    EXPECT_EQ(back.branches[0]->optional->name, L"x y");
    // The second branch was written with a null pointer. Reading must leave it null and not make a
    // default Leaf, which would show up as an extra key in the next writing.
    EXPECT_EQ(back.branches[1]->optional, nullptr);
    EXPECT_EQ(back.leaves[0].name, L"\u00E9t\u00E9");
    EXPECT_EQ(back.laterOnly, 4000000000u);
}

// An empty name does not survive the round trip: the record read back has "leaf" again. Code that
// needs to tell an empty text from the default cannot rely on this field kind.
TEST(TextForm, EmptyTextReadsBackAsTheDefault)
{
    Leaf leaf;
    leaf.name = L"";
    EXPECT_EQ(Leaf(leaf.ToString()).name, L"leaf");
}

TEST(TextForm, NarrowMembersKeepTheirLowBits)
{
    // 300 is 256 + 44, so the low 8 bits hold 44. No range error is raised because the field is
    // marked Cut().
    EXPECT_EQ(Tree(L"Tree --narrow=300").narrow, 44);
}

// A shortened key works as long as it fits one key only: gai can only be gain, while s would fit
// both small and scale and is refused in the next test. Flags take words such as yes and off, in
// upper case too.
TEST(TextForm, KeysMayBeAbbreviatedAndValuesMayFollow)
{
    EXPECT_EQ(Tree(L"Tree --gai=0.75").gain, 0.75f);
    EXPECT_EQ(Tree(L"Tree --small 8").small, 8u);
    EXPECT_TRUE(Tree(L"Tree --flag=YES").flag);
    EXPECT_FALSE(Tree(L"Tree --flag=off").flag);
}

// Errors found while parsing are caught by the form, logged once and thrown again as a
// runtime_error whose message starts with the class name. Range errors take another path, shown
// further below.
TEST(TextForm, ParseErrorsAreLoggedAndThrownWithTheClassName)
{
    const struct {
        std::wstring text;
        std::string reasonPart;
    } cases[] = {
        {L"Tree --small=1 --small=2", "small"},  // given twice
        {L"Tree --small=abc", "small"},          // not a number
        {L"Tree --flag=maybe", "flag"},          // not a boolean
        {L"Tree --s=1", "s"},                    // a prefix of several keys
        {L"Tree --small=", "small"},             // no value
        {L"Tree --small=%value%", "#value#"},    // a value holding the parser's own placeholder
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the count of one line below from including lines of
        // earlier cases.
        test::LogCapture log(-1);
        try {
            Tree tree(c.text);
            ADD_FAILURE() << "accepted " << narrow(c.text);
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // Finding the prefix at position 0 with the search limited to that position is a test
            // for "starts with".
            EXPECT_EQ(message.rfind("Tree exception: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reasonPart), std::string::npos) << message;
            // ASSERT and not EXPECT, since the next lines index the first log line, which must
            // exist.
            ASSERT_EQ(log.Lines().size(), 1u);
            test::LogLine line;
            ASSERT_TRUE(test::ParseLogLine(log.Lines()[0], line));
            EXPECT_EQ(line.text, message);
            // The file is that of the constructor that used TAVORIN_HERE, not that of the form
            // which does the logging.
            EXPECT_EQ(line.file, "tests/data/TextFormTest.cpp");
        }
    }
}

// The same kind of error is logged at level -1 but not at -2. The level decides only about the log
// line; the exception is thrown either way.
TEST(TextForm, ParseErrorsAreQuietBelowTheirLevel)
{
    test::LogCapture log(-2);
    EXPECT_THROW(Tree(L"Tree --small=x"), std::runtime_error);
    EXPECT_TRUE(log.Lines().empty());
}

// A number that parses but lies outside its range gives the bare range message, without the class
// name in front and without a log line. Callers that match on these messages depend on that.
TEST(TextForm, BoundErrorsReachTheCallerUnchangedAndUnlogged)
{
    const struct {
        std::wstring text;
        const char* message;
    } cases[] = {
        {L"Tree --small=0", "number=0 out of range[1,255]"},
        {L"Tree --small=-1", "number=4294967295 out of range[1,255]"},
        {L"Tree --offset=101", "number=101 out of range[-100,100]"},
        {L"Tree --gain=1.5", "number=1.5 out of range[0,1]"},
    };
    for (const auto& c : cases) {
        // Parse errors already show at level -1, so at level 3 an empty capture means that nothing
        // was logged and not that the level hid it.
        test::LogCapture log(3);
        try {
            Tree tree(c.text);
            ADD_FAILURE() << "accepted " << narrow(c.text);
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_TRUE(log.Lines().empty());
    }
}

// The default shown for small comes from the table entry, not from a record. laterOnly is listed
// although a record of version 0 does not write it, because the description is made without any
// record.
TEST(TextForm, DescriptionCarriesCaptionKeysDefaultsAndHelp)
{
    const auto description = Tree::GetOptionDescription();
    std::ostringstream printed;
    printed << description;
    const std::string text = printed.str();
    EXPECT_EQ(text.rfind("Tree allowed options:", 0), 0u) << text;
    EXPECT_NE(text.find("--small arg (=5)"), std::string::npos) << text;
    EXPECT_NE(text.find("small number 1-255"), std::string::npos);
    EXPECT_NE(text.find("--branch arg"), std::string::npos);
    // The false turns off matching by prefix, so the option must exist under its full name.
    EXPECT_NE(description.find_nothrow("laterOnly", false), nullptr);
}

// Numbers kept in members of other widths than the parsed type.
enum class Mode : std::uint8_t { Off = 0, On = 1 };

// The members differ from the parsed types in width, in sign or in both. Declaring the text
// constructor removes the default one, so the tests get a default record by reading the bare class
// name.
struct Gauge {
    std::uint8_t level = 0;
    std::int16_t offset = 0;
    std::int32_t source = 0;
    unsigned count = 0;
    std::uint64_t total = 0;
    std::uint8_t wrapped = 0;
    Mode mode = Mode::Off;
    std::uint8_t bounded = 0;
    unsigned fromSigned = 0;
    long long wide = 0;
    std::uint64_t wideFromSigned = 0;

    explicit Gauge(const std::wstring& text);
};

const text::Form<Gauge>& gaugeForm()
{
    // Only bounded has a range of its own. For the other plain numbers the range follows from what
    // the member can hold, for example 0 to 255 for level; wrapped is exempt through Cut() and
    // mode because it is an enumeration.
    static const text::Form<Gauge> form{"Gauge", {
        text::Unsigned("level", &Gauge::level, 0, "level"),
        text::Signed("offset", &Gauge::offset, 0, "offset"),
        text::Unsigned("source", &Gauge::source, 0, "source"),
        text::Unsigned("count", &Gauge::count, 0, "count"),
        text::Unsigned("total", &Gauge::total, 0, "total"),
        text::Unsigned("wrapped", &Gauge::wrapped, 0, "wrapped").Cut(),
        text::Unsigned("mode", &Gauge::mode, 0, "mode"),
        text::Unsigned("bounded", &Gauge::bounded, 0, {0, 100}, "bounded"),
        text::Signed("fromSigned", &Gauge::fromSigned, 0, "fromSigned"),
        text::Signed("wide", &Gauge::wide, 0, "wide"),
        text::Signed("wideFromSigned", &Gauge::wideFromSigned, 0, "wideFromSigned"),
    }};
    return form;
}
Gauge::Gauge(const std::wstring& text) { gaugeForm().Read(text, *this, TAVORIN_HERE); }

TEST(TextForm, NarrowingWithoutBoundsIsRefusedUnlessMarkedCut)
{
    // Without an error the text is accepted and the member holds the value.
    const struct {
        const wchar_t* text;
        const char* error;
        // Returns long long so that one table can compare members of every width. It is null in
        // the cases that expect an error, where it is not called and value is not looked at.
        std::function<long long(const Gauge&)> member;
        long long value;
    } cases[] = {
        {L"Gauge --level=255", nullptr, [](const Gauge& g) { return g.level; }, 255},
        {L"Gauge --level=256", "number=256 out of range[0,255]", nullptr, 0},
        {L"Gauge --level=-1", "number=4294967295 out of range[0,255]", nullptr, 0},
        {L"Gauge --offset=-32768", nullptr, [](const Gauge& g) { return g.offset; }, -32768},
        {L"Gauge --offset=40000", "number=40000 out of range[-32768,32767]", nullptr, 0},
        {L"Gauge --source=2147483647", nullptr, [](const Gauge& g) { return g.source; }, 2147483647},
        {L"Gauge --source=4294967295", "number=4294967295 out of range[-2147483648,2147483647]", nullptr, 0},
        {L"Gauge --fromSigned=-1", "number=-1 out of range[0,4294967295]", nullptr, 0},
        {L"Gauge --wideFromSigned=-1", "number=-1 out of range[0,9223372036854775807]", nullptr, 0},
        {L"Gauge --wideFromSigned=2147483647", nullptr,
         [](const Gauge& g) { return static_cast<long long>(g.wideFromSigned); }, 2147483647},
        // Members that hold every parsed value, enumerations and bounded
        // fields are not narrowing.
        {L"Gauge --count=4294967295", nullptr, [](const Gauge& g) { return g.count; }, 4294967295LL},
        {L"Gauge --total=4294967295", nullptr, [](const Gauge& g) { return static_cast<long long>(g.total); },
         4294967295LL},
        {L"Gauge --wide=-5", nullptr, [](const Gauge& g) { return g.wide; }, -5},
        {L"Gauge --mode=1", nullptr, [](const Gauge& g) { return static_cast<long long>(g.mode); }, 1},
        {L"Gauge --bounded=101", "number=101 out of range[0,100]", nullptr, 0},
        // Cut on purpose: the low bits.
        {L"Gauge --wrapped=300", nullptr, [](const Gauge& g) { return g.wrapped; }, 44},
        {L"Gauge --wrapped=-1", nullptr, [](const Gauge& g) { return g.wrapped; }, 255},
    };
    for (const auto& c : cases) {
        test::LogCapture log(3);
        // Accepted texts are checked by value alone. If one were refused, the exception would
        // leave the test body and fail the test.
        if (c.error == nullptr) {
            EXPECT_EQ(c.member(Gauge(c.text)), c.value) << narrow(c.text);
            continue;
        }
        try {
            Gauge gauge(c.text);
            ADD_FAILURE() << "accepted " << narrow(c.text);
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        EXPECT_TRUE(log.Lines().empty()) << narrow(c.text);
    }
}

// The bounds answered from the members agree with the text form read back:
// Outside where the reading refuses the written value, Unknown only where
// the parser wraps a negative number into an unsigned one.
TEST(TextForm, BoundsFromTheMembersAgreeWithTheTextReadBack)
{
    // Each case changes one member of a default record, so the expected answer can only come from
    // that member. For example, 1 << 40 fits a 64-bit member but not the 32-bit number the parser
    // reads, which makes it Outside.
    const struct {
        const char* name;
        std::function<void(Gauge&)> set;
        text::Bounds bounds;
    } cases[] = {
        {"defaults", [](Gauge&) {}, text::Bounds::Inside},
        {"full narrow member", [](Gauge& g) { g.level = 255; }, text::Bounds::Inside},
        {"bounded at its end", [](Gauge& g) { g.bounded = 100; }, text::Bounds::Inside},
        {"bounded beyond its end", [](Gauge& g) { g.bounded = 101; }, text::Bounds::Outside},
        {"cut member", [](Gauge& g) { g.wrapped = 255; }, text::Bounds::Inside},
        {"unsigned beyond a signed reading", [](Gauge& g) { g.fromSigned = 4294967295u; }, text::Bounds::Outside},
        {"signed reading of a wide member", [](Gauge& g) { g.wideFromSigned = 1ULL << 40; }, text::Bounds::Outside},
        {"wide beyond an int reading", [](Gauge& g) { g.wide = -(1LL << 40); }, text::Bounds::Outside},
        {"wide beyond an unsigned reading", [](Gauge& g) { g.total = 1ULL << 40; }, text::Bounds::Outside},
        {"negative read as unsigned", [](Gauge& g) { g.source = -1; }, text::Bounds::Unknown},
        {"largest signed read as unsigned", [](Gauge& g) { g.source = 2147483647; }, text::Bounds::Inside},
    };
    for (const auto& c : cases) {
        Gauge gauge(L"Gauge");
        c.set(gauge);
        std::string refusal;
        EXPECT_EQ(gaugeForm().Inside(gauge, refusal), c.bounds) << c.name;
        std::string textRefusal;
        try {
            // The record is built only to see whether its constructor throws. An empty textRefusal
            // afterwards means the written text was accepted.
            Gauge(gaugeForm().Write(L"Gauge", gauge));
        } catch (const std::runtime_error& error) {
            textRefusal = error.what();
        }
        // Unknown makes no promise about the text, so the two results are compared only when the
        // members gave a definite answer.
        if (c.bounds != text::Bounds::Unknown) {
            EXPECT_EQ(textRefusal.empty(), c.bounds == text::Bounds::Inside) << c.name << ": " << textRefusal;
        }
        // A refusal text accompanies Outside and nothing else; with Unknown it must stay empty as
        // well.
        EXPECT_EQ(refusal.empty(), c.bounds != text::Bounds::Outside) << c.name << ": " << refusal;
    }
}

// small and gain are both outside their ranges, and small is reported because it stands earlier in
// the table. The message here has the key in front, unlike the one thrown when reading.
TEST(TextForm, BoundsNameTheFirstFieldOutsideAndLeaveUnwrittenFieldsAlone)
{
    Tree tree;
    tree.small = 0;
    tree.gain = 1.5f;
    std::string refusal;
    EXPECT_EQ(treeForm().Inside(tree, refusal), text::Bounds::Outside);
    EXPECT_EQ(refusal, "small: number=0 out of range[1,255]");

    // A fresh record puts small back to 5, which leaves gain as the only field outside its range.
    tree = Tree();
    tree.gain = 1.5f;
    refusal.clear();
    EXPECT_EQ(treeForm().Inside(tree, refusal), text::Bounds::Outside);
    EXPECT_EQ(refusal, "gain: number=1.5 out of range[0,1]");

    // Nested records without an answer of their own leave the question to
    // the text form.
    tree = Tree();
    tree.branches.push_back(std::make_shared<Branch>());
    // Emptied first, so that the check for an empty text below does not see the refusal of the
    // call before.
    refusal.clear();
    EXPECT_EQ(treeForm().Inside(tree, refusal), text::Bounds::Unknown);
    EXPECT_TRUE(refusal.empty());
}

// A record that reads and lists its keys in other orders than it writes them.
struct Ordered {
    unsigned first = 0;
    unsigned second = 0;
    unsigned third = 0;

    explicit Ordered(const std::wstring& text);
    Ordered() = default;
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

const text::Form<Ordered>& orderedForm()
{
    // The written order stays that of the table, while the two calls set separate orders for
    // reading and for help. The static is initialized from the whole chain, so no caller can meet
    // the form before its orders are set.
    static const text::Form<Ordered> form = text::Form<Ordered>{"Ordered", {
        text::Unsigned("first", &Ordered::first, 0, {0, 9}, "first"),
        text::Unsigned("second", &Ordered::second, 0, {0, 9}, "second"),
        text::Unsigned("third", &Ordered::third, 0, {0, 9}, "third"),
    }}
        .ReadingOrder({"third", "first", "second"})
        .HelpOrder({"second", "third", "first"});
    return form;
}
Ordered::Ordered(const std::wstring& text) { orderedForm().Read(text, *this, TAVORIN_HERE); }
// No class name is passed, so Write takes "Ordered" from the form itself.
std::wstring Ordered::ToString() const { return orderedForm().Write(*this); }
boost::program_options::options_description Ordered::GetOptionDescription() { return orderedForm().Describe(); }

// Keeps the order in which the description holds its options, which is what the help order is
// checked against.
std::vector<std::string> optionNames(const boost::program_options::options_description& description)
{
    std::vector<std::string> names;
    for (const auto& option : description.options()) {
        names.push_back(option->long_name());
    }
    return names;
}

// The reading order is seen through the error that comes first. With all three numbers out of
// range, third is refused with 12; without third it is first with 10, although second is out of
// range too.
TEST(TextForm, ReadingAndHelpOrdersLeaveTheWrittenOrder)
{
    EXPECT_EQ(narrow(Ordered().ToString()), "Ordered --first=0 --second=0 --third=0");
    EXPECT_EQ(optionNames(Ordered::GetOptionDescription()), (std::vector<std::string>{"second", "third", "first"}));

    const struct {
        const wchar_t* text;
        const char* error;
    } cases[] = {
        {L"Ordered --first=10 --second=11 --third=12", "number=12 out of range[0,9]"},
        {L"Ordered --first=10 --second=11", "number=10 out of range[0,9]"},
        {L"Ordered --second=11", "number=11 out of range[0,9]"},
    };
    for (const auto& c : cases) {
        try {
            Ordered ordered(c.text);
            ADD_FAILURE() << "accepted " << narrow(c.text);
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    // The order of keys in the text has no effect: values go to members by key, and writing
    // returns to the table order.
    const Ordered ordered(L"Ordered --third=3 --first=1 --second=2");
    EXPECT_EQ(narrow(Ordered(ordered.ToString()).ToString()), "Ordered --first=1 --second=2 --third=3");
}

// An order must be a rearrangement of the table's keys. Comparing the lengths would not be enough:
// {"first", "first"} has as many entries as the table but leaves out second, and "secnd" is no key
// at all. All three are refused with a logic_error.
TEST(TextForm, OrdersNameEveryKeyOnce)
{
    const auto table = [] {
        return std::vector<text::Field<Ordered>>{
            text::Unsigned("first", &Ordered::first, 0, "first"),
            text::Unsigned("second", &Ordered::second, 0, "second"),
        };
    };
    EXPECT_THROW(text::Form<Ordered>("Ordered", table()).ReadingOrder({"first"}), std::logic_error);
    EXPECT_THROW(text::Form<Ordered>("Ordered", table()).ReadingOrder({"first", "first"}), std::logic_error);
    EXPECT_THROW(text::Form<Ordered>("Ordered", table()).HelpOrder({"first", "secnd"}), std::logic_error);
    EXPECT_NO_THROW(text::Form<Ordered>("Ordered", table()).HelpOrder({"second", "first"}));
}

// The extra text goes between the class name and the first key exactly as given, so it has to
// bring its own leading space. Without it the result equals writing with the name passed
// explicitly.
TEST(TextForm, ClassNameWrittenFromTheTable)
{
    Ordered ordered;
    ordered.second = 5;
    EXPECT_EQ(narrow(orderedForm().Write(ordered, L" --base=1")), "Ordered --base=1 --first=0 --second=5 --third=0");
    EXPECT_EQ(orderedForm().Write(ordered), orderedForm().Write(L"Ordered", ordered));
}

// A record whose base part's items stand between its own.
struct Core {
    unsigned level = 2;
};

struct Shell : Core {
    bool before = false;
    bool after = false;

    explicit Shell(const std::wstring& text);
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

const text::Form<Core>& coreForm()
{
    static const text::Form<Core> form{"Core", {text::Unsigned("level", &Core::level, 2, "level")}};
    return form;
}
// A plain function, so that shellForm() can take its address and have the base's options described
// on demand.
boost::program_options::options_description coreDescription() { return coreForm().Describe(); }

const text::Form<Shell>& shellForm()
{
    // The base takes part in two separate ways: BaseItems writes its items at this place in the
    // table, and the function passed last supplies its options for the description. Neither one
    // reads the base's keys.
    static const text::Form<Shell> form{"Shell", {
        text::Flag("before", &Shell::before, false, "before the core"),
        text::BaseItems<Shell>([](const Shell& shell) { return coreForm().Items(shell); }),
        text::Flag("after", &Shell::after, false, "after the core"),
    }, &coreDescription};
    return form;
}
// Both forms read the same text, each taking its own keys and passing over those of the other.
// Without the first call level would keep its default of 2 whatever the text says.
Shell::Shell(const std::wstring& text)
{
    coreForm().Read(text, *this, TAVORIN_HERE);
    shellForm().Read(text, *this, TAVORIN_HERE);
}
std::wstring Shell::ToString() const { return shellForm().Write(L"Shell", *this); }
boost::program_options::options_description Shell::GetOptionDescription() { return shellForm().Describe(); }

TEST(TextForm, BaseItemsStandWhereTheTablePutsThem)
{
    // The keys are given out of order, so the order expected below can only come from the table.
    const Shell shell(L"Shell --after=true --level=7");
    EXPECT_EQ(narrow(shell.ToString()), "Shell --before=false --level=7 --after=true");
    EXPECT_EQ(Shell(shell.ToString()).ToString(), shell.ToString());
    // They add no option of their own: the base's come as its group.
    const auto description = Shell::GetOptionDescription();
    // Two options of the shell and one of the core. The entry for the base items has no key, and
    // the loop below makes sure it does not turn up as an option without a name.
    EXPECT_EQ(description.options().size(), 3u);
    EXPECT_NE(description.find_nothrow("level", false), nullptr);
    for (const auto& option : description.options()) {
        EXPECT_FALSE(option->long_name().empty());
    }
}

}  // namespace
}  // namespace tavorin
