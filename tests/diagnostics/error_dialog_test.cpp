// The error dialog for real: a GTK message dialog under the suite's Xvfb,
// closed by the test from a timeout as a user would close it.
#include <clocale>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "dialog_watch.h"
#include "plugin/diagnostics.h"
#include "tests/support/gtk_view.h"

namespace {

// The locale is taken from the environment because the tests compare wide texts with their UTF-8
// form, and GTK has to be initialized before a dialog can open.
class ErrorDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
        ASSERT_TRUE(q5test::InitGtk()) << "no display";
    }
};

TEST_F(ErrorDialog, ShowsTheTextLiterallyInAModalErrorDialog) {
    // The watch must exist before the error is raised: the call returns only after the dialog is
    // closed, and the watch is what closes it.
    q5test::DialogWatch watch;
    EXPECT_EQ(_q5Error("Disk <b>full</b> & 100% %s %d"), 0);
    // An assertion and not an expectation, since element 0 is read next.
    ASSERT_EQ(watch.Shown().size(), 1u);
    const q5test::ShownDialog& d = watch.Shown()[0];
    EXPECT_EQ(d.title, "Zonvex code error");
    EXPECT_EQ(d.text, "Disk <b>full</b> & 100% %s %d") << "neither a format nor markup";
    EXPECT_FALSE(d.usesMarkup);
    EXPECT_EQ(d.type, GTK_MESSAGE_ERROR);
    EXPECT_TRUE(d.modal);
    EXPECT_TRUE(d.holdsGrab) << "a modal dialog takes the input grab";
    EXPECT_FALSE(d.hasParent);
    EXPECT_EQ(d.buttons, 1);
    EXPECT_TRUE(d.okButton);
    EXPECT_TRUE(q5test::VisibleMessageDialogs().empty()) << "the dialog is destroyed once closed";
}

TEST_F(ErrorDialog, AnErrorWhileTheDialogIsOpenIsDropped) {
    // The results start at -1 so that a call that never ran cannot look like the expected 0.
    struct Nested {
        int narrow = -1;
        int wide = -1;
        int formatted = -1;
        std::size_t dialogsOpen = 0;
        std::size_t nestedShown = 0;
    };
    // The hook stores its findings here and the checks follow after the dialog has closed. The
    // size also tells how often the hook ran.
    std::vector<Nested> nested;
    q5test::DialogWatch watch([&] {
        // Should a nested error open a dialog after all, this watch closes it
        // from the nested loop, so the test fails instead of hanging.
        q5test::DialogWatch inner;
        Nested n;
        // The narrow, wide and formatted forms are all tried, as each must be dropped while the
        // first dialog is open.
        n.narrow = _q5Error("second");
        n.wide = _q5Error(L"second");
        n.formatted = q5Error("%s", "second");
        // Counts the first dialog, which gets its OK response after this hook returns, so the
        // expected number is 1 and not 0.
        n.dialogsOpen = q5test::VisibleMessageDialogs().size();
        n.nestedShown = inner.Shown().size();
        nested.push_back(n);
    });

    EXPECT_EQ(_q5Error("first"), 0);
    ASSERT_EQ(watch.Shown().size(), 1u);
    EXPECT_EQ(watch.Shown()[0].text, "first");
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0].narrow, 0);
    EXPECT_EQ(nested[0].wide, 0);
    EXPECT_EQ(nested[0].formatted, 0);
    EXPECT_EQ(nested[0].dialogsOpen, 1u) << "only the first dialog is shown";
    EXPECT_EQ(nested[0].nestedShown, 0u);

    // Once it is closed, the next error shows a dialog again.
    EXPECT_EQ(_q5Error(L"third"), 0);
    // "second" is missing from the list although it was raised three times, and "third" shows that
    // the block ends with the dialog.
    EXPECT_EQ(watch.Texts(), (std::vector<std::string>{"first", "third"}));
}

TEST_F(ErrorDialog, FormsAndTheirTexts) {
    // At 600 characters these are well over the 255 bytes a dialog text may have.
    const std::string a600(600, 'a');
    const std::wstring w600(600, L'w');
    // Each of these characters takes two bytes in UTF-8, so the 200 make 400 bytes.
    std::string e200;
    for (int i = 0; i < 200; ++i)
        e200 += "\xC3\xA9";
    // The expected cut: 127 characters fill 254 bytes, and the next one would need bytes 255 and
    // 256, so it is left out whole.
    std::string e127;
    for (int i = 0; i < 127; ++i)
        e127 += "\xC3\xA9";
    // Each row raises one error through one of the forms and names the exact text the dialog must
    // show. The lambdas that use the long strings capture them by reference, so those strings must
    // outlive the loop.
    const struct {
        const char* description;
        std::function<int()> raise;
        std::string shown;
    } rows[] = {
        {"narrow format", [] { return q5Error("Driver (%s) failed %d times", "gl", 3); },
         "Driver (gl) failed 3 times"},
        {"wide format", [] { return q5Error(L"Driver (%ls) failed %d times", L"gl", 3); },
         "Driver (gl) failed 3 times"},
        {"wide text in UTF-8", [] { return _q5Error(L"Gr\u00F6\u00DFe \u20AC"); },
         "Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC"},
        {"assertion without comment", [] { return q5ASSERT("glTxt.cpp", 120, nullptr); },
         "Assertion failed in file glTxt.cpp [120]\nno comment"},
        {"assertion with comment", [] { return q5ASSERT("a.cpp", 7, "bad size"); },
         "Assertion failed in file a.cpp [7]\nbad size"},
        {"long narrow text", [&] { return _q5Error(a600.c_str()); }, std::string(255, 'a')},
        {"long narrow format", [&] { return q5Error("%s", a600.c_str()); }, std::string(255, 'a')},
        {"long wide text", [&] { return _q5Error(w600.c_str()); }, std::string(255, 'w')},
        {"long wide format", [&] { return q5Error(L"%ls", w600.c_str()); }, std::string(255, 'w')},
        // Cut at 255 bytes without splitting a character.
        {"long narrow multibyte", [&] { return _q5Error(e200.c_str()); }, e127},
        {"long wide multibyte", [&] { return _q5Error(std::wstring(200, L'\u00E9').c_str()); },
         e127},
    };
    q5test::DialogWatch watch;
    for (const auto& r : rows) {
        // One watch serves all rows, so a row is judged by the growth of the list and by its last
        // entry.
        const std::size_t before = watch.Shown().size();
        EXPECT_EQ(r.raise(), 0) << r.description;
        ASSERT_EQ(watch.Shown().size(), before + 1) << r.description;
        EXPECT_EQ(watch.Shown().back().text, r.shown) << r.description;
        EXPECT_EQ(watch.Shown().back().title, "Zonvex code error") << r.description;
    }
}

} // namespace
