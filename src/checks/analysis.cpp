/*
 * Walks the statements of a source once, in source order, and collects findings about motion,
 * reachability, temporaries, loops and unused programs. For each statement it carries forward what
 * can hold at that point: whether code is reachable, who last wrote var121 to var128, the open
 * blocks, and where each axis was left by its last planned move. Branches save and merge this
 * state, and a loop's end looks back at reads made in its body. Checks that need the whole source,
 * such as unused subroutines and endless loops, wait in lists until the finish. The caller hands
 * over the program list first, then the statements, then asks for the findings.
 */
#include "checks/analysis.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "checks/arguments.h"
#include "checks/motion.h"
#include "checks/profile.h"
#include "lang/statements.h"

namespace tavoc::checks {

namespace {

// What the analysis must tell apart before it looks at a statement, by
// token code (one look-up for every statement).
enum : uint8_t {
    // The values are single bits because a token can carry two of them: else, endif, wend, end and
    // end_program are both structural and control.
    kAssignment = 1,  // varN = ..., table_p, table_v
    kLabel = 2,       // a program label or plc_program
    kStructural = 4,  // else, endif, wend, end, end_program: reached through the block
    kControl = 8,     // blocks, calls, program starts, ret and the ends
};

// The table is built at compile time. The structural entries are assigned first and the control
// bit is then added with |=, so the words in both lists keep both bits; a plain assignment in the
// last loop would lose kStructural.
constexpr std::array<uint8_t, kMaxTokenCode + 1> kStatementFlags = [] {
    std::array<uint8_t, kMaxTokenCode + 1> f{};
    for (int k = KW_VAR1; k <= KW_VAR128; ++k) f[static_cast<size_t>(k)] = kAssignment;
    for (int k : {KW_TABLE_P, KW_TABLE_V}) f[static_cast<size_t>(k)] = kAssignment;
    for (int k : {KW_LABEL_DEF, KW_PLC_PROGRAM}) f[static_cast<size_t>(k)] = kLabel;
    for (int k : {KW_ELSE, KW_ENDIF, KW_WEND, KW_END, KW_END_PROGRAM})
        f[static_cast<size_t>(k)] = kStructural;
    for (int k : {KW_IF, KW_ELSE, KW_ENDIF, KW_WHILE, KW_WEND, KW_CALL, KW_RUN_M_PROGRAM,
                  KW_STOP_M_PROGRAM, KW_RET, KW_END, KW_END_PROGRAM})
        f[static_cast<size_t>(k)] |= kControl;
    return f;
}();

// A code outside the table, negative ones included, gets no flags and is then handled as an
// ordinary statement that may read variables or move axes.
uint8_t statement_flags(int keyword) {
    return keyword >= 0 && keyword <= kMaxTokenCode ? kStatementFlags[static_cast<size_t>(keyword)]
                                                    : 0;
}

// Temporaries are numbered 0 to 7 throughout the analysis, so var123 is index 2 and bit 1u << 2 in
// the byte masks.
constexpr int kFirstTemporary = 121;  // var121..var128
// Eight temporaries fit the uint8_t masks for written and split temporaries exactly; more would
// need a wider type in Run, program_splits and subroutine_splits.
constexpr int kTemporaries = 8;
using VarSet = std::bitset<129>;  // bit n: varN

// Formats times in milliseconds for messages, so 12.34 becomes "12.3".
std::string fixed1(double v) {
    char b[32];
    snprintf(b, sizeof b, "%.1f", v);
    return b;
}

// Formats counts without decimals. A small negative value such as -0.3 prints as "-0", which is
// turned into "0" so that messages show no signed zero.
std::string whole(double v) {
    char b[32];
    snprintf(b, sizeof b, "%.0f", v);
    std::string s = b;
    return s == "-0" ? "0" : s;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes above 127.
char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Defines word borders for the variable searches and for the matching of tokens and rule names.
// With it "myvar12" and "var12_a" are not taken for var12.
bool word_char(char c) {
    return digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// One `varN` word of a text: its number and place.
struct VarToken {
    // The start is the offset of the 'v' and the end is one past the last digit, both counted from
    // the beginning of the whole text and not from the searched range.
    int number = 0;
    int start = 0, end = 0;
};

// Calls `fn` with every `varN` word of text[start, end).
template <typename Fn>
void for_each_var(std::string_view t, int start, int end, Fn fn) {
    // A negative end becomes an empty range and an end past the text is cut to its size, so the
    // loop below can index without further checks.
    const size_t stop = std::min(static_cast<size_t>(std::max(end, 0)), t.size());
    size_t i = static_cast<size_t>(std::max(start, 0));
    // A word starts at a 'v' with at least one character after "var".
    while (i + 3 < stop) {
        // The search length stops three bytes before the end, so a hit has room for "var" and one
        // more character. The loop condition keeps stop - 3 - i above zero, which matters because
        // it is unsigned.
        const void* hit = memchr(t.data() + i, 'v', stop - 3 - i);
        if (!hit) return;
        i = static_cast<size_t>(static_cast<const char*>(hit) - t.data());
        // The byte before the hit may lie before `start`; it is still looked at, so a range that
        // begins in the middle of a word does not yield a false variable.
        if ((i > 0 && word_char(t[i - 1])) || t[i + 1] != 'a' || t[i + 2] != 'r') {
            ++i;
            continue;
        }
        size_t j = i + 3;
        // Reading stops once n reaches 1000, which keeps the number from overflowing. If digits
        // remain after that, the next character is a word character and the word is rejected
        // below.
        int n = 0;
        while (j < stop && digit(t[j]) && n < 1000) n = n * 10 + (t[j++] - '0');
        if (j == i + 3 || (j < stop && word_char(t[j]))) {
            ++i;
            continue;
        }
        // Numbers outside 1 to 128 are skipped without a call, so callers can use the number as a
        // VarSet bit directly. For "var7" at offset 4, fn gets number 7, start 4 and end 8.
        if (n >= 1 && n <= 128) fn(VarToken{n, static_cast<int>(i), static_cast<int>(j)});
        i = j;
    }
}

// How far the search for "var12" may move on when the window's last byte
// is `c` (Horspool's shift): the distance from the last place `c` holds in
// "var1" to the window's end, five for any other byte.
constexpr std::array<uint8_t, 256> kTemporaryShift = [] {
    // With '1' as the last byte, the window may be "?var1", so moving by one puts "var12" in
    // place. A '2' does not occur in "var1" and so keeps the full shift of five.
    std::array<uint8_t, 256> shift{};
    shift.fill(5);
    shift['v'] = 4;
    shift['a'] = 3;
    shift['r'] = 2;
    shift['1'] = 1;
    return shift;
}();

// Calls `fn` with every temporary (`var121`..`var128`) of text[start, end).
// It runs for every statement and most name none: the search skips ahead
// by the bytes that cannot end "var12" and parses no other variable.
template <typename Fn>
void for_each_temporary(std::string_view t, int start, int end, Fn fn) {
    constexpr size_t kLength = 6;  // "var12" and the digit
    const size_t stop = std::min(static_cast<size_t>(std::max(end, 0)), t.size());
    size_t i = static_cast<size_t>(std::max(start, 0));
    // The window must have room for the digit after "var12" too, so t[i + 5] below is inside the
    // range.
    while (i + kLength <= stop) {
        // The last byte of the five-byte window decides both things: a '2' is worth a comparison,
        // and any value gives the distance to move when there is no match.
        const char c = t[i + 4];
        if (c == '2' && memcmp(t.data() + i, "var1", 4) == 0) {
            const char d = t[i + 5];
            // The last digit limits the match to var121 to var128, and the neighbours must not be
            // word characters, so "var1234" is refused although it begins with "var123".
            if (d >= '1' && d <= '8' && !(i > 0 && word_char(t[i - 1])) &&
                !(i + kLength < stop && word_char(t[i + kLength]))) {
                fn(VarToken{kFirstTemporary + (d - '1'), static_cast<int>(i),
                            static_cast<int>(i + kLength)});
                i += kLength;
                continue;
            }
        }
        // Also reached after a '2' whose comparison or borders failed. The shift is then five,
        // since no new "var12" can begin inside the four bytes after a window that ends in '2'.
        i += kTemporaryShift[static_cast<unsigned char>(c)];
    }
}

// Whether the condition of a `while` (text from its '(') names anything but
// user variables, numbers and the conjunctions.
bool condition_reads_only_variables(std::string_view t, int start, int end, VarSet& vars) {
    // Collects the variables of the condition in `vars` while it checks. On a false result `vars`
    // may already hold some of them, so the caller must go by the result and not by the set.
    end = std::min(end, static_cast<int>(t.size()));
    int i = start;
    while (i < end && t[static_cast<size_t>(i)] != '(') ++i;
    for (; i < end;) {
        const char c = t[static_cast<size_t>(i)];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            int j = i;
            while (j < end && word_char(t[static_cast<size_t>(j)])) ++j;
            std::string_view w = t.substr(static_cast<size_t>(i), static_cast<size_t>(j - i));
            if (w == "and" || w == "or" || w == "pi") {
            } else if (w.size() > 3 && w.substr(0, 3) == "var") {
                int n = 0;
                for (char d : w.substr(3)) {
                    // The bound on n ends the reading of a long digit string before the
                    // multiplication could overflow.
                    if (!std::isdigit(static_cast<unsigned char>(d)) || n > 1000) return false;
                    n = n * 10 + (d - '0');
                }
                if (n < 1 || n > 128) return false;
                vars.set(static_cast<size_t>(n));
            } else if (!(std::isdigit(static_cast<unsigned char>(t[static_cast<size_t>(i)])))) {
                // Such a name can change without a write in the source, so the loop cannot be
                // called endless on the strength of its variables.
                return false;  // a state variable, a register
            }
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            // A number, hexadecimal ones included.
            while (i < end &&
                   (word_char(t[static_cast<size_t>(i)]) || t[static_cast<size_t>(i)] == '.'))
                ++i;
        } else {
            ++i;
        }
    }
    // A condition without a variable, such as a plain number, gives false: a loop written to run
    // forever is not a candidate for the invariant loop finding.
    return vars.any();
}

// Where a finding points before it is located in the user's line: the
// prepared line and the bytes of the statement or argument in it.
struct Site {
    // A Site copies the text of its statement because findings about loops, labels and pending
    // reads are made long after the statement has been passed.
    Place place;
    std::string text;
    int start = 0, end = 0;
    int argument = -1;  // the argument's number, to find it in a rewritten line
    int statement = 0;  // the statement's start in `text`
    int record = 0;
    bool whole_statement = false;
};

// The last write of a temporary that can reach the current point.
enum : uint8_t { kWrittenByNone = 1, kWrittenByProgram = 2, kWrittenBySplit = 4 };

// Describes the possible writers at one point, not a single one: after a branch, `kinds` can hold
// several bits. The default means that this program has not written the temporary yet, and such a
// read is not reported.
struct TempState {
    uint8_t kinds = kWrittenByNone;
    uint64_t loops = 0;       // loop heads it can come through unchanged (bit per depth)
    uint32_t split_line = 0;  // the user's line of the split that wrote it

    // Joins two paths that meet: whatever was possible on either stays possible. Of two split
    // lines the later one is kept, since a message names a single line.
    void merge(const TempState& o) {
        kinds |= o.kinds;
        loops |= o.loops;
        split_line = std::max(split_line, o.split_line);
    }
};
using Temps = std::array<TempState, kTemporaries>;

void merge(Temps& into, const Temps& from) {
    for (int t = 0; t < kTemporaries; ++t)
        into[static_cast<size_t>(t)].merge(from[static_cast<size_t>(t)]);
}

// Holds the state saved at an if or while until its endif or wend. `entry` is the state before the
// block, `then_state` the one at the end of the first branch, which else puts aside while the
// second branch is followed.
struct Block {
    bool loop = false;
    bool entry_reach = true;
    Temps entry{};
    bool has_else = false;
    bool then_reach = false;
    Temps then_state{};
    // WHILE: what the body writes and whether it calls.
    VarSet writes;
    bool calls = false;
    bool invariant_candidate = false;
    VarSet condition;
    Site site;
    int depth = 0;  // loop depth of a WHILE (its marker bit)
};

// A read inside a loop that was fine on the first turn but could see a split step from the turn
// before. It is settled at wend, when the state at the end of the body is known.
struct PendingRead {
    int temp = 0;
    uint64_t loops = 0;
    Site site;
};

// The end of an axis's last planned move, compared with the start of its next one. An entry means
// something only while the axis's bit in `followed` is set.
struct LastMove {
    double p1 = 0;     // counts
    double v_end = 0;  // counts/s
    uint32_t line = 0;
};

// Kept for each program opened, because whether something calls or starts it is known only after
// the last statement.
struct LabelSeen {
    std::string name;
    int address = 0;
    bool plc = false;
    Site site;
};

// A while whose own program gives it no way to end. `program` is an index into program_writes,
// used at the finish to leave the loop's own program out of the comparison.
struct LoopCandidate {
    Site site;
    VarSet condition;
    size_t program = 0;
};

// Consecutive assignments from one user line (split steps, or a macro's
// body): their temporaries' writes wait until the group is known.
struct Run {
    bool open = false;
    Place place;
    int lines = 0;
    int last_line = -1;
    uint8_t written = 0;  // temporaries written
};

// Axes are numbered from 1 and the settings from 0, hence the minus one. Axis 2 named "lift" gives
// "axis 2 (lift)"; an axis without a name or outside the table gives just its number.
std::string axis_label(const Settings& settings, int axis) {
    std::string s = "axis " + std::to_string(axis);
    if (axis >= 1 && axis <= kMaxAxes && !settings.axes[static_cast<size_t>(axis - 1)].name.empty())
        s += " (" + settings.axes[static_cast<size_t>(axis - 1)].name + ")";
    return s;
}

}  // namespace

// Holds the whole state of one pass. Settings and source are kept as references, so both must
// outlive the Analysis.
struct Analysis::Impl {
    const Settings& settings;
    const SourceAccess& source;
    std::vector<Finding> findings;

