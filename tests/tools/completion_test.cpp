// The shell completion as a user meets it: the bash script run by a real
// bash with bash-completion loaded, and the zsh script loaded by zsh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

const std::string kBashCompletion = "/usr/share/bash-completion/bash_completion";
const std::string kSources = TAVOC_SOURCE_DIR;

// What bash offers for the command line `line` (completing its last word),
// sorted, one blank between.
std::string offered(const WorkDir& dir, const std::string& line) {
    const std::string tavo_dir = fs::path(TAVO_BINARY).parent_path().string();
    const std::string tavoc_dir = fs::path(TAVOC_BINARY).parent_path().string();
    std::string script = "PATH='" + tavo_dir + "':'" + tavoc_dir + "':$PATH\n" + "source " +
                         kBashCompletion + "\nsource '" + kSources +
                         "/completions/tavo.bash'\n"
                         "line='" +
                         line +
                         "'\n"
                         "read -ra raw <<< \"$line\"\n"
                         // bash breaks words at '=' too (COMP_WORDBREAKS).
                         "COMP_WORDS=()\n"
                         "for w in \"${raw[@]}\"; do\n"
                         "  if [[ $w == --*=* ]]; then COMP_WORDS+=(\"${w%%=*}\" = \"${w#*=}\")\n"
                         "  else COMP_WORDS+=(\"$w\"); fi\n"
                         "done\n"
                         "[[ $line == *' ' ]] && COMP_WORDS+=('')\n"
                         "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                         "COMP_LINE=$line; COMP_POINT=${#line}\n"
                         "f=_${COMP_WORDS[0]}\n"
                         "$f \"${COMP_WORDS[0]}\" \"${COMP_WORDS[COMP_CWORD]}\" "
                         "\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                         "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | paste -sd' '\n";
    dir.write("complete.sh", script);
    return dir.run("bash complete.sh").out;
}

TEST(Completion, BashOffersWhatEachSubcommandTakes) {
    if (!fs::exists(kBashCompletion)) GTEST_SKIP() << "bash-completion is not installed";
    WorkDir dir;
    dir.write("cell.hll", "");
    dir.write("cell.LOD", "");
    dir.write("notes.txt", "");
    dir.write("cell.toml", "");
    fs::create_directories(dir.path() + "/inc");
    struct Case {
        std::string line, offered;
    };
    const std::vector<Case> cases = {
        {"tavo ", "--help --version build check dump fmt help init lsp report\n"},
        {"tavo re", "report\n"},
        // Options come from the subcommand's own help.
        {"tavo build --de", "--depfile=\n"},
        {"tavo check --de", "\n"},
        {"tavo check --st", "--stdin-name=\n"},
        {"tavo build --col", "--color\n"},
        {"tavo build --color ", "always auto never\n"},
        // --option=value: bash splits the word at the '='.
        {"tavo build --checks=", "all none\n"},
        {"tavo build --color=al", "always\n"},
        {"tavo help ", "build check dump fmt init lsp report\n"},
        {"tavo fmt --c", "--check\n"},
        {"tavo fmt ", "cell.hll inc\n"},
        {"tavo lsp --no", "--no-project\n"},
        {"tavo check --format ", "json sarif text\n"},
        {"tavo report --format ", "csv html json\n"},
        // Files by kind: sources, download files, directories.
        {"tavo build ", "cell.hll inc\n"},
        {"tavo dump ", "cell.LOD inc\n"},
        {"tavo dump --", "--diff --json --source --version\n"},
        {"tavo dump --source ", "cell.hll inc\n"},
        {"tavo build -o ", "inc\n"},
        {"tavo check --project ", "cell.toml inc\n"},
        {"tavo init ", "inc\n"},
        {"tavoc ", "cell.hll inc\n"},
        {"tavoc cell.hll /t", "/turbo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(offered(dir, c.line), c.offered);
    }
}

TEST(Completion, ZshLoadsTheFunction) {
    WorkDir dir;
    if (dir.run("command -v zsh").status != 0) GTEST_SKIP() << "zsh is not installed";
    Outcome r = dir.run("zsh -fc 'fpath=(" + kSources +
                        "/completions $fpath); autoload -Uz compinit; compinit -u -d ./zcd; "
                        "autoload -Uz +X _tavo && echo ${_comps[tavo]} ${_comps[tavoc]}'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "_tavo _tavo\n") << r.err;
}

}  // namespace
}  // namespace tavoc::test
