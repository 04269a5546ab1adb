// The files one build writes (download file, listing, depfile, report, log)
// land together or not at all: each is written under a passing name beside
// its own name, and only when every one of them has been written are they
// all renamed into place. A build that cannot write one of them leaves none,
// so make never takes a half-finished build for a current one.
#pragma once

#include <string>
#include <vector>

#include "pipeline/compile.h"

namespace tavo {

// "out/cell.v1.d" -> "out/.cell.v1.d.part": hidden, in the same directory
// (a rename there is atomic).
std::string part_name(const std::string& path);

// Creates `path` and its missing parents, as `mkdir -p` does. False with
// `error` set when a part exists and is no directory, or cannot be made.
bool make_directories(const std::string& path, std::string& error);

class OutputSet {
  public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    // Removes every passing file not put in place.
    ~OutputSet();

    // Takes on an output that is already written under its passing name.
    void adopt(const tavoc::PendingOutput& output);
    // Writes `text` under the passing name of `path` (or to standard output
    // for "-"). False with `error` set to the reason when it cannot.
    bool write(const std::string& path, const std::string& text, std::string& error);
    // Puts every output in place. False with `error` set (naming the file)
    // when a rename fails; the outputs not yet renamed are removed.
    bool place(std::string& error);

  private:
    std::vector<tavoc::PendingOutput> pending_;
};

}  // namespace tavo
