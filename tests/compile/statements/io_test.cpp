// Output and input-state statements in the shapes the controller options
// select, and the timed output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/text_input.h"

namespace tavoc::test {
namespace {

// A registry export with the given values lines under the controller key.
class Options {
  public:
    explicit Options(const std::string& values) {
        // mkstemp writes the final name over the X characters, so this has to be a writable array,
        // and path_ can be copied from it only after the call.
        char name[] = "/tmp/tavoc-options-XXXXXX";
        int fd = mkstemp(name);
        path_ = name;
        // `values` may hold several lines joined by line breaks; the one added here ends the last
        // of them.
        std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\ORVIK]\n" + values + "\n";
        if (fd >= 0) {
            ssize_t n = ::write(fd, text.data(), text.size());
            (void)n;
            close(fd);
        }
    }
    // The file lives only as long as the object, so an Options must stay in scope until the last
    // statement that uses its path has run.
    ~Options() { remove(path_.c_str()); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

void expect_cases(const std::string& options_file, const std::vector<StatementCase>& cases) {
    expect_statements(cases, options_file);
}

// "n1, n2, ..., nk" and the byte pairs they give.
std::string numbers(int k) {
    std::string s;
    for (int i = 1; i <= k; ++i) s += (i > 1 ? ", " : "") + std::to_string(i * 100);
    return s;
}
// Low byte first: the third value, 300, gives 44 and 1. Steps of 100 make the high byte nonzero
// from the third value on, so swapped or dropped bytes show up.
std::vector<int> pairs(int k) {
    std::vector<int> w;
    for (int i = 1; i <= k; ++i) {
        w.push_back((i * 100) & 0xFF);
        w.push_back((i * 100) >> 8);
    }
    return w;
}

// Without options an output statement takes one value and inp_state two, each stored as low byte
// and high byte of its low 16 bits: 258 gives 2 and 1, 65536 gives 0 and 0. inp_state puts the
// code 180 in front. The record is still filled after a wrong separator, so that case expects both
// words and error 30.
TEST(Outputs, StandardShapeWithoutOptions) {
    expect_cases("/nonexistent/registry.reg", {
                                                  {"outp_on(258)", 49, {2, 1}, {}},
                                                  {"outp_off(65536)", 50, {0, 0}, {}},
                                                  {"outp_on(-1)", 49, {255, 255}, {}},
                                                  {"outp_on(5, 6)", 0, {}, {11}},
                                                  {"outp_on(var1)", 0, {}, {29}},
                                                  {"inp_state(3, 1)", 5, {180, 3, 0, 1, 0}, {}},
                                                  {"inp_state(3, var1)", 0, {}, {29}},
                                                  // A wrong separator is reported and passed over.
                                                  {"inp_state(3 + 1)", 5, {180, 3, 0, 1, 0}, {30}},
                                                  {"inp_state(3, 1, 2)", 0, {}, {11}},
                                              });
}

// Outputs now take two values and inp_state four. In inp_state(1, 2) the closing parenthesis is
// itself passed over as a wrong separator, and the missing value behind it adds error 29 to error
// 30.
TEST(Outputs, Acc4DoublesTheStandardGroups) {
    Options opt("\"Acc4\"=dword:00000001");
    expect_cases(opt.path(), {
                                 {"outp_off(1, 2)", 50, {1, 0, 2, 0}, {}},
                                 {"outp_off(1)", 0, {}, {30}},
                                 {"inp_state(1, 2, 3, 4)", 5, {180, 1, 0, 2, 0, 3, 0, 4, 0}, {}},
                                 {"inp_state(1, 2 + 3, 4)", 5, {180, 1, 0, 2, 0, 3, 0, 4, 0}, {30}},
                                 // The token after the skipped one is taken as the value.
                                 {"inp_state(1, 2 3, 4)", 0, {}, {30, 29}},
                                 {"inp_state(1, 2)", 0, {}, {30, 29}},
                             });
}

TEST(Outputs, ExpansionUnitsTakeFourValuesEach) {
    Options one("\"IOExp\"=dword:00000001");
    expect_cases(one.path(), {
                                 {"outp_on(1, 2, 3, 4)", 49, {1, 0, 2, 0, 3, 0, 4, 0}, {}},
                                 {"outp_on(1, 2, 3)", 0, {}, {30}},
                                 {"outp_on(1, 2, 3, 4, 5)", 0, {}, {11}},
                                 // No skipping in this shape: a missing comma ends it.
                                 {"inp_state(1, 2 3, 4)", 0, {}, {30}},
                             });
    // IOExp takes precedence over Acc4.
    Options two("\"Acc4\"=dword:00000001\n\"IOExp\"=dword:00000002");
    // inp_state expects the same byte pairs as outp_on, behind its code 180.
    std::vector<int> in_words = pairs(8);
    in_words.insert(in_words.begin(), 180);
    expect_cases(two.path(), {
                                 {"outp_on(" + numbers(8) + ")", 49, pairs(8), {}},
                                 {"inp_state(" + numbers(8) + ")", 5, in_words, {}},
                             });
    // Twelve units fill a record; more cannot be represented.
    Options twelve("\"IOExp\"=dword:0000000c");
    // Twelve units of four values make 48 values, or 96 words; inp_state needs one more for its
    // code.
    StatementResult r = run_statement("outp_on(" + numbers(48) + ")", 2, twelve.path());
    EXPECT_EQ(r.words.size(), 96u);
    r = run_statement("inp_state(" + numbers(48) + ")", 2, twelve.path());
    EXPECT_EQ(r.words.size(), 97u);
    // Thirteen units would need 52 values, or 104 words. The two-value inp_state also reports 28
    // rather than a missing comma, so the unit count is refused before the values are checked. The
    // largest dword must be refused in the same way, not wrap round to a small count.
    for (const char* value : {"0000000d", "ffffffff"}) {
        Options big(std::string("\"IOExp\"=dword:") + value);
        expect_cases(big.path(), {
                                     {"outp_off(" + numbers(52) + ")", 0, {}, {28}},
                                     {"inp_state(1, 2)", 0, {}, {28}},
                                 });
    }
}

TEST(Outputs, TimedOutput) {
    expect_cases(
        "", {
                {"outp_time(1, 2, 3, 1000, var2)", 5, {136, 1, 2, 3, 2, 1000, 0, 1}, {}},
                {"outp_time(1, 2, 3, 4, 5)", 5, {136, 1, 2, 3, 0, 4, 0, 5, 0}, {}},
                {"outp_time(-1, 70000, 3.9, var1, var2)",
                 5,
                 {136, 0xFFFF, 70000 & 0xFFFF, 3, 3, 0, 1},
                 {}},
                {"outp_time(1 + 2, 3, 4, -5)", 5, {136, 1, 2, 3, 0, 4, 0, 0xFFFB, 0xFFFF}, {30}},
                {"outp_time(1, 2, var1, 4, 5)", 0, {}, {5}},
                {"outp_time(1, 2, 3, \"a\", 5)", 0, {}, {29}},
                {"outp_time(1, 2, 3, 4, 5", 0, {}, {11}},
            });
}

}  // namespace
}  // namespace tavoc::test
