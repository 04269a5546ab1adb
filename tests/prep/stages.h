// Test support for the preparation stages: runs the stages in a fresh
// working directory on a source text, the way the driver calls them, and
// keeps what they leave behind.
#pragma once

#include <memory>
#include <string>

#include "compile/pass_context.h"
#include "core/context.h"
#include "support/workdir.h"

namespace tavoc::test {

enum class Upto { Includes, Defines, Macros, Split };

class Stages {
  public:
    // Runs the stages up to and including `last` on prog.hll with `source`;
    // returns the temporary file as it stands afterwards.
    std::string run(const std::string& source, Upto last = Upto::Split);
    // Runs only the turbo pass over a temporary file with `prepared`;
    // returns the turbo file.
    std::string turbo(const std::string& prepared);

    // True when the last run ended through the stop of a stage.
    bool stopped = false;
    // The log: here it holds only the stages' messages.
    std::string log() const { return dir.read("WINDOWS.TXT"); }

    WorkDir dir;

  private:
    void start();
    void finish();
    std::unique_ptr<PassContext> ctx_;
};

}  // namespace tavoc::test
