// Text helpers of the preparation stages.
#include "prep/text.h"

#include <gtest/gtest.h>

#include <string>

namespace tavoc {
namespace {

// Searching without a lower-cased copy must find what searching the copy
// finds: the first match, at any position, whatever the case of the text.
TEST(Text, FindIgnoringCaseMatchesSearchingALowerCasedCopy) {
    const char* texts[] = {"",
                           "#include \"a\"",
                           "  #INCLUDE \"a\"",
                           "##Include",
                           "#includ",
                           "x #include #include",
                           "#START_MACRO",
                           "start_MACRO #start_macr #Start_Macro",
                           "\xc4#INCLUDE"};
    for (const char* word : {"#include", "#start_macro", "start_macro", "e"}) {
        for (const char* t : texts) {
            std::string lower(t);
            lower_in_place(lower);
            EXPECT_EQ(find_ignoring_case(t, word), lower.find(word)) << word << " in " << t;
        }
    }
    const std::string with_nul("a\0#include", 10);
    EXPECT_EQ(find_ignoring_case(with_nul, "#include"), 2u);
}

// The filter may let other words through but must never turn a name away,
// however long.
TEST(Text, NameFilterNeverRejectsAName) {
    NameFilter f;
    const std::string names[] = {"a", std::string(62, 'b'), std::string(63, 'c'),
                                 std::string(200, 'd')};
    for (const std::string& n : names) f.add(n);
    for (const std::string& n : names) EXPECT_TRUE(f.may_be_name(n)) << n.size();
    EXPECT_TRUE(f.may_be_name(std::string(64, 'c')));  // long words share one length
    EXPECT_FALSE(f.may_be_name("bb"));                 // no name has two bytes
    EXPECT_FALSE(f.may_be_name("x"));
    EXPECT_FALSE(f.may_be_name(""));
}

}  // namespace
}  // namespace tavoc
