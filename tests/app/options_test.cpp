// The command line through GOption: both spellings of a value, GTK's own
// options beside q5view's, and one clear message for every bad value.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/key_table.h"
#include "app/options.h"

namespace {

// Parses "q5view ARGUMENTS" (split at spaces).
bool Parse(const std::string& arguments, q5view::Options* options, std::string* error) {
    // ParseOptions gets the words as main would, so the program name has to come first: an option
    // in that place would not be read as one.
    std::vector<std::string> words{"q5view"};
    std::istringstream in(arguments);
    // Splitting at white space means no value in these tests can hold a space. "--out=" stays one
    // word with an empty value, while "--size" as the last word has no value at all; the bad-value
    // cases use both.
    for (std::string word; in >> word;)
        words.push_back(word);
    // The pointers are taken only once `words` is complete: a later push_back could move the
    // strings and leave earlier pointers dangling. `words` also has to outlive the call.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    return q5view::ParseOptions(int(argv.size()), argv.data(), options, error);
}

TEST(Options, AValueFollowsTheOptionOrItsEqualsSign) {
    for (const char* arguments : {"--size 800x600 --mode wire --up z model.obj",
                                  "--size=800x600 --mode=wire --up=z model.obj"}) {
        SCOPED_TRACE(arguments);
        q5view::Options options;
        std::string error;
        ASSERT_TRUE(Parse(arguments, &options, &error)) << error;
        EXPECT_EQ(options.width, 800);
        EXPECT_EQ(options.height, 600);
        EXPECT_EQ(options.mode, q5view::PaintMode::kWire);
        EXPECT_EQ(options.up, host::UpAxis('z'));
        EXPECT_EQ(options.modelPaths, std::vector<std::string>{"model.obj"});
    }
}

TEST(Options, FlagsAliasesAndRepeatedOptions) {
    q5view::Options options;
    std::string error;
    // The literals join into one string, so the space that ends the first line keeps the two
    // --light options apart. --nearest stands before --layout, so the layout value must not wipe
    // out the filter choice already made.
    ASSERT_TRUE(Parse("--no-object --color 0000ff --nearest --layout tile --light point:1,2,3 "
                      "--light dir:0,0,-1:ff0000 --ortho --no-bumps",
                      &options, &error))
        << error;
    EXPECT_TRUE(options.empty);
    EXPECT_EQ(options.colour, 0x00FF0000u); // 0x00BBGGRR
    EXPECT_EQ(options.layout, 0x81);        // tile, nearest
    // Fatal on a wrong count, because lights[1] is read next. The lights keep the order of the
    // command line: the point light is 0, the directional one 1.
    ASSERT_EQ(options.lights.size(), 2u);
    EXPECT_EQ(options.lights[1].kind, q5view::LightOption::kDirectional);
    EXPECT_FLOAT_EQ(options.lights[1].colour.x, 1.0f);
    EXPECT_TRUE(options.orthographic);
    EXPECT_FALSE(options.bumps);
}

// Colours as the desktop writes them (gdk_color_parse), into the driver's
// 0x00BBGGRR; names from X11's colour table.
TEST(Options, ColoursAreHexWithOrWithoutTheHashOrNames) {
    // Three digits are doubled: f80 becomes ff 88 00, hence 0x000088FF and not the 0x000080FF of
    // ff8000. Twelve digits give four per channel, of which the high byte counts: ffff 8080 0000
    // becomes ff 80 00.
    const struct {
        const char* value;
        uint32_t colour;
    } cases[] = {
        {"#ff8000", 0x000080FF}, {"ff8000", 0x000080FF},        {"FF8000", 0x000080FF},
        {"#f80", 0x000088FF},    {"#ffff80800000", 0x000080FF}, {"red", 0x000000FF},
        {"white", 0x00FFFFFF},   {"DarkSlateGray", 0x004F4F2F}, // rgb.txt: 47 79 79
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        q5view::Options options;
        std::string error;
        // One value goes through all three options that take a colour, so they must agree on every
        // spelling. In a light the colour follows the position, after a second colon.
        ASSERT_TRUE(Parse(std::string("--colour ") + c.value + " --gradient " + c.value +
                              " --light point:0,0,1:" + c.value,
                          &options, &error))
            << error;
        EXPECT_EQ(options.colour, c.colour);
        EXPECT_EQ(options.gradient, c.colour);
        ASSERT_EQ(options.lights.size(), 1u);
        // Red is the low byte, and the shift by 16 leaves blue alone because the top byte is 0.
        // DarkSlateGray, 0x004F4F2F, gives x = 47/255 and z = 79/255.
        EXPECT_FLOAT_EQ(options.lights[0].colour.x, float(c.colour & 0xFF) / 255.0f);
        EXPECT_FLOAT_EQ(options.lights[0].colour.z, float(c.colour >> 16) / 255.0f);
    }
}

TEST(Options, GtksOwnOptionsAreTakenBesideQ5views) {
    q5view::Options options;
    std::string error;
    // --size sits between GTK's options, so a width of 10 shows that parsing went on past --class.
    ASSERT_TRUE(Parse("--class=Q5 --size 10x10 --sync --name q5", &options, &error)) << error;
    EXPECT_EQ(options.width, 10);
}

TEST(Options, BadValuesAreNamedWithWhatWasExpected) {
    // The sizes sit just outside the range at both ends, 0 and 4097. "-1" after --paint-delay must
    // be taken as its value, not as another option.
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--size 0x10", "bad size '0x10' (expected WxH, 1 to 4096)"},
        {"--size=4097x1", "bad size '4097x1' (expected WxH, 1 to 4096)"},
        {"--size 10x10x", "bad size '10x10x' (expected WxH, 1 to 4096)"},
        {"--mode cube", "bad mode 'cube' (expected solid, wire, hidden, points or lines)"},
        {"--up=w", "bad up axis 'w' (expected +x, -x, +y, -y, +z or -z)"},
        {"--up=+-y", "bad up axis '+-y' (expected +x, -x, +y, -y, +z or -z)"},
        {"--views 3", "bad view count '3' (expected 1 or 2)"},
        {"--paint-delay -1", "bad delay '-1' (expected 0 to 10000 ms)"},
        {"--layout diagonal", "bad layout 'diagonal' (expected stretch, tile or centre)"},
        {"--view 0,0,0", "bad view direction '0,0,0' (expected x,y,z, not all 0)"},
        {"--colour 12345", "bad colour '12345' (expected #RRGGBB, RRGGBB or a colour name)"},
        {"--gradient bluish", "bad colour 'bluish' (expected #RRGGBB, RRGGBB or a colour name)"},
        {"--out=", "bad output file '' (expected a file name)"},
        // GOption's own words for a missing value and an unknown option.
        {"--size", "Missing argument for --size"},
        {"--bogus", "Unknown option --bogus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        q5view::Options options;
        std::string error;
        EXPECT_FALSE(Parse(c.arguments, &options, &error));
        // The whole message is compared, so rewording one in the parser means changing it here
        // too.
        EXPECT_EQ(error, c.message);
    }
}

TEST(Options, HelpListsEveryOptionOfTheTableAndGtksOnlyInHelpAll) {
    const std::string help = q5view::HelpText();
    // An entry with a null long name ends the table.
    for (const GOptionEntry* e = q5view::OptionEntries(); e->long_name != nullptr; ++e) {
        // A hidden option does not appear in the help, and an empty long name is GOption's entry
        // for the leftover arguments, which has no "--name" to look for.
        if ((e->flags & G_OPTION_FLAG_HIDDEN) != 0 || e->long_name[0] == 0)
            continue;
        EXPECT_NE(help.find(std::string("--") + e->long_name), std::string::npos) << e->long_name;
    }
    EXPECT_NE(help.find("--help-all"), std::string::npos);
    EXPECT_EQ(help.find("--gtk-module"), std::string::npos);
}

// The README's option and key tables are written by hand: each option of
// the table and each key of the key table must be in them; --help lists
// the key table's lines.
TEST(Options, TheReadmeAndHelpNameEveryOptionAndEveryKey) {
    std::ifstream in(std::string(Q5_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string readme((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    for (const GOptionEntry* e = q5view::OptionEntries(); e->long_name != nullptr; ++e) {
        if ((e->flags & G_OPTION_FLAG_HIDDEN) != 0 || e->long_name[0] == 0)
            continue;
        // Only the opening backquote is part of the search, so the README may write a value after
        // the name inside the same quotes.
        EXPECT_NE(readme.find(std::string("`--") + e->long_name), std::string::npos)
            << e->long_name;
    }
    const std::string help = q5view::HelpText();
    for (const q5view::KeyBinding& key : q5view::KeyBindings()) {
        std::istringstream labels(key.label);
        // A label may list several keys with commas: "A, B" is looked up as `A` and `B`, std::ws
        // dropping the blank after the comma.
        for (std::string label; std::getline(labels >> std::ws, label, ',');)
            EXPECT_NE(readme.find("`" + label + "`"), std::string::npos) << label;
    }
    // The newline makes the match reach the end of the line, so a help line with more text after
    // it does not count.
    for (const std::string& line : q5view::HelpLines())
        EXPECT_NE(help.find(line + "\n"), std::string::npos) << line;
}

} // namespace

// The README says what the bootstrap installs, by package name: a package
// added to the bootstrap must be named there too.
TEST(Readme, NamesEveryPackageTheBootstrapInstalls) {
    auto read = [](const std::string& path) {
        std::ifstream in(std::string(Q5_SOURCE_DIR) + path);
        // EXPECT, since a fatal assertion needs a function returning void. An unreadable file
        // gives an empty string, and for the bootstrap the ASSERT on `from` then ends the test.
        EXPECT_TRUE(in) << path;
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string readme = read("/README.md");
    const std::string bootstrap = read("/scripts/bootstrap.sh");
    // The opening quote belongs to the search text, so the search for the closing one starts just
    // past it.
    const std::string start = "PACKAGES=\"";
    const std::size_t from = bootstrap.find(start);
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = bootstrap.find('"', from + start.size());
    ASSERT_NE(to, std::string::npos);
    // Reading word by word lets the list run over several lines.
    std::istringstream packages(bootstrap.substr(from + start.size(), to - from - start.size()));
    int named = 0;
    for (std::string package; packages >> package; ++named)
        EXPECT_NE(readme.find("`" + package + "`"), std::string::npos) << package;
    // An empty list would pass the loop without a single check.
    EXPECT_GT(named, 0);
}
