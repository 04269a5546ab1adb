// Diagnostics for the editor: the compiler's diagnostics as the protocol's,
// and the publishing of every file's list when it changed.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "checks/checks.h"
#include "core/diagnostic.h"
#include "lsp/protocol.h"

namespace tavoc::lsp {

// One diagnostic of the compiler on the range the compiler gives it (the
// user's token), with its number as the code and a warning's notes as
// related information; `uri_of` gives the URI of a file a note names.
using UriOf = std::function<std::string(const std::string& file)>;
json to_lsp(const Diagnostic& d, const std::string& uri, const UriOf& uri_of = {});

// A finding of the checks: the rule as its code with a link to its page in
// `docs` (the rule pages' file), unreachable and unused code tagged
// Unnecessary, and the suppression comment as the data of its quick fix.
json finding_to_lsp(const checks::Finding& f, const std::string& uri, const std::string& docs);

// Keeps what was published last for every URI.
class Publisher {
  public:
    // The publishDiagnostics notifications for the lists of every file
    // (merged from every program that reads it, duplicates dropped): sent
    // for a file whose list changed or whose document has a version not yet
    // published; a file no longer named gets its empty list once.
    // `versions` holds the open documents' versions.
    std::vector<json> publish(const std::vector<const std::map<std::string, json>*>& lists,
                              const std::map<std::string, int>& versions);

  private:
    std::map<std::string, json> published_;
    std::map<std::string, int> versions_;
};

}  // namespace tavoc::lsp
