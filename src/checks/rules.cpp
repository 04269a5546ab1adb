// The rules, their names and levels.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "checks/checks.h"

namespace tavoc::checks {

namespace {

// The entries must stand in the order of the Rule enumerators, because rule_info uses the
// enumerator's value as the index into this table. An entry out of step would give one rule the
// name, level and text of another.
constexpr std::array<RuleInfo, kRuleCount> kRules = {{
    {Rule::axis_desync, "axis-desync", Level::warning, false,
     "The axes of one linear move end at different times"},
    {Rule::path_deviation, "path-deviation", Level::warning, false,
     "The planned path strays from the straight segment between start and end"},
    {Rule::move_discontinuity, "move-discontinuity", Level::warning, false,
     "A linear move starts an axis where the previous planned move did not end it"},
    {Rule::end_velocity_reversed, "end-velocity-reversed", Level::warning, false,
     "The end velocity is requested against the direction of travel"},
    {Rule::machine_limit, "machine-limit", Level::warning, false,
     "A move goes beyond a machine limit of the project file"},
    {Rule::clobbered_temporary, "clobbered-temporary", Level::warning, false,
     "A temporary variable is read after a split expression overwrote it"},
    {Rule::unreachable_code, "unreachable-code", Level::warning, true,
     "Statements that no path of the program reaches"},
    {Rule::unused_subroutine, "unused-subroutine", Level::note, true,
     "A subroutine that no call names"},
    {Rule::unused_label, "unused-label", Level::note, true,
     "A program label that no statement names"},
    {Rule::invariant_loop, "invariant-loop", Level::warning, false,
     "A while loop whose condition its body cannot change"},
    {Rule::plc_end_program, "plc-end-program", Level::warning, false,
     "end_program closes the PLC program and leaves its restrictions in force"},
}};

}  // namespace

const RuleInfo& rule_info(Rule rule) {
    return kRules[static_cast<size_t>(rule)];
}

const std::array<RuleInfo, kRuleCount>& all_rules() {
    return kRules;
}

std::optional<Rule> rule_by_name(std::string_view name) {
    for (const RuleInfo& r : kRules)
        if (name == r.name) return r.rule;
    return std::nullopt;
}

std::optional<Level> level_by_name(std::string_view name) {
    // Several spellings lead to one level, but level_name gives back a single one: "off" is read
    // as Level::allow and printed as "allow".
    if (name == "allow" || name == "off" || name == "none") return Level::allow;
    if (name == "note") return Level::note;
    if (name == "warn" || name == "warning") return Level::warning;
    if (name == "error") return Level::error;
    return std::nullopt;
}

const char* level_name(Level level) {
    switch (level) {
        case Level::allow:
            return "allow";
        case Level::note:
            return "note";
        case Level::warning:
            return "warning";
        case Level::error:
            return "error";
    }
    // Reached for a value outside the listed enumerators. Leaving out a default case lets the
    // compiler warn when a level is added without a name.
    return "";
}

std::string rule_doc_path(Rule rule) {
    return std::string("docs/checks.md#") + rule_info(rule).name;
}

std::string rule_doc_url(Rule rule, const std::string& doc_file) {
    return "file://" + doc_file + "#" + rule_info(rule).name;
}

Level Settings::level(Rule rule) const {
    const auto& set = levels[static_cast<size_t>(rule)];
    // An empty entry means that nobody set the rule, so its default applies. That differs from a
    // stored Level::allow, which overrides the default.
    return set ? *set : rule_info(rule).default_level;
}

void Settings::set_level(Rule rule, Level level) {
    levels[static_cast<size_t>(rule)] = level;
}

// Strips at most one prefix and looks up the rest. "no-unused-label" stores allow,
// "error=unused-label" stores error, and the bare "unused-label" stores warning, which raises that
// rule above its default of note. A later option for the same rule replaces an earlier one. An
// unknown name leaves the settings untouched, and the error text quotes it without its prefix.
bool apply_level_option(Settings& settings, std::string_view text, std::string& error) {
    Level level = Level::warning;
    std::string_view name = text;
    if (name.substr(0, 3) == "no-") {
        level = Level::allow;
        name.remove_prefix(3);
    } else if (name.substr(0, 6) == "error=") {
        level = Level::error;
        name.remove_prefix(6);
    } else if (name.substr(0, 5) == "note=") {
        level = Level::note;
        name.remove_prefix(5);
    }
    if (name == "all") {
        // Writes an explicit level for each rule, so the table's defaults no longer count until a
        // later option changes single rules again.
        for (const RuleInfo& r : kRules) settings.set_level(r.rule, level);
        return true;
    }
    const auto rule = rule_by_name(name);
    if (!rule) {
        error = "unknown check '" + std::string(name) + "'";
        return false;
    }
    settings.set_level(*rule, level);
    return true;
}

#ifndef TAVO_SOURCE_DOCS
#define TAVO_SOURCE_DOCS ""
#endif

std::string doc_file() {
    char exe[PATH_MAX];
    // readlink does not terminate the string it writes, so one byte of the buffer is held back for
    // the zero added below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        dir = dir.substr(0, dir.rfind('/'));
        // The path is relative to the executable's directory: a program at /opt/x/bin/tavo gives
        // /opt/x/bin/../share/doc/tavo/checks.md, which realpath turns into
        // /opt/x/share/doc/tavo/checks.md. If that file is not readable, the path set at build
        // time is returned.
        const std::string installed = dir + "/../share/doc/tavo/checks.md";
        char real[PATH_MAX];
        if (access(installed.c_str(), R_OK) == 0 && realpath(installed.c_str(), real)) return real;
    }
    return TAVO_SOURCE_DOCS;
}

}  // namespace tavoc::checks
