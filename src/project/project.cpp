/*
 * Turns the TOML text of a project file into a Project and finds that file by walking up the
 * directories. load_project checks and reads the file, then hands its text to parse_project, where
 * toml++ builds a table and read_project, with the helpers above it, checks the keys and stores
 * their values. The helpers report trouble by throwing Problem, so reading stops at the first one.
 * parse_project turns that, like a toml++ syntax error, into a ProjectError and a false return.
 * The caller's Project is assigned only once everything has passed.
 */
#include "project/project.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/files.h"
#include "base/paths.h"
#include "checks/checks.h"

// toml++ is used header-only, so that the static builds need no shared
// library of it.
#ifndef TOML_HEADER_ONLY
#define TOML_HEADER_ONLY 1
#endif
#include <toml++/toml.h>

namespace tavo {

namespace {

// Thrown at the first problem; caught by parse_project.
struct Problem {
    // A copy of the position rather than a reference to the node, since the table is destroyed
    // while the exception leaves the try block of parse_project.
    toml::source_position at;
    std::string message;
};

// Ends the whole parse: the exception passes through the read functions up to parse_project, so
// they need no error result to hand on.
[[noreturn]] void fail(const toml::source_region& where, std::string message) {
    throw Problem{where.begin, std::move(message)};
}

// The words follow "not" in the message of wrong_type, so the nouns carry their article.
const char* type_name(toml::node_type t) {
    switch (t) {
        case toml::node_type::table:
            return "a table";
        case toml::node_type::array:
            return "an array";
        case toml::node_type::string:
            return "a string";
        case toml::node_type::integer:
            return "an integer";
        case toml::node_type::floating_point:
            return "a number";
        case toml::node_type::boolean:
            return "a boolean";
        case toml::node_type::date:
            return "a date";
        case toml::node_type::time:
            return "a time";
        case toml::node_type::date_time:
            return "a date and time";
        default:
            return "nothing";
    }
}

// Points at the value, whereas unknown_key points at the key. A string given for turbo reads:
// 'turbo' must be a boolean (true or false), not a string.
[[noreturn]] void wrong_type(const std::string& key, const toml::node& node, const char* wanted) {
    fail(node.source(), "'" + key + "' must be " + wanted + ", not " + type_name(node.type()));
}

// An empty string passes here; a caller that needs content, such as path_value, has to test for
// it.
std::string string_value(const std::string& key, const toml::node& node) {
    const toml::value<std::string>* s = node.as_string();
    if (!s) wrong_type(key, node, "a string");
    return s->get();
}

// A file or directory name of the file, taken against the file's directory.
std::string path_value(const std::string& key, const toml::node& node, const std::string& dir) {
    std::string name = string_value(key, node);
    if (name.empty()) fail(node.source(), "'" + key + "' must name a file, not be empty");
    // TOML can write a NUL as an escape and std::string keeps it, but a C file call would end the
    // name there and reach a different file.
    if (name.find('\0') != std::string::npos)
        fail(node.source(), "'" + key + "' must not contain a NUL character");
    return tavoc::join_path(dir, name);
}

// Takes TOML integers and floats alike, so max_velocity = 200000 needs no decimal point.
double number_value(const std::string& key, const toml::node& node) {
    double v = 0.0;
    if (const toml::value<int64_t>* i = node.as_integer()) {
        v = static_cast<double>(i->get());
    } else if (const toml::value<double>* d = node.as_floating_point()) {
        v = d->get();
    } else {
        wrong_type(key, node, "a number");
    }
    // TOML has the literals inf and nan. A nan has to stop here because comparisons with it are
    // false, so the range tests in read_axis would let it through.
    if (!std::isfinite(v)) fail(node.source(), "'" + key + "' must be a finite number");
    return v;
}

// The reference points into the parsed table, so it holds only as long as the root table in
// parse_project lives.
const toml::table& table_value(const std::string& key, const toml::node& node) {
    const toml::table* t = node.as_table();
    if (!t) wrong_type(key, node, "a table");
    return *t;
}

// An unknown key speed in [axis.1] is named axis.1.speed; at the top level `where` is empty and
// the key stands alone. `known` is written by hand at each call and has to follow the keys that
// the caller tests.
[[noreturn]] void unknown_key(const std::string& where, const toml::key& key, const char* known) {
    std::string name =
        where.empty() ? std::string(key.str()) : where + "." + std::string(key.str());
    fail(key.source(), "unknown key '" + name + "' (known: " + known + ")");
}

// Keys missing from the table leave their optional empty, which readers of AxisSettings can tell
// apart from a value of 0.
void read_axis(const std::string& where, const toml::table& t, AxisSettings& axis) {
    // Kept until after the loop, because the limits can be compared only when both have been read.
    // The nodes also supply the position for the message; null means that the key is absent.
    const toml::node* min_node = nullptr;
    const toml::node* max_node = nullptr;
    for (auto&& [key, node] : t) {
        const std::string k(key.str());
        const std::string name = where + "." + k;
        if (k == "name") {
            axis.name = string_value(name, node);
        } else if (k == "unit") {
            axis.unit = string_value(name, node);
        } else if (k == "counts_per_unit") {
            axis.counts_per_unit = number_value(name, node);
            // ReportAxes::user divides by this factor, so 0 must not get through.
            if (*axis.counts_per_unit <= 0.0)
                fail(node.source(), "'" + name + "' must be greater than 0");
        } else if (k == "min_position") {
            axis.min_position = number_value(name, node);
            min_node = &node;
        } else if (k == "max_position") {
            axis.max_position = number_value(name, node);
            max_node = &node;
        } else if (k == "max_velocity" || k == "max_acceleration" || k == "max_jerk") {
            // Unlike positions, these limits have to be above 0. The nested conditional below
            // yields the matching member itself, not a copy, so the assignment writes into `axis`.
            double v = number_value(name, node);
            if (v <= 0.0) fail(node.source(), "'" + name + "' must be greater than 0");
            (k == "max_velocity"       ? axis.max_velocity
             : k == "max_acceleration" ? axis.max_acceleration
                                       : axis.max_jerk) = v;
        } else {
            unknown_key(where, key,
                        "name, unit, counts_per_unit, min_position, max_position, "
                        "max_velocity, max_acceleration, max_jerk");
        }
    }
    if (min_node && max_node && *axis.min_position > *axis.max_position)
        fail((min_node->source().begin.line > max_node->source().begin.line ? min_node : max_node)
                 ->source(),
             "'" + where + ".min_position' is above '" + where + ".max_position'");
}

void read_axes(const toml::table& t, Project& p) {
    for (auto&& [key, node] : t) {
        const std::string k(key.str());
        // Just one character from 1 to 4 is accepted, so 01 and 12 are refused although TOML
        // allows them as keys. Key 3 gives n = 3 and fills axes[2]; 0 marks a key that is no axis.
        int n = k.size() == 1 && k[0] >= '1' && k[0] <= '4' ? k[0] - '0' : 0;
        if (n == 0)
            fail(key.source(),
                 "no axis '" + k + "': the controller has the axes 1 to 4 ([axis.1] to [axis.4])");
        const std::string where = "axis." + k;
        read_axis(where, table_value(where, node), p.axes[static_cast<size_t>(n - 1)]);
    }
}

void read_checks(const toml::table& t, Project& p) {
    for (auto&& [key, node] : t) {
        const std::string k(key.str());
        const std::string name = "checks." + k;
        // Looked up before the level is read, so a misspelt rule is reported as such even if its
        // level is wrong too.
        if (!tavoc::checks::rule_by_name(k))
            fail(key.source(), "no rule '" + k + "' (the rules are listed in docs/checks.md)");
        // Matched exactly, so "Warn" is refused.
        std::string level = string_value(name, node);
        if (level == "allow") {
            p.checks[k] = RuleLevel::allow;
        } else if (level == "warn") {
            p.checks[k] = RuleLevel::warn;
        } else if (level == "error") {
            p.checks[k] = RuleLevel::error;
        } else {
            fail(node.source(),
                 "'" + name + "' must be \"allow\", \"warn\" or \"error\", not \"" + level + "\"");
        }
    }
}

void read_format(const toml::table& t, Project& p) {
    for (auto&& [key, node] : t) {
        const std::string k(key.str());
        if (k != "indent") unknown_key("format", key, "indent");
        const toml::value<int64_t>* i = node.as_integer();
        if (!i) wrong_type("format.indent", node, "an integer");
        // Compared as a 64-bit value before the cast to int, which could otherwise bring a huge
        // number into the range: 4294967300 would become 4 in a 32-bit int.
        if (i->get() < 1 || i->get() > 16)
            fail(node.source(), "'format.indent' must be between 1 and 16");
        p.indent = static_cast<int>(i->get());
    }
}

void read_project(const toml::table& root, Project& p) {
    // toml++ keeps the keys of a table sorted, so they come in key order, not file order, and the
    // problem reported need not be the topmost one.
    for (auto&& [key, node] : root) {
        const std::string k(key.str());
        if (k == "include") {
            const toml::array* a = node.as_array();
            if (!a) wrong_type(k, node, "an array of directory names");
            // The order of the array is kept. A bad element is reported at its own position, and
            // an empty array gives the same result as an absent key.
            for (const toml::node& dir : *a) p.include.push_back(path_value("include", dir, p.dir));
        } else if (k == "library") {
            p.library = path_value(k, node, p.dir);
        } else if (k == "options") {
            p.options = path_value(k, node, p.dir);
        } else if (k == "output") {
            p.output = path_value(k, node, p.dir);
        } else if (k == "turbo") {
            const toml::value<bool>* b = node.as_boolean();
            if (!b) wrong_type(k, node, "a boolean (true or false)");
            p.turbo = b->get();
        } else if (k == "checks") {
            read_checks(table_value(k, node), p);
        } else if (k == "axis") {
            read_axes(table_value(k, node), p);
        } else if (k == "format") {
            read_format(table_value(k, node), p);
        } else {
            unknown_key("", key,
                        "include, library, options, turbo, output, [checks], [axis.N], [format]");
        }
    }
}

}  // namespace

const char* rule_level_name(RuleLevel level) {
    switch (level) {
        case RuleLevel::allow:
            return "allow";
        case RuleLevel::warn:
            return "warn";
        case RuleLevel::error:
            return "error";
    }
    // Reached only by a value outside the three enumerators. Without a default in the switch,
    // compilers can warn when a new level has no case.
    return "";
}

std::string ProjectError::text() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line) + ":" + std::to_string(column > 0 ? column : 1);
    return out + ": error: " + message;
}

