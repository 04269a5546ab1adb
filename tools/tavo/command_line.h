// The options of tavo's subcommands as one table: every option is one row
// (its names, its argument, the subcommands it belongs to, its help line and
// what it sets), parsed with getopt_long and listed in each subcommand's help
// from the same rows. Errors read as GNU getopt's do.
#pragma once

#include <string>
#include <vector>

#include "checks_cli.h"
#include "pipeline/compile.h"
#include "pipeline/resolve.h"

namespace tavo {

// The subcommands, as bits: a row names every subcommand it belongs to.
enum Command : unsigned {
    kBuild = 1,
    kCheck = 2,
    kReport = 4,
    kLsp = 8,
    kInit = 16,
    kFmt = 32,
    kCompiling = kBuild | kCheck | kReport,
};

enum class ColorMode { automatic, always, never };

// What the command line of one subcommand asks for.
struct Options {
    Command command = kBuild;
    tavoc::CompileRequest request;
    // What the command line says of the build; with the project file they
    // fill the request (tavoc::resolve_build).
    tavoc::BuildSettings settings;
    std::vector<std::string> operands;  // the arguments that are no options
    std::string output;                 // -o: a directory (build) or the page (report)
    std::string depfile;
    std::string report;
    std::string format = "html";  // of `tavo report`: html, csv or json
    int sample_every = 1;         // --every: servo samples between CSV rows
    std::string stdin_name = "<stdin>";
    bool werror = false;
    bool check = false;  // fmt: change nothing, list what would change
    bool diff = false;   // fmt: change nothing, print a unified diff
    ColorMode color = ColorMode::automatic;
    bool help = false;
    ChecksOptions checks;
};

// The argument an option takes.
enum class Argument { none, required, optional };

struct OptionRow {
    const char* name;  // the long name, without "--"; null: only the letter
    char letter;       // the short name; 0: none
    Argument argument;
    const char* argument_name;  // "DIR" in the help
    unsigned commands;          // the subcommands it belongs to
    // The help text; lines after the first are indented under it. Null: an
    // alias left out of the help (it shares the row before it).
    const char* help;
    // Sets what the option asks for; false with `error` set when the
    // argument cannot be taken.
    bool (*apply)(Options& o, const char* argument, std::string& error);
};

// Every option of every subcommand.
const std::vector<OptionRow>& option_rows();

// The name of a subcommand ("build"); null for none.
const char* command_name(Command c);
// The subcommand called `name`, or false.
bool find_command(const std::string& name, Command& c);

// Parses argv (argv[0] is the subcommand's name) into `o`. Returns true to
// go on; false when the command line is refused, with `error` holding the
// one-line reason in getopt's words ("option '-o' requires an argument").
bool parse_command_line(int argc, char** argv, Options& o, std::string& error);

// The help of a subcommand: usage, description and its rows.
std::string command_help(Command c);

// Tells on standard error why the command line of the subcommand `command`
// ("build") is refused, and where its help is; the exit status of a usage
// error (2).
int usage_error(const char* command, const std::string& text);
// Reads the command line of the subcommand o.command as parse_command_line
// does: -1 to go on, or the exit status (a usage error, or 0 after printing
// the help that --help asks for).
int read_command_line(int argc, char** argv, Options& o);

}  // namespace tavo