    std::vector<ProgramInfo> programs;
    std::vector<LabelSeen> labels;
    // Addresses named by call, run_m_program and stop_m_program, gathered over the whole source; a
    // label whose address is missing here at the end counts as unused.
    std::unordered_set<int> referenced;
    // Some statement starts or stops a program by name: the source starts
    // its programs itself (else the host starts them all).
    bool starts_programs = false;
    // A new entry is added when a program opens, so the last entry belongs to the current program.
    // Writes before the first label create an entry of their own.
    std::vector<VarSet> program_writes;                      // by program, in source order
    // The mask starts at 0 when the subroutine opens and is filled in at its end, from where on a
    // call to it marks these temporaries as possibly overwritten.
    std::vector<std::pair<int, uint8_t>> subroutine_splits;  // address, temporaries split
    std::vector<LoopCandidate> loop_candidates;

    // The current program.
    bool in_program = false;
    bool program_is_plc = false;
    // Set by a statement that failed. The block structure is then uncertain, so unreachable code
    // and invariant loops are no longer reported for the rest of this program.
    bool program_failed = false;
    int program_address = 0;
    uint8_t program_splits = 0;
    bool reachable = false;  // code before the first label runs never
    std::vector<Block> blocks;
    int loop_depth = 0;
    Temps temps{};
    std::vector<PendingRead> pending_reads;
    Run run;
    // An unreachable stretch being collected.
    bool in_unreachable = false;
    Site unreachable_site, unreachable_last;
    bool pending_plc = false;
    Site plc_site;

