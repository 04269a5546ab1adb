// The tokens of one source line as the compile passes read them: the
// compiler's own tokenizer is pointed at the line, so a token ends exactly
// where the compiler's token ends (a minus glued to a digit is a number, a
// word directly followed by ':' is a label, an unknown word is an error).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace tavoc {
struct LexContext;
}

namespace tavoc::fmt {

struct LineToken {
    int begin = 0;  // byte offsets into the line
    int end = 0;
    int code = 0;  // the token code the tokenizer gave (18: an error)
};

class LineTokenizer {
  public:
    LineTokenizer();
    ~LineTokenizer();
    LineTokenizer(const LineTokenizer&) = delete;
    LineTokenizer& operator=(const LineTokenizer&) = delete;

    // The tokens of `code`: one line piece without its line end and without
    // a comment, at most 255 bytes. Nothing past the line is read.
    void tokens(std::string_view code, std::vector<LineToken>& out);

  private:
    std::unique_ptr<LexContext> ctx_;
};

}  // namespace tavoc::fmt
