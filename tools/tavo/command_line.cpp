/*
 * Parsing and help both start from a subcommand's bit: active_rows picks that subcommand's rows of
 * kRows and gives each a number. For parsing, o.command must be set beforehand; getopt_long hands
 * the number back, row_of finds its row again, and the row's apply function stores the argument in
 * Options. When getopt refuses something, refusal rebuilds the message from the rows and getopt's
 * global optopt. read_command_line joins these steps into an exit status, or -1 to go on. getopt
 * keeps its state in process-wide globals, so two threads must not parse at once.
 */
#include "command_line.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavo {

namespace {

// The argument is optional, so getopt takes it only when joined with '=': in "--color never" the
// word never is an operand and arg is null here. The --colour row uses this function too, and its
// errors also name '--color'.
bool set_color(Options& o, const char* arg, std::string& error) {
    // "--color" alone means always, as with ls and grep.
    if (!arg || strcmp(arg, "always") == 0 || strcmp(arg, "yes") == 0 ||
        strcmp(arg, "force") == 0) {
        o.color = ColorMode::always;
    } else if (strcmp(arg, "never") == 0 || strcmp(arg, "no") == 0 || strcmp(arg, "none") == 0) {
        o.color = ColorMode::never;
    } else if (strcmp(arg, "auto") == 0 || strcmp(arg, "tty") == 0 || strcmp(arg, "if-tty") == 0) {
        o.color = ColorMode::automatic;
    } else {
        error = std::string("invalid argument '") + arg +
                "' for '--color'\nValid arguments are:\n  - 'always', 'yes', 'force'\n"
                "  - 'never', 'no', 'none'\n  - 'auto', 'tty', 'if-tty'";
        return false;
    }
    return true;
}

// One row a line: adding an option to a subcommand is adding its row here.
const std::vector<OptionRow> kRows = {
    {"output", 'o', Argument::required, "DIR", kBuild,
     "write the outputs into DIR (default: the source's\ndirectory)",
     [](Options& o, const char* a, std::string&) { return o.output = a, true; }},
    {"output", 'o', Argument::required, "FILE", kReport,
     "the page (default: NAME.html, .csv or .json beside the\nsource)",
     [](Options& o, const char* a, std::string&) { return o.output = a, true; }},
    {"format", 0, Argument::required, "FORMAT", kReport,
     "html (the page, the default), csv (every servo sample of\n"
     "every planned move) or json (the whole model)",
     [](Options& o, const char* a, std::string& error) {
         o.format = a;
         if (o.format == "html" || o.format == "csv" || o.format == "json") return true;
         error = "invalid argument '" + o.format +
                 "' for '--format'\nValid arguments are:\n  - 'html'\n  - 'csv'\n  - 'json'";
         return false;
     }},
    {"every", 0, Argument::required, "N", kReport,
     "csv: a row every N servo samples (default 1, each 200 us)",
     [](Options& o, const char* a, std::string& error) {
         char* end = nullptr;
         // strtol stops at the first character that cannot belong to the number, so "10x" leaves
         // end at 'x' and is refused; *a catches the empty argument. A number too big for long
         // comes back as LONG_MAX and fails the upper limit, which also keeps the cast to int
         // below from losing anything.
         const long n = strtol(a, &end, 10);
         if (*a == '\0' || *end != '\0' || n < 1 || n > 1000000) {
             error = std::string("invalid argument '") + a + "' for '--every': a count from 1";
             return false;
         }
         o.sample_every = static_cast<int>(n);
         return true;
     }},
    {"include", 'I', Argument::required, "DIR", kCompiling,
     "look for include files in DIR too (after the including\n"
     "file's directory and the working directory)",
     [](Options& o, const char* a, std::string&) {
         return o.settings.include_dirs.emplace_back(a), true;
     }},
    {"library", 0, Argument::required, "FILE", kCompiling,
     "the macro library (default: hll/system.lib beside the\n"
     "source, else in the working directory, else the\n"
     "installation's " TAVO_INSTALLED_LIBRARY ")",
     [](Options& o, const char* a, std::string&) { return o.settings.macro_library = a, true; }},
    {"options", 0, Argument::required, "FILE", kCompiling,
     "the controller options, a registry export (default:\n"
     "$XDG_CONFIG_HOME/orvik/registry.reg)",
     [](Options& o, const char* a, std::string&) { return o.settings.options_file = a, true; }},
    {"turbo", 0, Argument::none, nullptr, kCompiling,
     "turbo mode: check the program as turbo mode prepares it\n"
     "(turbo directives have no record: a turbo build writes nothing)",
     [](Options& o, const char*, std::string&) { return o.settings.turbo = true, true; }},
    {"project", 0, Argument::required, "FILE", kCompiling | kLsp,
     "the project file (default: tavo.toml in the source's\n"
     "directory or the nearest directory above it)",
     [](Options& o, const char* a, std::string&) { return o.settings.project_file = a, true; }},
    {"no-project", 0, Argument::none, nullptr, kCompiling | kLsp, "read no project file",
     [](Options& o, const char*, std::string&) { return o.settings.no_project = true, true; }},
    {"werror", 0, Argument::none, nullptr, kCompiling, "treat warnings as errors",
     [](Options& o, const char*, std::string&) { return o.werror = true, true; }},
    {"color", 0, Argument::optional, "WHEN", kCompiling,
     "colour the diagnostics: auto (the default), always (also\n"
     "--color alone), never; NO_COLOR set means never for auto",
     set_color},
    {"colour", 0, Argument::optional, "WHEN", kCompiling, nullptr, set_color},
    {"depfile", 0, Argument::required, "FILE", kBuild,
     "write a make rule naming every file the outputs depend on",
     [](Options& o, const char* a, std::string&) { return o.depfile = a, true; }},
    {"log", 0, Argument::required, "FILE", kBuild, "write the compiler's log to FILE",
     [](Options& o, const char* a, std::string&) { return o.request.log_file = a, true; }},
    {"report", 0, Argument::required, "FILE", kBuild, "write the compile report page to FILE",
     [](Options& o, const char* a, std::string&) { return o.report = a, true; }},
    {nullptr, 'W', Argument::required, "RULE", kCompiling,
     "report the check RULE as a warning (-Wno-RULE: not at all,\n"
     "-Werror=RULE: as an error, -Wnote=RULE: as a note; RULE\n"
     "may be 'all'); see docs/checks.md",
     [](Options& o, const char* a, std::string& e) { return checks_level_option(o.checks, a, e); }},
    {"checks", 0, Argument::required, "WHICH", kCompiling,
     "all (the default) or none: run the checks or skip them",
     [](Options& o, const char* a, std::string& e) {
         return checks_enable_option(o.checks, a, e);
     }},
    {"format", 0, Argument::required, "FORMAT", kBuild | kCheck,
     "the diagnostics and findings as text (the default, on\n"
     "standard error), json or sarif (on standard output)",
     [](Options& o, const char* a, std::string& e) {
         return checks_format_option(o.checks, a, e);
     }},
    {"stdin-name", 0, Argument::required, "NAME", kCheck | kFmt,
     "the file name diagnostics give standard input (and the\n"
     "directory its include files are looked for in)",
     [](Options& o, const char* a, std::string&) { return o.stdin_name = a, true; }},
    {"check", 0, Argument::none, nullptr, kFmt,
     "change nothing; list the files that would change and\n"
     "exit with 1 if there are any",
     [](Options& o, const char*, std::string&) { return o.check = true, true; }},
    {"diff", 0, Argument::none, nullptr, kFmt,
     "change nothing; print what would change as a unified diff",
     [](Options& o, const char*, std::string&) { return o.diff = true, true; }},
    {"stdio", 0, Argument::none, nullptr, kLsp, "talk over standard input and output (the default)",
     [](Options&, const char*, std::string&) { return true; }},
    {"help", 'h', Argument::none, nullptr, kCompiling | kLsp | kInit | kFmt, "show this help",
     [](Options& o, const char*, std::string&) { return o.help = true, true; }},
};

struct CommandInfo {
    // A single bit: info compares with ==, so a combined mask such as kCompiling finds no row and
    // gives null.
    Command command;
    const char* name;
    const char* usage;
    // Has to end in a newline, since command_help adds just one more to get the blank line before
    // "options:".
    const char* description;
};

const CommandInfo kCommands[] = {
    {kBuild, "build", "tavo build [OPTIONS] SOURCE",
     "Compiles SOURCE and writes NAME.LOD and NAME.LST, only when it compiles\n"
     "without errors. Diagnostics go to standard error.\n"},
    {kCheck, "check", "tavo check [OPTIONS] SOURCE",
     "Compiles SOURCE (- reads standard input) and reports its diagnostics on\n"
     "standard error; writes no files.\n"},
    {kReport, "report", "tavo report [OPTIONS] SOURCE",
     "Compiles SOURCE and writes a self-contained HTML page: the diagnostics, the\n"
     "program map, each motion program's timeline and path, and position, velocity\n"
     "and acceleration of every planned move (or the profiles as CSV, the model as\n"
     "JSON).\n"},
    {kLsp, "lsp", "tavo lsp [--stdio] [--project=FILE | --no-project]",
     "Runs the language server (LSP 3.17) over standard input and output. Each\n"
     "source is compiled with the project file governing it (tavo.toml in its\n"
     "directory or above), or with FILE, or with none.\n"},
    {kInit, "init", "tavo init [DIR]",
     "Writes a commented starter project file tavo.toml into DIR (default: the\n"
     "working directory); an existing one is left alone.\n"},
    {kFmt, "fmt", "tavo fmt [OPTIONS] FILE|DIR|-...",
     "Lays out TAVO sources in the one layout: program labels at column 0, the\n"
     "statements of a program indented by the if/else/endif and while/wend blocks\n"
     "they are in, one blank after each comma and around the operators of\n"
     "assignments and conditions, keywords in lower case, comments aligned, at\n"
     "most one blank line in a row, every line end as it was. A directory stands\n"
     "for the .hll and .inc files below it; - formats standard input to standard\n"
     "output. The indent is the project file's ([format] indent, default 4).\n"
     "\n"
     "The download file cannot change: each file is compiled before and after, in\n"
     "plain and turbo mode, with and without the macro library, and a line whose\n"
     "new layout would change a record, a diagnostic or a turbo directive is kept\n"
     "as written. A file that does not compile is checked line by line; one that\n"
     "cannot be checked at all is left as it is, with a message.\n"
     "\n"
     "Exit status: 0 done (or nothing to change), 1 files would change (--check),\n"
     "2 usage errors and files that cannot be read or written.\n"},
};

const CommandInfo* info(Command c) {
    for (const CommandInfo& i : kCommands)
        if (i.command == c) return &i;
    return nullptr;
}

// The rows of one subcommand, each with the value getopt returns for it:
// its letter, or 256 + its index (an alias shares the value of the row it
// follows, so getopt does not take an abbreviation of both as ambiguous).
struct Active {
    const OptionRow* row;
    // Letters lie below 256, so the two kinds cannot collide: -o is 111, --every (row 3) is 259.
    // '?' and ':' cannot serve as letters, because getopt returns them for errors.
    int value;
};

std::vector<Active> active_rows(Command c) {
    std::vector<Active> rows;
    for (size_t i = 0; i < kRows.size(); ++i) {
        // kRows may hold a name twice, as with output and format, as long as no subcommand belongs
        // to both rows; this test then leaves one of them.
        if (!(kRows[i].commands & c)) continue;
        // For example --colour is row 12 and has no help, so own steps back to --color in row 11
        // and both get 256 + 11 = 267. The walk goes over kRows, not over the filtered rows, so an
        // alias must stand right after its row and belong to the same subcommands.
        size_t own = i;
        while (!kRows[own].help && own > 0) --own;  // an alias answers as the row it follows
        rows.push_back({&kRows[i], kRows[own].letter ? kRows[own].letter : 256 + int(own)});
    }
    return rows;
}

// An alias has the value of the row it follows and comes later in rows, so the first hit is the
// row with the help text. The alias's own apply is therefore not the one called.
const OptionRow* row_of(const std::vector<Active>& rows, int value) {
    for (const Active& a : rows)
        if (a.value == value) return a.row;
    return nullptr;
}

// The long options that begin with `prefix` (one per value).
std::vector<const OptionRow*> matches(const std::vector<Active>& rows, const std::string& prefix) {
    std::vector<const OptionRow*> found;
    std::vector<int> values;
    for (const Active& a : rows) {
        if (!a.row->name || strncmp(a.row->name, prefix.c_str(), prefix.size()) != 0) continue;
        // "--col" fits both --color and --colour, but they share the value 267, so just the first
        // is kept and the prefix is not ambiguous, which is also how getopt sees it.
        bool seen = false;
        for (int v : values) seen = seen || v == a.value;
        if (seen) continue;
        values.push_back(a.value);
        found.push_back(a.row);
    }
    return found;
}

// getopt's words for what it refused; `arg` is the argument as written.
std::string refusal(const std::vector<Active>& rows, int result, const char* arg) {
    std::string written = arg ? arg : "";
    bool is_long = written.rfind("--", 0) == 0;
    // "--every=5" has its '=' at 7, so 7 - 2 = 5 characters give "every". Without '=' find returns
    // npos, and npos - 2 is still longer than any argument, so the whole rest is taken.
    std::string name = is_long ? written.substr(2, written.find('=') - 2) : "";
    if (result == ':') {
        // A long option can have a letter's value: "--output" leaves 111 in optopt, so the leading
        // dashes must be tested as well. The row supplies the full name even when the option was
        // written "--out".
        if (optopt >= 256 || is_long) {
            const OptionRow* r = row_of(rows, optopt);
            return std::string("option '--") + (r ? r->name : name.c_str()) +
                   "' requires an argument";
        }
        return std::string("option '-") + static_cast<char>(optopt) + "' requires an argument";
    }
    if (is_long) {
        // getopt returns '?' alike for an ambiguous prefix, an argument given to an option that
        // takes none, and an unknown name. Matching again tells them apart: in tavo check "--c"
        // finds --color and --checks, "--turbo=1" finds one row without an argument, and "--bogus"
        // finds nothing.
        std::vector<const OptionRow*> found = matches(rows, name);
        if (found.size() > 1) {
            std::string text = "option '" + written + "' is ambiguous; possibilities:";
            for (const OptionRow* r : found) text += std::string(" '--") + r->name + "'";
            return text;
        }
        if (found.size() == 1 && found[0]->argument == Argument::none &&
            written.find('=') != std::string::npos)
            return std::string("option '--") + found[0]->name + "' doesn't allow an argument";
        return "unrecognized option '" + written + "'";
    }
    return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
}

}  // namespace