    std::array<LastMove, kMaxAxes> last{};
    // Clearing a bit is enough to forget an axis; the entry in `last` stays and is overwritten by
    // the next planned move.
    unsigned followed = 0;  // bit a: last[a] holds a move nothing has interrupted

    // Lets the check of controller-planned moves be skipped altogether when no axis has a limit.
    bool any_limits = false;
    // Room reused from move to move.
    std::vector<uint16_t> words;
    LinearRecord rec;
    std::vector<Profile> profiles;
    std::vector<char> planned;
    std::vector<const Profile*> path;

    Impl(const Settings& s, const SourceAccess& src) : settings(s), source(src) {
        for (const AxisLimits& a : s.axes)
            any_limits |= a.min_position || a.max_position || a.max_velocity ||
                          a.max_acceleration || a.max_jerk;
    }

    // ------------------------------------------------------------ places --

    Site site_of(const Statement& s, int argument = -1) const {
        // Without an argument number the site covers the whole statement. If the number is not
        // among the statement's arguments, the site has the statement's range but whole_statement
        // stays false, and `locate` then tries to match that text.
        Site site;
        site.place = s.place;
        site.text.assign(s.text);
        site.statement = s.start;
        site.record = s.opcode ? s.address : 0;
        site.start = s.start;
        site.end = s.end;
        if (argument >= 0) {
            const std::vector<Span> args = argument_spans(s.text, s.start, s.end);
            if (static_cast<size_t>(argument) < args.size()) {
                site.start = args[static_cast<size_t>(argument)].start;
                site.end = args[static_cast<size_t>(argument)].end;
                site.argument = argument;
            }
        } else {
            site.whole_statement = true;
        }
        return site;
    }

    // For a piece of the statement that is not an argument, such as one variable. whole_statement
    // must be cleared, or `locate` would mark the user's full line instead of searching for the
    // word.
    Site token_site(const Statement& s, int start, int end) const {
        Site site = site_of(s);
        site.start = start;
        site.end = end;
        site.whole_statement = false;
        return site;
    }

    // Puts the finding at its place in the user's line; false when the line
    // carries the rule's suppression comment.
    bool locate(Finding& f, const Site& site) const {
        f.file = source.file_name(site.place.file);
        f.line = static_cast<int>(site.place.line);
        f.record = site.record;
        std::string user;
        // File number 0 stands for a statement without a place in a user's file. No user line is
        // read then, so no suppression comment is looked for either.
        if (site.place.file == 0 || !source.user_line(site.place, user)) {
            // Nothing to map to: the prepared line as it is.
            f.source_line = site.text;
            // Offsets count from 0 and columns from 1; the end column is one past the last
            // character. Bytes 4 to 8 become columns 5 to 9.
            f.column = site.start + 1;
            f.end_column = site.end + 1;
            f.end_line = f.line;
            return true;
        }
        if (suppressed(user, f.rule)) return false;
        f.source_line = user;
        f.end_line = f.line;
        std::string low(user);
        for (char& c : low) c = lower(c);
        // The start is clamped to the text and the length to zero or more, so an odd range gives
        // an empty token, which the branches below skip.
        const std::string_view token(
            site.text.data() + std::min<size_t>(site.start, site.text.size()),
            static_cast<size_t>(std::max(0, site.end - site.start)));
        // The user's line is compared in lower case. When it equals the prepared text, the offsets
        // carry over byte for byte; otherwise the branches go from the most exact match to the
        // least exact one.
        if (low == site.text) {
            f.column = site.start + 1;
            f.end_column = site.end + 1;
        } else if (!site.whole_statement && !token.empty() && unique_word(low, token, f.column)) {
            f.end_column = f.column + static_cast<int>(token.size());
        } else if (!site.whole_statement && site.argument >= 0 &&
                   same_shape(low, site, f.column, f.end_column)) {
        } else {
            // A rewritten line (definitions substituted, a split, a macro):
            // the user's statement as a whole.
            const size_t first = user.find_first_not_of(" \t");
            f.column = first == std::string::npos ? 1 : static_cast<int>(first) + 1;
            f.end_column = static_cast<int>(user.size()) + 1;
        }
        return true;
    }

    // Succeeds when the token stands exactly once as a word and before the comment. A second
    // occurrence, even inside the comment, makes the place ambiguous and the caller falls back to
    // a coarser match.
    static bool unique_word(const std::string& low, std::string_view token, int& column) {
        size_t found = std::string::npos;
        for (size_t at = low.find(token); at != std::string::npos; at = low.find(token, at + 1)) {
            const bool left = at == 0 || !word_char(low[at - 1]);
            // The borders are tested with word_char, so "var12" is not found inside "var121". The
            // check looks at the characters next to the token and not at the token itself.
            const bool right =
                at + token.size() >= low.size() || !word_char(low[at + token.size()]);
            if (!left || !right) continue;
            if (found != std::string::npos) return false;
            found = at;
        }
        const size_t comment = low.find(';');
        if (found == std::string::npos || (comment != std::string::npos && found > comment))
            return false;
        column = static_cast<int>(found) + 1;
        return true;
    }

    // The argument of the same number in the user's line, when the line has
    // as many arguments as the prepared one.
    static bool same_shape(const std::string& low, const Site& site, int& column, int& end) {
        // Without a comment the position is npos, and substr then takes the whole line.
        const size_t comment = low.find(';');
        const std::string code = low.substr(0, comment);
        const std::vector<Span> mine = argument_spans(code, 0, static_cast<int>(code.size()));
        const std::vector<Span> theirs =
            argument_spans(site.text, site.statement, static_cast<int>(site.text.size()));
        // With a different number of arguments the same index could point at something else, so no
        // match is better than a wrong column.
        if (mine.size() != theirs.size() || static_cast<size_t>(site.argument) >= mine.size())
            return false;
        column = mine[static_cast<size_t>(site.argument)].start + 1;
        end = mine[static_cast<size_t>(site.argument)].end + 1;
        return true;
    }

