// Test support: a compile context whose compile input is a string, for
// driving the tokenizer and single handlers without files.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "compile/pass_context.h"
#include "core/context.h"

namespace tavoc::test {

class TextInput {
  public:
    // With `pass2` the context reports diagnostics (into memory streams).
    explicit TextInput(const std::string& text, bool pass2 = false);
    ~TextInput();
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    PassContext& ctx() { return *ctx_; }
    // Reads the next token and returns its code.
    int token();
    std::string log();
    std::string listing();

  private:
    std::unique_ptr<PassContext> ctx_;
    std::string text_;
    char* log_buf_ = nullptr;
    size_t log_size_ = 0;
    char* list_buf_ = nullptr;
    size_t list_size_ = 0;
};

}  // namespace tavoc::test