const std::vector<OptionRow>& option_rows() {
    return kRows;
}

const char* command_name(Command c) {
    const CommandInfo* i = info(c);
    return i ? i->name : nullptr;
}

// Takes full names only, no abbreviations; c keeps its value when nothing matches.
bool find_command(const std::string& name, Command& c) {
    for (const CommandInfo& i : kCommands) {
        if (name == i.name) {
            c = i.command;
            return true;
        }
    }
    return false;
}

bool parse_command_line(int argc, char** argv, Options& o, std::string& error) {
    std::vector<Active> rows = active_rows(o.command);
    std::vector<option> longs;
    std::string letters = ":";  // a missing argument returns ':'
    for (const Active& a : rows) {
        int has_arg = a.row->argument == Argument::none       ? no_argument
                      : a.row->argument == Argument::required ? required_argument
                                                              : optional_argument;
        if (a.row->name) longs.push_back({a.row->name, has_arg, nullptr, a.value});
        // For build the string becomes ":o:I:W:h": one colon after a letter asks for an argument,
        // two make it optional. A letter that is already there is not added again.
        if (a.row->letter && letters.find(a.row->letter) == std::string::npos) {
            letters += a.row->letter;
            if (a.row->argument == Argument::required) letters += ':';
            if (a.row->argument == Argument::optional) letters += "::";
        }
    }
    // getopt_long finds the end of the table by this entry of zeros.
    longs.push_back({nullptr, 0, nullptr, 0});
    if (o.command & (kCompiling | kLsp | kFmt))
        o.settings.installed_library = TAVO_INSTALLED_LIBRARY;

    optind = 0;  // 0: getopt starts afresh (also its internal state)
    // Keeps getopt from printing its own messages; the text goes back in error, for the caller to
    // print.
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, letters.c_str(), longs.data(), nullptr)) != -1) {
        if (c == '?' || c == ':') {
            error = refusal(rows, c, argv[optind - 1]);
            return false;
        }
        const OptionRow* r = row_of(rows, c);
        if (!r) continue;
        // optarg is null for an option without an argument and for an optional one left out, so of
        // the functions that read it just set_color has to handle null. The first failure ends
        // parsing, with the settings of earlier options already in o.
        if (!r->apply(o, optarg, error)) return false;
    }
    // GNU getopt_long moves operands behind the options as it scans, so "check a.hll --werror"
    // works and optind now marks the first operand; argv itself is reordered by this. After "--"
    // everything is an operand, even with a leading dash.
    for (int i = optind; i < argc; ++i) o.operands.emplace_back(argv[i]);
    return true;
}

