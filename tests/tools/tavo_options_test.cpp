// The option table of tavo against the two places that list its options by
// hand: the manual page's source (docs/man/tavo.1.scd) and the zsh
// completion (completions/_tavo). An option added to, renamed in or removed
// from the table without them fails here, subcommand by subcommand. (The
// bash completion and the --help text are made from the table itself.)
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"

namespace tavoc::test {
namespace {

using Names = std::set<std::string>;

std::string source_file(const std::string& name) {
    std::ifstream in(std::string(TAVOC_SOURCE_DIR) + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The subcommands of the table, each once.
std::vector<tavo::Command> table_commands() {
    std::vector<tavo::Command> commands;
    for (unsigned bit = 1; bit <= tavo::kFmt; bit <<= 1)
        if (tavo::command_name(static_cast<tavo::Command>(bit)))
            commands.push_back(static_cast<tavo::Command>(bit));
    return commands;
}

// The option names (--long and -x) of a subcommand's rows; `aliases`: the
// rows the help leaves out (they share the row before them) or only those.
Names table_options(tavo::Command c, bool aliases) {
    Names names;
    for (const tavo::OptionRow& r : tavo::option_rows()) {
        if (!(r.commands & c) || (r.help == nullptr) != aliases) continue;
        if (r.name) names.insert(std::string("--") + r.name);
        if (r.letter) names.insert(std::string("-") + r.letter);
    }
    return names;
}

// The option names in `text` that follow one of the characters in `after`.
Names options_in(const std::string& text, const std::string& after) {
    Names names;
    const std::regex option("(^|[" + after + "])(--?[A-Za-z][A-Za-z0-9-]*)");
    for (std::sregex_iterator m(text.begin(), text.end(), option), end; m != end; ++m)
        names.insert((*m)[2]);
    return names;
}

// The text of _tavo that completes subcommand `name`: its branch of the case
// over the subcommands, and the options shared by the compiling subcommands
// when the branch offers them.
std::string zsh_branch(const std::string& script, const std::string& name) {
    const size_t start = script.find("\n        " + name + ")\n");
    if (start == std::string::npos) return "";
    std::string branch = script.substr(start, script.find(";;", start) - start);
    const std::string shared = "_tavo_compiling_options() {";
    if (branch.find("_tavo_compiling_options") != std::string::npos) {
        const size_t from = script.find(shared);
        branch += script.substr(from, script.find("\n}", from) - from);
    }
    return branch;
}

TEST(TavoOptions, ZshCompletionOffersEveryOptionOfTheTable) {
    const std::string script = source_file("completions/_tavo");
    ASSERT_FALSE(script.empty());
    for (tavo::Command c : table_commands()) {
        SCOPED_TRACE(tavo::command_name(c));
        // An option description of _arguments: the name after the quote, the brace or
        // comma of a pair, the exclusion list or the '*' of a repeatable one.
        Names offered = options_in(zsh_branch(script, tavo::command_name(c)), "'{,)*");
        Names table = table_options(c, false);
        table.merge(table_options(c, true));
        EXPECT_EQ(offered, table);
    }
}

// The manual page's sections that describe subcommand `name`: "## tavo
// NAME" and the "## Options of ..." sections that name it.
std::string man_sections(const std::string& page, const std::string& name) {
    std::string text;
    size_t at = 0;
    while ((at = page.find("\n## ", at)) != std::string::npos) {
        const size_t title_end = page.find('\n', at + 1);
        const std::string title = page.substr(at + 4, title_end - at - 4);
        const size_t next = std::min(page.find("\n#", title_end), page.size());
        const std::regex names_it("\\b" + name + "\\b");
        if (title == "tavo " + name ||
            (title.rfind("Options of ", 0) == 0 &&
             (std::regex_search(title, names_it) || title == "Options of every command")))
            text += page.substr(title_end, next - title_end);
        at = next;
    }
    return text;
}

// The terms of a section's option list: a line in bold that the indented
// description follows.
std::string man_terms(const std::string& section) {
    std::string terms;
    std::istringstream lines(section);
    std::string line, previous;
    while (std::getline(lines, line)) {
        if (line.rfind('\t', 0) == 0 && previous.rfind('*', 0) == 0) terms += previous + "\n";
        previous = line;
    }
    return terms;
}

TEST(TavoOptions, ManualPageDescribesEveryOptionOfTheTable) {
    const std::string page = source_file("docs/man/tavo.1.scd");
    ASSERT_FALSE(page.empty());
    for (tavo::Command c : table_commands()) {
        SCOPED_TRACE(tavo::command_name(c));
        const std::string sections = man_sections(page, tavo::command_name(c));
        const std::string terms = man_terms(sections);
        // Each option with its own help has its own entry, with the
        // argument the help names ...
        EXPECT_EQ(options_in(terms, "*, "), table_options(c, false));
        for (const tavo::OptionRow& r : tavo::option_rows()) {
            if (!(r.commands & c) || !r.help || !r.argument_name) continue;
            const std::string option =
                r.name ? std::string("--") + r.name : std::string("-") + r.letter;
            const std::regex entry("\\*[^\n]*" + option + "\\*[^\n]*_" + r.argument_name + "_");
            EXPECT_TRUE(std::regex_search(terms, entry)) << option << " " << r.argument_name;
        }
        // ... and an alias is named in the entry of the option it stands for.
        for (const std::string& alias : table_options(c, true))
            EXPECT_NE(sections.find("*" + alias + "*"), std::string::npos) << alias;
    }
}

}  // namespace
}  // namespace tavoc::test
