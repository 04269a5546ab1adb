#include "pipeline/depfile.h"

#include <set>

namespace tavoc {

namespace {

// Blanks, '#' and '\' behind a backslash, '$' doubled.
std::string make_escape(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '#' || c == '\\') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

std::string make_rule(const CompileResult& res) {
    // Built by appending: GCC 12's -Wrestrict misreads concatenations that
    // start with a literal.
    std::string rule = make_escape(res.download_path);
    rule += ' ';
    rule += make_escape(res.listing_path);
    rule += ':';
    std::set<std::string> named;
    std::string phony;
    for (const std::string& dep : res.dependencies) {
        if (!named.insert(dep).second) continue;
        rule += ' ';
        rule += make_escape(dep);
        // The source itself is the target's own rule's business.
        if (named.size() > 1) {
            phony += '\n';
            phony += make_escape(dep);
            phony += ":\n";
        }
    }
    rule += '\n';
    return rule + phony;
}

}  // namespace tavoc