bool parse_project(std::string_view content, const std::string& file, Project& out,
                   ProjectError& error) {
    // Filled as a local, so that a file failing half way leaves `out` as it was.
    Project p;
    p.file = file;
    // Has to be set before read_project runs, which takes the file names against it.
    p.dir = tavoc::parent_dir(file);
    error = ProjectError{};
    error.file = file;
    try {
        toml::table root = toml::parse(content, file);
        read_project(root, p);
    } catch (const toml::parse_error& e) {
        error.line = static_cast<int>(e.source().begin.line);
        error.column = static_cast<int>(e.source().begin.column);
        error.message = std::string(e.description());
        return false;
    } catch (const Problem& e) {
        error.line = static_cast<int>(e.at.line);
        error.column = static_cast<int>(e.at.column);
        error.message = e.message;
        return false;
    }
    out = std::move(p);
    return true;
}

bool load_project(tavoc::FileSystem& fs, const std::string& file, Project& out,
                  ProjectError& error) {
    std::string content;
    error = ProjectError{};
    error.file = file;
    tavoc::FileKind kind = fs.kind(file);
    if (kind != tavoc::FileKind::regular) {
        error.message = kind == tavoc::FileKind::missing ? "no such project file"
                        : kind == tavoc::FileKind::directory
                            ? "the project file is a directory"
                            : "the project file is no regular file";
        return false;
    }
    if (!fs.read_all(file, content)) {
        error.message = std::string("cannot read the project file: ") + strerror(errno);
        return false;
    }
    return parse_project(content, file, out, error);
}

