// The text-form machinery, through small records made only for the tests.
#include "data/TextForm.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/LogCapture.h"

namespace tavorin {
namespace {

struct Leaf {
    std::wstring name = L"leaf";
    std::vector<unsigned char> payload;

    Leaf() = default;
    explicit Leaf(const std::wstring& text);
    std::wstring ToString() const;
};

struct Branch {
    unsigned weight = 1;
    Leaf leaf;
    std::shared_ptr<Leaf> optional;

    Branch() = default;
    explicit Branch(const std::wstring& text);
    std::wstring ToString() const;
};

struct Tree {
    bool flag = false;
    unsigned small = 5;
    std::uint8_t narrow = 7;
    int offset = -3;
    float gain = 0.5f;
    double scale = 2.0;
    unsigned version = 0;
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
    static const text::Form<Leaf> form{"Leaf", {
        text::Text("name", &Leaf::name, L"leaf", "name of the leaf"),
        text::Bytes("payload", &Leaf::payload, "raw bytes"),
    }};
    return form;
}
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
    static const text::Form<Tree> form{"Tree", {
        text::Flag("flag", &Tree::flag, false, "a flag"),
        text::Unsigned("small", &Tree::small, 5, {1, 255}, "small number 1-255"),
        text::Unsigned("narrow", &Tree::narrow, 7, "kept in 8 bits"),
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

TEST(TextForm, WritesKeysInTableOrder)
{
    EXPECT_EQ(narrow(Tree().ToString()),
              "Tree --flag=false --small=5 --narrow=7 --offset=-3 --gain=0.5 --scale=2 --version=0");
    Tree tree;
    tree.version = 1;
    EXPECT_EQ(narrow(tree.ToString()),
              "Tree --flag=false --small=5 --narrow=7 --offset=-3 --gain=0.5 --scale=2 --version=1 --laterOnly=9");
}

TEST(TextForm, ClassNameAloneGivesDefaultsAndOtherClassWordsAreAccepted)
{
    const Tree defaults(L"Tree");
    EXPECT_EQ(defaults.ToString(), Tree().ToString());
    const Tree other(L"SomethingElse --small=9 --unknownKey=3 stray");
    EXPECT_EQ(other.small, 9u);
    EXPECT_EQ(other.ToString(), Tree(L"Tree --small=9").ToString());
}

TEST(TextForm, ReadsBackWhatItWrites)
{
    Tree tree;
    tree.flag = true;
    tree.small = 200;
    tree.narrow = 255;
    tree.offset = -100;
    tree.gain = 0.25f;
    tree.scale = -1.5e-7;
    tree.version = 2;
    tree.laterOnly = 4000000000u;
    auto branch = std::make_shared<Branch>();
    branch->weight = 3;
    branch->leaf.name = L"it's \"quoted\" \\ and spaced";
    branch->leaf.payload = {0x01, 0xAB, 0x00, 0xFF, 0x10};
    branch->optional = std::make_shared<Leaf>();
    branch->optional->name = L"x y";
    tree.branches = {branch, std::make_shared<Branch>()};
    tree.leaves.resize(1);
    tree.leaves[0].name = L"\u00E9t\u00E9";

    const std::wstring text = tree.ToString();
    const Tree back(text);
    EXPECT_EQ(back.ToString(), text);
    ASSERT_EQ(back.branches.size(), 2u);
    EXPECT_EQ(back.branches[0]->leaf.name, branch->leaf.name);
    EXPECT_EQ(back.branches[0]->leaf.payload, branch->leaf.payload);
    ASSERT_NE(back.branches[0]->optional, nullptr);
    EXPECT_EQ(back.branches[0]->optional->name, L"x y");
    EXPECT_EQ(back.branches[1]->optional, nullptr);
    EXPECT_EQ(back.leaves[0].name, L"\u00E9t\u00E9");
    EXPECT_EQ(back.laterOnly, 4000000000u);
}

TEST(TextForm, EmptyTextReadsBackAsTheDefault)
{
    Leaf leaf;
    leaf.name = L"";
    EXPECT_EQ(Leaf(leaf.ToString()).name, L"leaf");
}

TEST(TextForm, NarrowMembersKeepTheirLowBits)
{
    EXPECT_EQ(Tree(L"Tree --narrow=300").narrow, 44);
}

TEST(TextForm, KeysMayBeAbbreviatedAndValuesMayFollow)
{
    EXPECT_EQ(Tree(L"Tree --gai=0.75").gain, 0.75f);
    EXPECT_EQ(Tree(L"Tree --small 8").small, 8u);
    EXPECT_TRUE(Tree(L"Tree --flag=YES").flag);
    EXPECT_FALSE(Tree(L"Tree --flag=off").flag);
}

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
        test::LogCapture log(-1);
        try {
            Tree tree(c.text);
            ADD_FAILURE() << "accepted " << narrow(c.text);
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("Tree exception: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reasonPart), std::string::npos) << message;
            ASSERT_EQ(log.Lines().size(), 1u);
            test::LogLine line;
            ASSERT_TRUE(test::ParseLogLine(log.Lines()[0], line));
            EXPECT_EQ(line.text, message);
            EXPECT_EQ(line.file, "tests/data/TextFormTest.cpp");
        }
    }
}

TEST(TextForm, ParseErrorsAreQuietBelowTheirLevel)
{
    test::LogCapture log(-2);
    EXPECT_THROW(Tree(L"Tree --small=x"), std::runtime_error);
    EXPECT_TRUE(log.Lines().empty());
}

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
    EXPECT_NE(description.find_nothrow("laterOnly", false), nullptr);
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
boost::program_options::options_description coreDescription() { return coreForm().Describe(); }

const text::Form<Shell>& shellForm()
{
    static const text::Form<Shell> form{"Shell", {
        text::Flag("before", &Shell::before, false, "before the core"),
        text::BaseItems<Shell>([](const Shell& shell) { return coreForm().Items(shell); }),
        text::Flag("after", &Shell::after, false, "after the core"),
    }, &coreDescription};
    return form;
}
Shell::Shell(const std::wstring& text)
{
    coreForm().Read(text, *this, TAVORIN_HERE);
    shellForm().Read(text, *this, TAVORIN_HERE);
}
std::wstring Shell::ToString() const { return shellForm().Write(L"Shell", *this); }
boost::program_options::options_description Shell::GetOptionDescription() { return shellForm().Describe(); }

TEST(TextForm, BaseItemsStandWhereTheTablePutsThem)
{
    const Shell shell(L"Shell --after=true --level=7");
    EXPECT_EQ(narrow(shell.ToString()), "Shell --before=false --level=7 --after=true");
    EXPECT_EQ(Shell(shell.ToString()).ToString(), shell.ToString());
    // They add no option of their own: the base's come as its group.
    const auto description = Shell::GetOptionDescription();
    EXPECT_EQ(description.options().size(), 3u);
    EXPECT_NE(description.find_nothrow("level", false), nullptr);
    for (const auto& option : description.options()) {
        EXPECT_FALSE(option->long_name().empty());
    }
}

}  // namespace
}  // namespace tavorin