    // "; tavo: allow RULE[, RULE...]" in the line's comment.
    static bool suppressed(const std::string& user, Rule rule) {
        // The search starts at the first semicolon, so the marker has no effect when it stands in
        // the code part. A line may carry several markers; the outer loop tries each.
        const size_t comment = user.find(';');
        if (comment == std::string::npos) return false;
        std::string low = user.substr(comment);
        for (char& c : low) c = lower(c);
        const std::string name = rule_info(rule).name;
        for (size_t at = low.find("tavo: allow"); at != std::string::npos;
             at = low.find("tavo: allow", at + 1)) {
            // 11 is the length of "tavo: allow". The names after it are read one by one, divided
            // by spaces, tabs or commas, until a character that can be in neither a name nor a
            // divider.
            size_t i = at + 11;
            for (;;) {
                while (i < low.size() && (low[i] == ' ' || low[i] == ',' || low[i] == '\t')) ++i;
                size_t j = i;
                while (j < low.size() && (word_char(low[j]) || low[j] == '-')) ++j;
                if (j == i) break;
                // Both the text and the length must agree, so a name that is just the beginning of
                // a longer one does not silence the longer rule, or the other way round.
                if (low.compare(i, j - i, name) == 0 && j - i == name.size()) return true;
                i = j;
            }
        }
        return false;
    }

    // The single way into `findings`, apart from the later change of an end position. It may add
    // nothing: the rule can be set to allow, or the line can carry its suppression. `extra` brings
    // fields that are filled beforehand, such as the end times of the axes; the common fields are
    // written over it.
    void add(Rule rule, const Site& site, std::string message, int axis = 0,
             std::vector<std::string> notes = {}, Finding extra = {}) {
        const Level level = settings.level(rule);
        if (level == Level::allow) return;
        Finding f = std::move(extra);
        f.rule = rule;
        f.level = level;
        f.message = std::move(message);
        f.notes = std::move(notes);
        f.axis = axis;
        f.unnecessary = rule_info(rule).unnecessary;
        if (!locate(f, site)) return;
        f.fix.title = std::string("Silence ") + rule_info(rule).name + " on this line";
        f.fix.line = f.line;
        // The text goes after the last character: a line of 20 characters gets column 21. If the
        // line already has a comment the marker lands inside it, where `suppressed` still finds it
        // because it searches from the first semicolon.
        f.fix.column = static_cast<int>(f.source_line.size()) + 1;
        f.fix.text = std::string("  ; tavo: allow ") + rule_info(rule).name;
        findings.push_back(std::move(f));
    }

    // ------------------------------------------------------------ motion --

    void motion_barrier(unsigned axes = 0xFF) { followed &= ~axes; }

    // Decodes the statement's words back into one block per axis, computes a profile for each, and
    // runs the checks on them. Checks against the previous move come before `last` is overwritten;
    // checks between the axes follow once all profiles are there.
    void linear(const Statement& s) {
        words.resize(static_cast<size_t>(s.word_count));
        for (int k = 0; k < s.word_count; ++k)
            words[static_cast<size_t>(k)] = static_cast<uint16_t>(s.words[k]);
        std::string error;
        decode_linear(words, rec, error);
        // The vector grows but does not shrink, so it can hold profiles of an earlier, larger move
        // beyond the current count. `planned` and the block count tell which entries belong to
        // this move.
        if (profiles.size() < rec.blocks.size()) profiles.resize(rec.blocks.size());
        planned.assign(rec.blocks.size(), 0);
        for (size_t k = 0; k < rec.blocks.size(); ++k)
            planned[k] = compute_profile(rec.blocks[k], profiles[k], error, 1);
        path.clear();
        for (size_t k = 0; k < rec.blocks.size(); ++k) {
            const int axis = rec.axes[k];
            const size_t ax = static_cast<size_t>(axis - 1);
            const unsigned bit = 1u << ax;
            if (!planned[k]) {
                // Without a profile the end of this move is unknown, so the next move of the axis
                // must not be compared with the older one.
                followed &= ~bit;
                continue;
            }
            const Profile& prof = profiles[k];
            // The pointers stay valid because `profiles` was resized before the loop and is not
            // resized again in this move.
            path.push_back(&prof);
            if (followed & bit) {
                // The start the statement asks for, as written (read only
                // when a continuity check needs it).
                std::optional<double> p0;
                if (const auto arg = argument_span(s.text, s.start, s.end, linear_argument(k, 0))) {
                    const StatementNumber n =
                        parse_number(s.text.substr(static_cast<size_t>(arg->start),
                                                   static_cast<size_t>(arg->end - arg->start)));
                    // The fraction is cut off before comparing, so a start written as 1000.7 is
                    // taken as 1000. If the argument is not a plain number, p0 stays empty and the
                    // start of the profile is used.
                    if (n.ok) p0 = std::trunc(n.value);
                }
                continuity(s, k, axis, prof, p0);
            }
            reversed_end(s, k, axis, rec.blocks[k], prof);
            limits(s, k, axis, prof);
            // Stores the commanded end position but the end velocity of the computed profile,
            // which is what the axis really reaches when the two differ.
            last[ax] = {static_cast<double>(rec.blocks[k].p1), prof.end_velocity, s.place.line};
            followed |= bit;
        }
        synchronisation(s, rec, profiles, planned, rec.blocks.size());
        if (path.size() >= 2) deviation(s, rec, path);
    }

    // Reports at most one finding per axis: when the positions already disagree, the velocities
    // are not compared.
    void continuity(const Statement& s, size_t k, int axis, const Profile& prof,
                    std::optional<double> requested_p0) {
        if (!(followed & (1u << (axis - 1)))) return;
        const LastMove& before = last[static_cast<size_t>(axis - 1)];
        const double p0 = requested_p0 ? *requested_p0 : std::round(prof.start_position);
        auto where = [&] {
            return before.line ? " (line " + std::to_string(before.line) + ")" : std::string();
        };
        // Whole counts are compared, so a difference below one count is rounding and no gap.
        if (std::fabs(p0 - before.p1) >= 1) {
            add(Rule::move_discontinuity, site_of(s, linear_argument(k, 0)),
                axis_label(settings, axis) + " starts at " + whole(p0) +
                    " counts, but the previous planned move" + where() + " ends it at " +
                    whole(before.p1) + " counts (" + whole(p0 - before.p1) +
                    " counts apart; nothing between them moves the axis)",
                axis);
            return;
        }
        const double v0 = prof.start_velocity;
        // Allows half a percent of the larger speed, but at least 1 count/s. Between 20000 and
        // 20080 counts/s the tolerance is 100.4 and nothing is reported; between 20000 and 20200
        // it is 101 and the step of 200 is.
        const double tolerance =
            std::max(1.0, 0.005 * std::max(std::fabs(v0), std::fabs(before.v_end)));
        if (std::fabs(v0 - before.v_end) > tolerance)
            add(Rule::move_discontinuity, site_of(s, linear_argument(k, 1)),
                axis_label(settings, axis) + " starts at " + whole(v0) +
                    " counts/s, but the previous planned move" + where() + " ends it at " +
                    whole(before.v_end) + " counts/s (a velocity step of " +
                    whole(v0 - before.v_end) + " counts/s between the records)",
                axis);
    }

