// The shell completion as a user meets it: the bash script run by a real
// bash with bash-completion loaded, and the zsh function run by an
// interactive zsh on a pseudo-terminal, completing as the Tab key does.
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

// Files of each kind completion tells apart: a source, a download file, a
// project file, a directory, and a file none takes.
void write_files_to_offer(const WorkDir& dir) {
    dir.write("cell.hll", "");
    dir.write("cell.LOD", "");
    dir.write("notes.txt", "");
    dir.write("cell.toml", "");
    fs::create_directories(dir.path() + "/inc");
}

TEST(Completion, BashOffersWhatEachSubcommandTakes) {
    if (!fs::exists(kBashCompletion)) GTEST_SKIP() << "bash-completion is not installed";
    WorkDir dir;
    write_files_to_offer(dir);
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

// The zsh an interactive user starts, with the completion system and
// _tavo from completions/ loaded. Every word a completion function offers
// for the word under the cursor is also written to the file "offered"
// (compadd -O matches the words without adding them); the file "finished"
// says that completion has ended.
const char* const kZshrc = R"(PS1= RPS1=
fpath=("$TAVO_COMPLETIONS" $fpath)
autoload -Uz compinit && compinit -u -D
compadd() {
  if (( ${@[(I)-[OAD]]} )); then builtin compadd "$@"; return; fi
  local -a words
  builtin compadd -O words "$@"
  (( $#words )) && print -rl -- $words >> offered
  builtin compadd "$@"
}
finished() { print done > finished }
comppostfuncs=(finished)
bindkey '^I' complete-word
)";

// Types the line $1 and a Tab into that zsh on a pseudo-terminal (zpty),
// waits for the completion to end (10 s at most) and prints what it offered.
const char* const kZshTyping = R"(zmodload zsh/zpty zsh/zselect
rm -f offered finished
zpty shell "ZDOTDIR=$PWD zsh -d -i"
zpty -w -n shell "$1"$'\t'
for i in {1..100}; do [[ -f finished ]] && break; zselect -t 10; done
zpty -d shell
[[ -f finished ]] || { print -u2 'completion did not end'; exit 1 }
[[ -f offered ]] && sort -u offered | paste -sd' '
exit 0
)";

// What zsh offers for the command line `line` when Tab is pressed at its
// end, sorted, one blank between.
std::string zsh_offered(const WorkDir& dir, const std::string& line) {
    dir.write(".zshrc", kZshrc);
    dir.write("complete.zsh", kZshTyping);
    Outcome r = dir.run("TAVO_COMPLETIONS='" + kSources + "/completions' zsh -f complete.zsh '" +
                        line + "'");
    return r.status == 0 ? r.out : "failed: " + r.err;
}

TEST(Completion, ZshOffersWhatEachSubcommandTakes) {
    WorkDir dir;
    if (dir.run("command -v zsh").status != 0) GTEST_SKIP() << "zsh is not installed";
    write_files_to_offer(dir);
    struct Case {
        std::string line, offered;
    };
    const std::vector<Case> cases = {
        {"tavo ", "build check dump fmt help init lsp report\n"},
        {"tavo re", "report\n"},
        {"tavo build --de", "--depfile\n"},
        {"tavo check --de", ""},
        {"tavo check --st", "--stdin-name\n"},
        {"tavo build --color=", "always auto never\n"},
        {"tavo build --checks=", "all none\n"},
        {"tavo check --format=", "json sarif text\n"},
        {"tavo report --format=", "csv html json\n"},
        {"tavo help ", "build check dump fmt init lsp report\n"},
        {"tavo fmt --c", "--check\n"},
        {"tavo lsp --no", "--no-project\n"},
        {"tavo dump --", "--diff --help --json --source --turbo\n"},
        // Files by kind: sources, download files, project files, directories.
        {"tavo build ", "cell.hll inc\n"},
        {"tavo fmt ", "cell.hll inc\n"},
        {"tavo dump ", "cell.LOD inc\n"},
        {"tavo dump --source ", "cell.hll inc\n"},
        {"tavo build -o ", "inc\n"},
        {"tavo check --project=", "cell.toml inc\n"},
        {"tavo init ", "inc\n"},
        {"tavoc ", "cell.hll inc\n"},
        {"tavoc cell.hll ", "/turbo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(zsh_offered(dir, c.line), c.offered);
    }
}

}  // namespace
}  // namespace tavoc::test
