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
    std::string rule = make_escape(res.download_path) + " " + make_escape(res.listing_path) + ":";
    std::set<std::string> named;
    std::string phony;
    for (const std::string& dep : res.dependencies) {
        if (!named.insert(dep).second) continue;
        rule += " " + make_escape(dep);
        // The source itself is the target's own rule's business.
        if (named.size() > 1) {
            phony += '\n';
            phony += make_escape(dep);
            phony += ":\n";
        }
    }
    return rule + "\n" + phony;
}

}  // namespace tavoc