    // Looks for a requested end velocity that points against the direction of travel and that the
    // planner has replaced. S-curve blocks, a zero end velocity and blocks where v1 equals vend
    // are left out.
    void reversed_end(const Statement& s, size_t k, int axis, const AxisBlock& b,
                      const Profile& prof) {
        if (b.scurve || b.v1 == b.vend || b.v1 == 0) return;
        const double travel = static_cast<double>(b.p1) - prof.start_position;
        // Compares signs: from 1000 to 500 the travel is -500, so a positive v1 is reported and a
        // negative one is not. A move without travel has no direction to compare with.
        if (travel == 0 || (travel > 0) == (b.v1 > 0)) return;
        add(Rule::end_velocity_reversed, site_of(s, linear_argument(k, 3)),
            axis_label(settings, axis) + " moves toward " + (travel > 0 ? "higher" : "lower") +
                " positions, but its end velocity is requested " +
                (b.v1 > 0 ? "positive" : "negative") + ": the planner ends the move at " +
                whole(velocity_per_s(b.vend)) + " counts/s, the record carries " +
                whole(velocity_per_s(b.v1)) + " counts/s as the velocity after it",
            axis);
    }

    void limits(const Statement& s, size_t k, int axis, const Profile& prof) {
        if (axis < 1 || axis > kMaxAxes) return;
        const AxisLimits& lim = settings.axes[static_cast<size_t>(axis - 1)];
        const auto hit = first_limit_violation(prof, lim);
        if (!hit) return;
        // Indexed by LimitKind, so its order must follow that enum. It picks the argument a
        // finding points at; the jerk shares the acceleration's argument.
        static const int kArgument[] = {2, 2, 3, 5, 5};  // P1, P1, V1, A, A
        add(Rule::machine_limit,
            site_of(s, linear_argument(k, kArgument[static_cast<int>(hit->kind)])),
            limit_text(axis, *hit) + " at " + fixed1(hit->sample / kSamplesPerMs) +
                " ms into the move",
            axis);
    }

    // Both tables are indexed by LimitKind and must keep its order. The word "below" is used for
    // the minimum position alone; the other limits are exceeded upward.
    std::string limit_text(int axis, const LimitHit& h) const {
        const char* what[] = {"its minimum position", "its maximum position",
                              "its maximum velocity", "its maximum acceleration",
                              "its maximum jerk"};
        const char* unit[] = {"counts", "counts", "counts/s", "counts/s^2", "counts/s^3"};
        const int i = static_cast<int>(h.kind);
        return axis_label(settings, axis) + " reaches " + whole(h.value) + " " + unit[i] +
               (h.kind == LimitKind::min_position ? ", below " : ", beyond ") + what[i] + " of " +
               whole(h.limit) + " " + unit[i];
    }

    // Compares the end times of all axes in one move. `count` is passed because `profiles` may
    // hold older entries behind it, and a single axis without a profile ends the check, since its
    // time is unknown.
    void synchronisation(const Statement& s, const LinearRecord& rec,
                         const std::vector<Profile>& profiles, const std::vector<char>& planned,
                         size_t count) {
        double lo = INFINITY, hi = -INFINITY;
        size_t first = 0, longest = 0;
        for (size_t k = 0; k < count; ++k) {
            if (!planned[k]) return;
            const double t = profiles[k].total_ms;
            // Strict comparisons keep the first axis among equals. End times of 100, 98 and 98 ms
            // make the second axis the one reported, 2.0 ms before the first.
            if (t < lo) lo = t, first = k;
            if (t > hi) hi = t, longest = k;
        }
        if (count < 2 || hi - lo <= settings.desync_tolerance_ms) return;
        Finding extra;
        for (size_t k = 0; k < count; ++k)
            extra.axis_end_ms.emplace_back(rec.axes[k], profiles[k].total_ms);
        std::string ends;
        for (const auto& [axis, t] : extra.axis_end_ms)
            ends += (ends.empty() ? "" : ", ") + axis_label(settings, axis) + " after " +
                    fixed1(t) + " ms";
        // The finding points at the argument of the axis that ends first, and carries the end
        // times of all axes in `extra` as well as in the text.
        add(Rule::axis_desync, site_of(s, linear_argument(first, 4)),
            axis_label(settings, rec.axes[first]) + " ends " + fixed1(hi - lo) + " ms before " +
                axis_label(settings, rec.axes[longest]) +
                ": the axes of this move end at different times (" + ends + "; tolerance " +
                fixed1(settings.desync_tolerance_ms) + " ms)",
            rec.axes[first], {}, std::move(extra));
    }

    void deviation(const Statement& s, const LinearRecord& rec,
                   const std::vector<const Profile*>& path) {
        const Deviation d = path_deviation(path, settings.deviation_tolerance);
        // A distance equal to the tolerance is still accepted.
        if (d.distance <= settings.deviation_tolerance) return;
        std::string axes;
        for (size_t k = 0; k < path.size() && k < rec.axes.size(); ++k)
            axes += (k == 0                 ? ""
                     : k + 1 == path.size() ? " and "
                                            : ", ") +
                    std::to_string(rec.axes[k]);
        add(Rule::path_deviation, site_of(s, 0),
            "the planned path of axes " + axes + " strays " + whole(d.distance) +
                " counts from the straight segment (length " + whole(d.length) + " counts) at " +
                fixed1(d.sample / kSamplesPerMs) + " ms, more than " +
                whole(settings.deviation_tolerance) + " counts",
            0,
            {"sampled every 200 us (the servo sample); an axis whose profile has ended is taken to "
             "hold its end position"});
    }

    // Checks the literal values of moves the controller plans itself, for which there is no
    // profile. Positions are compared as they stand; velocities and accelerations are first
    // converted to the per-second units of the limits.
    void unplanned(const Statement& s) {
        if (!any_limits) return;
        std::vector<AxisRequest> axes;
        if (!unplanned_move(s.words, s.word_count, axes)) return;
        for (const AxisRequest& a : axes) {
            if (a.axis < 1 || a.axis > kMaxAxes) continue;
            const AxisLimits& lim = settings.axes[static_cast<size_t>(a.axis - 1)];
            auto report = [&](int argument, LimitKind kind, double value, double limit) {
                LimitHit h;
                h.kind = kind;
                h.value = value;
                h.limit = limit;
                add(Rule::machine_limit, site_of(s, argument),
                    limit_text(a.axis, h) +
                        " (the controller plans this move; its literal value is checked)",
                    a.axis);
            };
            // The branches form one chain, so an axis yields at most one finding per statement:
            // position first, then velocity, then acceleration. A value or limit that is not given
            // makes its branch fail and the next one is tried.
            if (a.target && lim.max_position && *a.target > *lim.max_position)
                report(a.target_argument, LimitKind::max_position, *a.target, *lim.max_position);
            else if (a.target && lim.min_position && *a.target < *lim.min_position)
                report(a.target_argument, LimitKind::min_position, *a.target, *lim.min_position);
            else if (a.velocity && lim.max_velocity &&
                     std::fabs(velocity_per_s(*a.velocity)) > std::fabs(*lim.max_velocity))
                report(a.velocity_argument, LimitKind::velocity,
                       std::fabs(velocity_per_s(*a.velocity)), std::fabs(*lim.max_velocity));
            else if (a.acceleration && lim.max_acceleration &&
                     std::fabs(input_acceleration_per_s2(*a.acceleration)) >
                         std::fabs(*lim.max_acceleration))
                report(a.acceleration_argument, LimitKind::acceleration,
                       std::fabs(input_acceleration_per_s2(*a.acceleration)),
                       std::fabs(*lim.max_acceleration));
        }
    }

