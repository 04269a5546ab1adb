// The checks: what a program will do wrong on the machine, found when it
// compiles.
//
// An analysis over the records and statements of each program as pass 2
// compiles them. It changes nothing the compiler writes; it only adds
// findings, each with a rule name, a level, a place in the user's file and,
// for the report and the editor, what it concerns (the axis, the end time of
// every axis of a move, the comment that silences it).
//
// The motion rules read the planned profile of every `linear` axis from the
// record's words (checks/profile.h) at the controller's servo sample of
// 200 us. The planner is the compiler's own, so those profiles are known
// exactly; what the controller does between two records (how long it takes
// from one statement to the next, what it makes of a velocity step) is the
// firmware's, and the findings say what the planned profile and the record
// show, not what the machine will do.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoc::checks {

enum class Rule {
    axis_desync,
    path_deviation,
    move_discontinuity,
    end_velocity_reversed,
    machine_limit,
    clobbered_temporary,
    unreachable_code,
    unused_subroutine,
    unused_label,
    invariant_loop,
    plc_end_program,
};
inline constexpr int kRuleCount = 11;

enum class Level { allow, note, warning, error };

struct RuleInfo {
    Rule rule;
    const char* name;  // as written in -W, [checks] and suppression comments
    Level default_level;
    bool unnecessary;   // the finding marks code that does nothing (editors grey it)
    const char* title;  // one line, for SARIF and the documentation index
};

const RuleInfo& rule_info(Rule rule);
const std::array<RuleInfo, kRuleCount>& all_rules();
std::optional<Rule> rule_by_name(std::string_view name);
std::optional<Level> level_by_name(std::string_view name);  // allow, note, warn(ing), error
const char* level_name(Level level);                        // allow, note, warning, error

// The section of docs/checks.md on a rule, relative to the repository, and
// as a link into the documentation file `doc_file` (an absolute path); the
// anchor is the rule's name.
std::string rule_doc_path(Rule rule);
std::string rule_doc_url(Rule rule, const std::string& doc_file);
// Where the rules' documentation is installed beside the running program
// (../share/doc/tavo/checks.md), else where it stands in the source tree.
std::string doc_file();

// Machine limits of one axis, in counts, counts/s, counts/s^2 and counts/s^3;
// an empty value is not checked.
struct AxisLimits {
    std::string name;  // shown beside the axis number when set ("axis 1 (x)")
    std::optional<double> min_position, max_position;
    std::optional<double> max_velocity, max_acceleration, max_jerk;
};

inline constexpr int kMaxAxes = 8;  // a record's axis mask has 8 bits

// What the front end sets: the project file's limits and levels, then the
// command line's.
struct Settings {
    bool enabled = true;
    std::array<std::optional<Level>, kRuleCount> levels{};  // unset: the rule's default
    std::array<AxisLimits, kMaxAxes> axes{};                // axis 1 at index 0
    double desync_tolerance_ms = 5.0;                       // one step of the 5 ms grid
    double deviation_tolerance = 10.0;                      // counts

    Level level(Rule rule) const;
    void set_level(Rule rule, Level level);
};

// Parses one command-line level option: "-W RULE" gives ("RULE", warning),
// "-Wno-RULE" allow, "-Werror=RULE" error, "-Wnote=RULE" note. `text` is
// what follows "-W". False with `error` set for an unknown rule.
bool apply_level_option(Settings& settings, std::string_view text, std::string& error);

// An edit that silences a finding: `text` inserted at `line`:`column`.
struct Fix {
    std::string title;
    int line = 0;
    int column = 0;  // 1-based byte column; the end of the line for a comment
    std::string text;
};

struct Finding {
    Rule rule = Rule::axis_desync;
    Level level = Level::warning;
    std::string message;
    std::vector<std::string> notes;
    // Where, in the user's file: 1-based lines and byte columns, the end
    // exclusive (end_line equals line for a finding on one line).
    std::string file;
    int line = 0, column = 0, end_line = 0, end_column = 0;
    std::string source_line;  // the user's line, without its line end
    int record = 0;           // address of the statement's record (0: none)
    int axis = 0;             // the axis it names (0: none)
    // Axis desync: the planned end time of every axis of the move, ms.
    std::vector<std::pair<int, double>> axis_end_ms;
    Fix fix;  // the suppression comment
    bool unnecessary = false;
};

}  // namespace tavoc::checks