std::string find_project_file(tavoc::FileSystem& fs, const std::string& dir) {
    // `here` builds the name to return and climbs by "..", so it stays relative if `dir` was.
    // `absolute` climbs in step with it and serves only to tell when the root is reached.
    std::string here = dir.empty() ? "." : tavoc::normalize_path(dir);
    std::string absolute = tavoc::absolute_path(here);
    for (;;) {
        std::string candidate = tavoc::join_path(here, kProjectFileName);
        if (fs.kind(candidate) == tavoc::FileKind::regular) return candidate;
        // Tested after the lookup, so the root directory is searched too.
        if (absolute == "/" || absolute.empty()) return "";
        here = tavoc::join_path(here, "..");
        absolute = tavoc::parent_dir(absolute);
    }
}

std::string starter_project_text() {
    // The raw string ends at the first closing parenthesis followed by a double quote, so the text
    // must not contain that pair. Keys and defaults shown here have to be kept in step with
    // read_project and kDefaultIndent.
    return R"(# tavo.toml: how the TAVO sources of this directory and the directories below
# it are built. `tavo build`, `check`, `report` and `lsp` read it; options on
# the command line win over it. Every key is optional; file names are relative
# to this file. Remove the '#' of a line to use it.

# Directories searched for include files, after the including file's own.
# include = ["lib"]

# The macro library (default: hll/system.lib beside the source, else in the
# working directory).
# library = "hll/system.lib"

# The controller options Acc4 and IOExp: a registry export as regedit writes
# it (default: $XDG_CONFIG_HOME/orvik/registry.reg).
# options = "registry.reg"

# Turbo mode.
# turbo = false

# Where `tavo build` writes NAME.LOD and NAME.LST (default: beside the source).
# output = "build"

# Levels of the checks: "allow", "warn" or "error".
# [checks]
# axis-desync = "error"

# The axes of the machine, [axis.1] to [axis.4]: a name and a user unit for
# the report and hover, and the limits the checks compare the moves with.
# Positions in encoder counts, velocities in counts/s, accelerations in
# counts/s², jerks in counts/s³.
# [axis.1]
# name = "X"
# unit = "mm"
# counts_per_unit = 1000.0
# min_position = -1000
# max_position = 250000
# max_velocity = 200000
# max_acceleration = 2000000
# max_jerk = 50000000

# The formatter's indent (spaces per level).
# [format]
# indent = 4
)";
}

}  // namespace tavo