    // ------------------------------------------------------------- logic --

    VarSet& current_writes() {
        if (program_writes.empty()) program_writes.emplace_back();
        return program_writes.back();
    }

    // The program writes `vars`: so does the innermost loop around the write.
    void note_writes(const VarSet& vars) {
        // Just the innermost loop is marked here, past any if blocks in between; wend hands its
        // writes on to the loop around it.
        current_writes() |= vars;
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            if (it->loop) {
                it->writes |= vars;
                break;
            }
    }

    void note_write(int var) { note_writes(VarSet().set(static_cast<size_t>(var))); }

    // A certain write replaces all earlier possibilities. Clearing `loops` records that a later
    // read can no longer see a value carried in from a loop's head.
    void set_temp(int t, uint8_t kind, uint32_t line) {
        TempState& st = temps[static_cast<size_t>(t)];
        st.kinds = kind;
        st.loops = 0;
        st.split_line = kind == kWrittenBySplit ? line : 0;
    }

    // Gives the writes of the collected group their kind. It must run before the state in `temps`
    // is read, saved or merged by another statement, or the group's writes would be missing there.
    void flush_run() {
        if (!run.open) return;
        // Expression splitting writes one line per step, each with the
        // origin of the line it splits; a macro's body does too (its
        // assignments then count as split steps).
        const bool split = run.lines >= 2;
        // A group of one line is an ordinary assignment by the program, while two or more lines
        // make it a split. Split temporaries are also noted for the program as a whole, so that a
        // call to it can report them.
        for (int t = 0; t < kTemporaries; ++t)
            if (run.written & (1u << t)) {
                set_temp(t, split ? kWrittenBySplit : kWrittenByProgram, run.place.line);
                if (split) program_splits |= static_cast<uint8_t>(1u << t);
            }
        run = Run{};
    }

    std::string clobber_text(int var, uint32_t line) const {
        return "var" + std::to_string(var) + " is read here, but the steps of a split expression" +
               (line ? " (line " + std::to_string(line) + ")" : std::string()) +
               " may have overwritten it since this program last wrote it";
    }

    // A read of temporary `t` at text[start, end) of the statement.
    void read_temp(int t, const Statement& s, int start, int end) {
        const TempState& st = temps[static_cast<size_t>(t)];
        // A temporary that no split can have written and that did not come through a loop head
        // unchanged needs no work, which is the usual case.
        if (st.kinds & kWrittenBySplit || st.loops) watched_read(t, s, start, end);
    }

    // A read of a temporary that a split may have overwritten, now or on a
    // loop's next turn.
    void watched_read(int t, const Statement& s, int start, int end) {
        const TempState& st = temps[static_cast<size_t>(t)];
        if (st.kinds & kWrittenBySplit) {
            add(Rule::clobbered_temporary, token_site(s, start, end),
                clobber_text(kFirstTemporary + t, st.split_line), 0,
                {"expression splitting keeps the steps of compound arithmetic in var121 to "
                 "var128"});
        } else if (st.loops) {
            // The read is fine on this turn. Whether a split later in the body reaches it on the
            // next one is decided at the wend of each loop in `loops`.
            pending_reads.push_back({t, st.loops, token_site(s, start, end)});
        }
    }

    // Collects assignments with the same origin into one group. Reads are checked at once, but
    // writes to temporaries wait in run.written until flush_run knows how many lines the group
    // has.
    void assignment_effects(const Statement& s) {
        // Part of a group from one user line?
        if (run.open && (s.place.file == 0 || !(s.place == run.place))) flush_run();
        if (!run.open) {
            run.open = true;
            run.place = s.place;
        }
        // Several assignments on one prepared line count as one line, so they do not by themselves
        // turn a group into a split.
        if (s.line_number != run.last_line) {
            ++run.lines;
            run.last_line = s.line_number;
        }
        const bool table = s.keyword == KW_TABLE_P || s.keyword == KW_TABLE_V;
        // Gives the variable's number, 1 for var1; 0 stands for a table write, which has no
        // variable as its destination.
        const int destination = table ? 0 : s.keyword - KW_VAR1 + 1;
        for_each_temporary(s.text, s.start, s.end, [&](const VarToken& v) {
            // The first word of the statement is the variable being written and not a read.
            if (destination && v.start == s.start) return;
            const int t = v.number - kFirstTemporary;
            // A temporary written earlier in the same group is a step handing its result to the
            // next one, so reading it is expected.
            if (!(run.written & (1u << t))) read_temp(t, s, v.start, v.end);
        });
        if (destination) {
            // The write is noted at once for loops and programs, since there it does not matter
            // whether the group is a split.
            note_write(destination);
            if (destination >= kFirstTemporary)
                run.written |= static_cast<uint8_t>(1u << (destination - kFirstTemporary));
        }
    }

    // The statements that write variables without an assignment.
    static bool writes_variables(int keyword) {
        return keyword == kResetVarsKeyword || writes_named_variables(keyword);
    }

    void other_effects(const Statement& s) {
        if (writes_variables(s.keyword)) {
            input_effects(s);
        } else {
            temporary_reads(s);
        }
    }

    void temporary_reads(const Statement& s) {
        for_each_temporary(s.text, s.start, s.end, [&](const VarToken& v) {
            read_temp(v.number - kFirstTemporary, s, v.start, v.end);
        });
    }

    void input_effects(const Statement& s) {
        if (s.keyword == kResetVarsKeyword) {
            VarSet all;
            // Bit 0 is cleared because there is no var0; the set then holds var1 to var128, so any
            // loop around the reset has its condition variables written.
            all.set();
            all.reset(0);
            note_writes(all);
            for (int t = 0; t < kTemporaries; ++t) set_temp(t, kWrittenByProgram, 0);
            return;
        }
        // Each variable named in such a statement is counted as written by the program. This ends
        // an earlier split's hold on a temporary.
        for_each_var(s.text, s.start, s.end, [&](const VarToken& v) {
            note_write(v.number);
            if (v.number >= kFirstTemporary)
                set_temp(v.number - kFirstTemporary, kWrittenByProgram, 0);
        });
    }

