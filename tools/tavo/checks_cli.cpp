/*
 * Turns the arguments of the checking options into settings, and a finished compilation into text,
 * JSON or SARIF. The three option functions each change one part of a ChecksOptions and answer a
 * bad argument with false and a message in `error`. On the way out write_results picks the format;
 * the two document builders go through the compiler's diagnostics first and the checks' findings
 * second, and return a string without touching a stream. Message text passes through utf8 on its
 * way into a document, and SARIF gets its file names from absolute_uri.
 */
#include "checks_cli.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/terminal.h"
#include "core/version.h"
#include "pipeline/findings.h"

namespace tavo {

using nlohmann::json;
using tavoc::CompileResult;
using tavoc::Diagnostic;
using tavoc::Severity;
namespace checks = tavoc::checks;

bool checks_level_option(ChecksOptions& o, const char* arg, std::string& error) {
    return checks::apply_level_option(o.settings, arg, error);
}

// Changes the main switch alone: levels set through checks_level_option stay stored, so "none"
// followed by "all" brings them back into force. The match is exact, and a word such as "All"
// leaves the settings as they were.
bool checks_enable_option(ChecksOptions& o, const char* arg, std::string& error) {
    if (strcmp(arg, "all") == 0) {
        o.settings.enabled = true;
    } else if (strcmp(arg, "none") == 0) {
        o.settings.enabled = false;
    } else {
        error = std::string("invalid argument '") + arg + "' for '--checks' (all, none)";
        return false;
    }
    return true;
}

// Called again, the later valid value replaces the earlier one; a bad one leaves the format as it
// was.
bool checks_format_option(ChecksOptions& o, const char* arg, std::string& error) {
    if (strcmp(arg, "text") == 0)
        o.format = OutputFormat::text;
    else if (strcmp(arg, "json") == 0)
        o.format = OutputFormat::json;
    else if (strcmp(arg, "sarif") == 0)
        o.format = OutputFormat::sarif;
    else {
        error = std::string("invalid argument '") + arg + "' for --format (text, json, sarif)";
        return false;
    }
    return true;
}

namespace {

// Fatal and error share one word, so a reader of the JSON cannot tell them apart. The switch has
// no default, which lets a compiler warn when a new Severity is not handled.
const char* severity_text(Severity s) {
    switch (s) {
        case Severity::error:
        case Severity::fatal:
            return "error";
        case Severity::warning:
            return "warning";
        case Severity::note:
            break;
    }
    return "note";
}

// The controller's character set (µ 0xE6, ² 0xFD) in UTF-8, other high
// bytes as '?': JSON must be UTF-8.
std::string utf8(const std::string& s) {
    // Bytes 0x35 0xE6 0x6D come out as 0x35 0xC2 0xB5 0x6D. A 0xC2 at the very end, or before an
    // ASCII byte, starts no pair and becomes '?'.
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto u = static_cast<unsigned char>(s[i]);
        if (u < 0x80) {
            out += s[i];
        } else if (u == 0xC2 && i + 1 < s.size() &&
                   (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            // The extra step of i passes over the second byte of the pair, which would otherwise
            // come round alone and add a '?'.
            out += s.substr(i, 2);  // our own UTF-8 (², ³)
            ++i;
        } else {
            out += u == 0xE6 ? "\xC2\xB5" : u == 0xFD ? "\xC2\xB2" : "?";
        }
    }
    return out;
}

std::string absolute_uri(const std::string& file) {
    char real[PATH_MAX];
    std::string path = realpath(file.c_str(), real) ? std::string(real) : file;
    std::string out = "file://";
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) out += std::string(cwd) + "/";
    }
    for (char c : path) {
        // isalnum is defined only for unsigned char values and EOF, so a high byte in a signed
        // char must be converted first.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || strchr("/-._~", c)) {
            out += c;
        } else {
            // Room for '%', two hex digits and the terminating zero: a space (0x20) becomes "%20".
            char b[4];
            snprintf(b, sizeof b, "%%%02X", u);
            out += b;
        }
    }
    return out;
}

}  // namespace

// Both kinds of entry carry the same keys, so a reader can treat the list as one. A finding has a
// null number and a diagnostic a null rule.
std::string results_json(const CompileResult& res) {
    json list = json::array();
    for (const Diagnostic& d : res.diagnostics) {
        // The start line is written as the end line too. A negative number means the diagnostic
        // has none and is written as null.
        list.push_back({{"file", utf8(d.file)},
                        {"line", d.line},
                        {"column", d.column},
                        {"end_line", d.line},
                        {"end_column", d.end_column},
                        {"severity", severity_text(d.severity)},
                        {"number", d.number >= 0 ? json(d.number) : json(nullptr)},
                        {"rule", nullptr},
                        {"message", utf8(d.text)},
                        {"notes", json::array()}});
        for (const tavoc::Note& n : d.notes) list.back()["notes"].push_back(utf8(n.text));
    }
    for (const checks::Finding& f : res.findings) {
        json one = {{"file", utf8(f.file)},       {"line", f.line},
                    {"column", f.column},         {"end_line", f.end_line},
                    {"end_column", f.end_column}, {"severity", checks::level_name(f.level)},
                    {"number", nullptr},          {"rule", checks::rule_info(f.rule).name},
                    {"message", utf8(f.message)}, {"notes", json::array()}};
        for (const std::string& n : f.notes) one["notes"].push_back(utf8(n));
        // Zero stands for no axis; the key is then left out instead of being written as 0.
        if (f.axis) one["axis"] = f.axis;
        if (!f.axis_end_ms.empty()) {
            // JSON keys are strings, so the entry for axis 2 goes under "2".
            one["axis_end_ms"] = json::object();
            for (const auto& [axis, ms] : f.axis_end_ms)
                one["axis_end_ms"][std::to_string(axis)] = ms;
        }
        list.push_back(std::move(one));
    }
    json doc = {{"diagnostics", list},
                {"errors", res.error_count + res.check_errors},
                {"warnings", res.warning_count + res.check_warnings}};
    // dump throws on a string that is not valid UTF-8, which is why names, messages and notes went
    // through utf8 above.
    return doc.dump(2) + "\n";
}