std::string command_help(Command c) {
    const CommandInfo* i = info(c);
    if (!i) return "";
    std::string text = std::string("usage: ") + i->usage + "\n\n" + i->description + "\noptions:\n";
    constexpr size_t kColumn = 24;
    for (const Active& a : active_rows(c)) {
        const OptionRow& r = *a.row;
        // Aliases are parsed but not listed.
        if (!r.help) continue;
        // Six blanks are as wide as "  -o, ", so the long names line up with or without a letter.
        std::string left = r.letter ? std::string("  -") + r.letter + ", " : std::string(6, ' ');
        if (!r.name) {
            left = std::string("  -") + r.letter + " " + r.argument_name;
        } else {
            left += std::string("--") + r.name;
            if (r.argument == Argument::required) left += std::string("=") + r.argument_name;
        }
        if (r.argument == Argument::optional) left += std::string("[=") + r.argument_name + "]";
        // At least two blanks must separate the option from its help. "  -o, --output=DIR" is 18
        // wide and gets 6 blanks; --stdin-name=NAME with its indent is 23, and 23 + 2 > 24, so its
        // help starts on the next line.
        left += left.size() + 2 > kColumn ? "\n" + std::string(kColumn, ' ')
                                          : std::string(kColumn - left.size(), ' ');
        std::string help = r.help;
        // Each line break gets 24 blanks after it. Stepping on by 25 passes the break and its
        // blanks and lands on the next line's first character, so no break is found twice.
        for (size_t nl = 0; (nl = help.find('\n', nl)) != std::string::npos; nl += kColumn + 1)
            help.insert(nl + 1, kColumn, ' ');
        text += left + help + "\n";
    }
    return text;
}

int usage_error(const char* command, const std::string& text) {
    fprintf(stderr, "tavo %s: %s\nTry 'tavo %s --help' for more information.\n", command,
            text.c_str(), command);
    return 2;
}

int read_command_line(int argc, char** argv, Options& o) {
    std::string error;
    if (!parse_command_line(argc, argv, o, error))
        return usage_error(command_name(o.command), error);
    // Tested after the whole line has parsed, so "--help --bogus" is a usage error with status 2
    // and prints no help.
    if (o.help) {
        fputs(command_help(o.command).c_str(), stdout);
        return 0;
    }
    return -1;
}

}  // namespace tavo