    // Turns the collected stretch into one finding instead of one per statement.
    void close_unreachable() {
        if (!in_unreachable) return;
        in_unreachable = false;
        // `add` may have dropped the finding, because of the rule's level or a suppression
        // comment. The count shows this; without the check, findings.back() would be an older
        // finding.
        const size_t before = findings.size();
        add(Rule::unreachable_code, unreachable_site,
            "no path of the program reaches this statement: it is in the download file but never "
            "runs");
        if (findings.size() == before ||
            unreachable_last.place.file != unreachable_site.place.file ||
            unreachable_last.place.line <= unreachable_site.place.line)
            return;
        // The stretch goes on to the end of its last statement.
        Finding last;
        last.rule = Rule::unreachable_code;
        // Only the end position is taken from this second finding. If the last line carries the
        // suppression, the finding keeps the end of its first statement.
        if (!locate(last, unreachable_last)) return;
        findings.back().end_line = last.line;
        findings.back().end_column = last.end_column;
    }

    // flush_run comes first because it can still add to program_splits, which is copied into the
    // subroutine's summary below.
    void close_program() {
        flush_run();
        close_unreachable();
        pending_reads.clear();
        blocks.clear();
        loop_depth = 0;
        if (in_program) {
            for (auto& [address, splits] : subroutine_splits)
                if (address == program_address) splits = program_splits;
        }
        in_program = false;
        reachable = false;
    }

    // Starts a program with fresh state: nothing is known about the temporaries, the first
    // statement is reachable, and a new set of writes is added.
    void open_program(const Statement& s) {
        close_program();
        // The end_program of a PLC program is reported here, when another program follows it. If
        // none follows, the finish drops it.
        if (pending_plc) {
            add(Rule::plc_end_program, plc_site,
                "end_program closes the PLC program but, unlike end, leaves the PLC restrictions "
                "in "
                "force for the rest of the source: call, ret, delay, wait_until_rtc and controller "
                "commands of the programs after it are refused (error 56)");
            pending_plc = false;
        }
        in_program = true;
        program_failed = false;
        program_is_plc = s.keyword == KW_PLC_PROGRAM;
        program_address = s.address;
        program_splits = 0;
        reachable = true;
        temps = Temps{};
        program_writes.emplace_back();
        LabelSeen l;
        l.name = program_is_plc ? "plc_program" : std::string(s.label);
        l.address = s.address;
        l.plc = program_is_plc;
        l.site = site_of(s);
        l.site.whole_statement = false;
        // Narrows the site to the length of the name, so the finding marks the label and not what
        // follows it on the line.
        l.site.end = s.start + static_cast<int>(l.name.size());
        labels.push_back(std::move(l));
        for (const ProgramInfo& p : programs)
            if (p.address == s.address && p.subroutine)
                subroutine_splits.emplace_back(s.address, 0);
    }

    // A statement no path reaches: it extends the stretch being collected.
    __attribute__((noinline)) void unreachable_statement(const Statement& s) {
        if (!in_unreachable) {
            in_unreachable = true;
            unreachable_site = site_of(s);
        }
        // The first site stays and the last one moves along, so the two together span the stretch.
        unreachable_last = site_of(s);
    }

    // The statements of the program's structure: blocks, calls, the ends.
    __attribute__((noinline)) void control(const Statement& s) {
        // Failed statements do not get here, so an else, endif or wend may arrive without its
        // opening block. The tests for an empty stack or the wrong kind of block then leave the
        // state as it is.
        const int k = s.keyword;
        switch (k) {
            case KW_IF: {
                // Which branch runs is unknown, so the position of the axes is forgotten at the
                // if, the else and the endif.
                motion_barrier();
                other_effects(s);
                Block b;
                b.entry_reach = reachable;
                // Saved after the condition has been handled, since its effects hold for both
                // branches.
                b.entry = temps;
                blocks.push_back(std::move(b));
                return;
            }
            case KW_ELSE: {
                motion_barrier();
                close_unreachable();
                if (blocks.empty() || blocks.back().loop) return;
                Block& b = blocks.back();
                b.has_else = true;
                b.then_reach = reachable;
                b.then_state = temps;
                // The second branch starts from the state before the if, not from the end of the
                // first branch.
                temps = b.entry;
                reachable = b.entry_reach;
                return;
            }
            case KW_ENDIF: {
                motion_barrier();
                close_unreachable();
                if (blocks.empty() || blocks.back().loop) return;
                Block b = std::move(blocks.back());
                blocks.pop_back();
                Temps merged{};
                bool any = false;
                auto take = [&](bool reach, const Temps& t) {
                    if (!reach) return;
                    if (!any)
                        merged = t, any = true;
                    else
                        merge(merged, t);
                };
                // With an else, the ends of both branches meet. Without one, the end of the branch
                // meets the state before the if, for the case that the condition is false.
                if (b.has_else) {
                    take(b.then_reach, b.then_state);
                    take(reachable, temps);
                } else {
                    take(reachable, temps);
                    take(b.entry_reach, b.entry);
                }
                // Unreachable ends are left out of the merge. If both branches end in ret, nothing
                // remains and the code after the endif is unreachable.
                if (any) temps = merged;
                reachable = any;
                return;
            }
            case KW_WHILE: {
                motion_barrier();
                Block b;
                b.loop = true;
                b.entry_reach = reachable;
                b.entry = temps;
                b.depth = loop_depth++;
                b.site = site_of(s);
                b.invariant_candidate =
                    condition_reads_only_variables(s.text, s.start, s.end, b.condition);
                // Marks the temporaries as unchanged since this loop's head; a certain write
                // clears the mark. b.entry was saved before, so it lacks this loop's bit. The mask
                // has 64 bits, and deeper loops get no mark.
                if (b.depth < 64)
                    for (TempState& t : temps) t.loops |= uint64_t{1} << b.depth;
                blocks.push_back(std::move(b));
                // The condition is read at every turn, after the body too.
                other_effects(s);
                return;
            }
            case KW_WEND: {
                motion_barrier();
                close_unreachable();
                if (blocks.empty() || !blocks.back().loop) return;
                Block b = std::move(blocks.back());
                blocks.pop_back();
                --loop_depth;
                // For a loop without a mark the bit is 0, so no pending read belongs to it and all
                // are kept.
                const uint64_t bit = b.depth < 64 ? uint64_t{1} << b.depth : 0;
                std::vector<PendingRead> keep;
                for (PendingRead& r : pending_reads) {
                    if (!(r.loops & bit)) {
                        keep.push_back(std::move(r));
                        continue;
                    }
                    // This is the state at the end of the body, which the next turn starts with.
                    // If a split can have written the temporary there, the earlier read in the
                    // body can see that value.
                    const TempState& back = temps[static_cast<size_t>(r.temp)];
                    if (reachable && (back.kinds & kWrittenBySplit)) {
                        add(Rule::clobbered_temporary, r.site,
                            clobber_text(kFirstTemporary + r.temp, back.split_line) +
                                " (on the loop's next turn)",
                            0,
                            {"expression splitting keeps the steps of compound arithmetic in "
                             "var121 to var128"});
                        continue;
                    }
                    // This loop is settled, so its bit goes. If loops further out remain, the read
                    // waits for their wend; otherwise it is dropped as harmless.
                    r.loops = (r.loops | (reachable ? back.loops : 0)) & ~bit;
                    if (r.loops) keep.push_back(std::move(r));
                }
                pending_reads = std::move(keep);
                // After the loop, two ways meet: the body was not entered, or its end was reached.
                Temps after = b.entry;
                if (reachable) merge(after, temps);
                // The next loop at this depth uses the same bit again, so it must not survive the
                // loop.
                for (TempState& t : after) t.loops &= ~bit;
                temps = after;
                // The condition may be false at the first test, so code after the loop is as
                // reachable as the while itself.
                reachable = b.entry_reach;
                for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
                    if (it->loop) {
                        it->writes |= b.writes;
                        it->calls |= b.calls;
                        break;
                    }
                // A candidate needs a condition made of variables alone, no call in the body and
                // no write to these variables in it. Nested loops have already added their writes.
                // Other programs are looked at in finish.
                if (b.invariant_candidate && !b.calls && (b.writes & b.condition).none() &&
                    !program_failed)
                    loop_candidates.push_back({b.site, b.condition, program_writes.size() - 1});
                return;
            }
            case KW_CALL: {
                motion_barrier();
                if (s.word_count >= 1) {
                    // The call carries the address of its target in the low 16 bits, which is what
                    // the subroutines' entries are compared with.
                    const int target = s.words[0] & 0xFFFF;
                    referenced.insert(target);
                    for (const auto& [address, splits] : subroutine_splits)
                        if (address == target && address != program_address)
                            for (int t = 0; t < kTemporaries; ++t)
                                if (splits & (1u << t)) {
                                    // The split is added to what was there instead of replacing
                                    // it, because the subroutine need not pass its split on each
                                    // run. The line reported is that of the call.
                                    temps[static_cast<size_t>(t)].kinds |= kWrittenBySplit;
                                    temps[static_cast<size_t>(t)].split_line = s.place.line;
                                }
                }
                // Marks all enclosing loops, not just the innermost: what the subroutine writes is
                // not followed, so none of them can be called endless.
                for (Block& b : blocks)
                    if (b.loop) b.calls = true;
                return;
            }
            case KW_RUN_M_PROGRAM:
            case KW_STOP_M_PROGRAM:
                starts_programs = true;
                // Words 1 and 2 are taken as program addresses, as far as the statement has them.
                for (int i = 1; i < s.word_count && i <= 2; ++i)
                    referenced.insert(s.words[i] & 0xFFFF);
                return;
            case KW_RET:
            case KW_END:
            case KW_END_PROGRAM:
                motion_barrier();
                if (k == KW_END_PROGRAM && program_is_plc && in_program && blocks.empty()) {
                    pending_plc = true;
                    plc_site = site_of(s);
                }
                if (k != KW_RET) {
                    close_unreachable();
                    flush_run();
                    close_program_body();
                }
                // The blocks stay open here, so an end inside an if makes just that branch
                // unreachable, and the else or endif can make the code reachable again.
                reachable = false;
                return;
            default:
                break;
        }
    }