std::string results_sarif(const CompileResult& res, const std::string& tool_version) {
    const std::string docs = checks::doc_file();
    json rules = json::array();
    std::vector<std::string> ids;
    auto rule_index = [&](const std::string& id, const std::string& text, const char* level,
                          const std::string& help) {
        // ids and rules grow together, so a place in ids is also the ruleIndex. The ids error-12,
        // warning-3, error-12 give 0, 1, 0, and the rule keeps the description it was first
        // entered with.
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) return static_cast<int>(i);
        ids.push_back(id);
        json r = {{"id", id},
                  {"shortDescription", {{"text", text}}},
                  {"defaultConfiguration", {{"level", level}}}};
        if (!help.empty()) r["helpUri"] = help;
        rules.push_back(std::move(r));
        return static_cast<int>(ids.size() - 1);
    };
    json results = json::array();
    auto result = [&](int index, const std::string& id, const char* level, const std::string& text,
                      const std::string& file, int line, int column, int end_line, int end_column) {
        json r = {{"ruleId", id},
                  {"ruleIndex", index},
                  {"level", level},
                  {"message", {{"text", utf8(text)}}}};
        // Without a file the result has no location; with a file but no line it names the file
        // alone.
        if (!file.empty()) {
            json region = json::object();
            if (line > 0) {
                region["startLine"] = line;
                if (column > 0) region["startColumn"] = column;
                if (end_line >= line) region["endLine"] = end_line;
                if (column > 0 && end_column > column) region["endColumn"] = end_column;
            }
            json physical = {{"artifactLocation", {{"uri", absolute_uri(file)}}}};
            if (!region.empty()) physical["region"] = region;
            r["locations"] = json::array({{{"physicalLocation", physical}}});
        }
        results.push_back(std::move(r));
    };
    for (const Diagnostic& d : res.diagnostics) {
        const char* level = d.severity == Severity::warning ? "warning" : "error";
        // Warning 12 gets the id "warning-12". Messages without a number share the id "tavoc", so
        // their rule is described by a fixed sentence and not by whichever message came first.
        const std::string id =
            d.number < 0 ? std::string("tavoc")
                         : std::string(d.severity == Severity::warning ? "warning-" : "error-") +
                               std::to_string(d.number);
        const int index =
            rule_index(id, d.number < 0 ? "A message of the compiler" : utf8(d.text), level, "");
        result(index, id, level, d.text, d.file, d.line, d.column, d.line, d.end_column);
    }
    for (const checks::Finding& f : res.findings) {
        const checks::RuleInfo& info = checks::rule_info(f.rule);
        // The result carries the level this finding was given, while the rule entered below
        // carries its default level; the two can differ.
        const char* level = f.level == checks::Level::error     ? "error"
                            : f.level == checks::Level::warning ? "warning"
                                                                : "note";
        const int index = rule_index(info.name, info.title, checks::level_name(info.default_level),
                                     docs.empty() ? "" : checks::rule_doc_url(f.rule, docs));
        result(index, info.name, level, f.message, f.file, f.line, f.column, f.end_line,
               f.end_column);
    }
    // The json value copies rules, so the driver can be built only after both loops have entered
    // theirs.
    json driver = {{"name", "tavo"}, {"version", tool_version}, {"rules", rules}};
    // The documentation of the rules tells about the tool as well.
    if (!docs.empty()) driver["informationUri"] = absolute_uri(docs);
    json doc = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                {"version", "2.1.0"},
                {"runs", json::array({{{"tool", {{"driver", driver}}},
                                       {"columnKind", "unicodeCodePoints"},
                                       {"results", results}}})}};
    return doc.dump(2) + "\n";
}

void write_results(const CompileResult& res, OutputFormat format,
                   const tavoc::RenderOptions& render, int program_errors, FILE* out) {
    // JSON and SARIF return before the text part, so `out` receives exactly one document from
    // here.
    if (format == OutputFormat::json) {
        fputs(results_json(res).c_str(), out);
        return;
    }
    if (format == OutputFormat::sarif) {
        fputs(results_sarif(res, tavoc::toolchain_version()).c_str(), out);
        return;
    }
    for (const Diagnostic& d : tavoc::diagnostics_and_findings(res))
        tavoc::render_diagnostic(stderr, d, render);
    tavoc::render_summary(stderr, program_errors + res.check_errors,
                          res.warning_count + res.check_warnings, render.werror);
}

}  // namespace tavo