    // The order matters: the open group is flushed first so that labels, blocks and reads see its
    // writes, then labels and failures are dealt with, then reachability, and last the effects on
    // variables and axes.
    void statement(const Statement& s) {
        const uint8_t flags = statement_flags(s.keyword);
        const bool assignment = flags & kAssignment;
        if (!assignment || s.failed) flush_run();
        if (flags & kLabel) {
            motion_barrier();
            if (!s.failed) open_program(s);
            return;
        }
        if (s.failed) {
            program_failed = true;
            // What a failed statement would have moved is unknown, so no axis is compared across
            // it.
            motion_barrier();
            return;
        }
        const int k = s.keyword;
        // else, endif, wend and the ends are left out: they close a block, and not being passed by
        // the flow says nothing about them.
        if (!reachable && !(flags & kStructural) && !program_failed) {
            unreachable_statement(s);
        } else if (reachable && in_unreachable) {
            close_unreachable();
        }

        if (flags & kControl) {
            control(s);
            return;
        }

        if (assignment) {
            assignment_effects(s);
        } else if (writes_variables(k)) {
            input_effects(s);
        } else {
            temporary_reads(s);
        }
        if (s.opcode == lang::kCommandOpcode && s.word_count >= 1) {
            if ((s.words[0] & 0xFFFF) == kLinearCommand) {
                linear(s);
            } else {
                if (followed) {
                    const unsigned axes = motion_axes(s.words, s.word_count);
                    // A mask of 0 means the axes could not be told, so all of them are forgotten;
                    // otherwise the others stay followed.
                    motion_barrier(axes ? axes : 0xFF);
                }
                if (any_limits) unplanned(s);
            }
        }
    }

    // `end`: the program's last statement; its subroutine summary stands.
    void close_program_body() {
        for (auto& [address, splits] : subroutine_splits)
            if (address == program_address) splits = program_splits;
    }

    // Runs after the last statement: the checks here need the complete sets of writes and of
    // referenced addresses, which a later program can still extend.
    void finish() {
        close_program();
        pending_plc = false;
        // A loop whose condition another program may change (programs run
        // side by side and share the variables) is no finding.
        for (const LoopCandidate& c : loop_candidates) {
            bool elsewhere = false;
            for (size_t p = 0; p < program_writes.size(); ++p)
                if (p != c.program && (program_writes[p] & c.condition).any()) elsewhere = true;
            if (elsewhere) continue;
            std::string names;
            for (int v = 1; v <= 128; ++v)
                if (c.condition.test(static_cast<size_t>(v)))
                    names += (names.empty() ? "var" : ", var") + std::to_string(v);
            add(Rule::invariant_loop, c.site,
                "the condition of this while reads only " + names +
                    ", which neither its body nor any other program writes, and the body calls no "
                    "subroutine: once entered, the loop never ends");
        }
        for (const LabelSeen& l : labels) {
            if (l.plc || referenced.count(l.address)) continue;
            bool subroutine = false;
            // Both the address and the name must agree, since two labels may stand at one address.
            for (const ProgramInfo& p : programs)
                if (p.address == l.address && p.name == l.name) subroutine = p.subroutine;
            if (subroutine)
                add(Rule::unused_subroutine, l.site,
                    "subroutine " + l.name + " is never called: no call in this source names it");
            else if (starts_programs)
                add(Rule::unused_label, l.site,
                    "program " + l.name +
                        " is never started in this source (no run_m_program or stop_m_program "
                        "names "
                        "it); the host may start it");
        }
    }
};

Analysis::Analysis(const Settings& settings, const SourceAccess& source)
    : impl_(std::make_unique<Impl>(settings, source)) {}
Analysis::~Analysis() = default;

// Must come before the first statement: open_program looks up here which labels are subroutines,
// and without the list none gets a summary of its splits.
void Analysis::begin(std::vector<ProgramInfo> programs) {
    impl_->programs = std::move(programs);
}

// Statements must arrive in source order, because reachability, blocks and the last moves are
// carried from one to the next.
void Analysis::statement(const Statement& s) {
    impl_->statement(s);
}

// Called once, after the last statement: the findings are moved out to the caller.
std::vector<Finding> Analysis::finish() {
    impl_->finish();
    return std::move(impl_->findings);
}

}  // namespace tavoc::checks
