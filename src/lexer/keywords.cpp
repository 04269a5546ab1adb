#include "lexer/keywords.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

struct Keyword {
    const char* name;
    int code;
};

// The statement table: control flow, program structure, motion, console,
// functions, state variables and variables (names of 2 to 20 characters).
const Keyword kStatementWords[] = {
    {"and", 19},
    {"or", 20},
    {"if", 21},
    {"else", 22},
    {"endif", 23},
    {"while", 24},
    {"wend", 25},
    {"delay", 26},
    {"wait_until", 27},
    {"call", 28},
    {"ret", 29},
    {"int_host", 30},
    {"wait_until_rtc", 31},
    {"plc_program", 326},
    {"end_program", 327},
    {"run_m_program", 330},
    {"stop_m_program", 331},
    {"stop_all_m_program", 332},
    {"end", 333},
    {"ac_ind", 334},
    {"brushless_dc", 335},
    {"dc", 336},
    {"on", 337},
    {"off", 338},
    {"int_reg_all_clr", 339},
    {"timer_reset", 340},
    {"pslew_reset", 341},
    {"sine_on", 342},
    {"sine_off", 343},
    {"table_on", 344},
    {"table_off", 345},
    {"#include", 346},
    {"#define", 347},
    {"int_reg_clr", 348},
    {"table_p", 350},
    {"table_v", 351},
    {"circle", 233},
    {"linearmove", 234},
    {"linear_move_s", 234},
    {"i_linearmove", 235},
    {"linear_move", 236},
    {"i_linear_move", 237},
    {"linear_move_t", 238},
    {"cprint", 367},
    {"cinput", 368},
    {"cprintstrxy", 369},
    {"cprintstr", 370},
    {"cprintvarxy", 371},
    {"cprintcursor", 372},
    {"cprintcommand", 373},
    {"cprintchar", 374},
    {"cinputkey", 375},
    {"prints", 376},
    {"print", 377},
    {"input", 378},
    {"abs", 379},
    {"sign", 380},
    {"frac", 381},
    {"int", 382},
    {"sqrt", 383},
    {"sin", 384},
    {"cos", 385},
    {"tan", 386},
    {"arctan", 387},
    {"pi", 388},
    {"icubcount", 71},
    {"time_out_flag", 81},
    {"index_reg", 88},
    {"posbrk_reg", 89},
    {"motcp_reg", 90},
    {"probe_reg", 91},
    {"offset_reg", 100},
    {"estop_reg", 101},
    {"ferr_reg", 102},
    {"ferrh_reg", 103},
    {"enchlt_reg", 104},
};

// Families of state variables whose digit is the axis or channel number.
struct Family {
    const char* prefix;
    const char* suffix;
    int first_code;
    int members;
};

// clang-format off
const Family kStateFamilies[] = {
    {"cpos", "", 35, 4},       {"pos", "", 39, 4},         {"cvel", "", 43, 4},
    {"vel", "", 47, 4},        {"err", "", 51, 4},         {"index_pos", "", 55, 4},
    {"probe_pos", "", 59, 4},  {"vect4_par", "", 63, 4},   {"camcount", "", 67, 4},
    {"timer", "", 72, 4},      {"pslew", "_flag", 76, 4},  {"adc", "", 82, 6},
    {"inp", "_reg", 92, 8},
};

// The command table: controller commands and settings (3 to 16 characters).
const Keyword kCommandWords[] = {
    {"linear", 234},         {"i_linear", 235},       {"outp_off", 241},
    {"outp_on", 242},        {"outp_time", 243},      {"en_enchlt", 244},
    {"ctrl_ka", 245},        {"disabl2_int", 246},    {"trq_limit", 247},
    {"pos_shift", 248},      {"parread", 249},        {"offset", 250},
    {"axmove", 251},         {"en_bufbrk", 252},      {"ctrl", 253},
    {"ddac", 254},           {"disabl_int", 255},     {"en_motcp", 256},
    {"en_errhlt", 257},      {"en_err", 258},         {"pos_preset", 259},
    {"en_index", 260},       {"en_posbrk", 262},      {"en_probe", 263},
    {"start", 264},          {"stop", 265},           {"vecchg", 266},
    {"velmode", 267},        {"maxacc", 268},         {"reset", 269},
    {"btrate", 270},         {"kilim", 271},          {"kilimit", 271},
    {"rel_axmove_s", 272},   {"motor_par", 273},      {"curr_limit", 274},
    {"rel_axmove_t", 275},   {"flux_current", 276},   {"curr_pid", 277},
    {"motor_tech", 278},     {"posbrk_out", 279},     {"pwm_freq", 280},
    {"encod_mag", 281},      {"outgain", 282},        {"axmove_s", 283},
    {"viewvec", 284},        {"vector4_block", 285},  {"curr_offset", 286},
    {"estop_acc", 287},      {"sync", 288},           {"segment", 289},
    {"cscale", 290},         {"override", 291},       {"notch", 292},
    {"stepper_on", 293},     {"axmove_t", 294},       {"sighll", 295},
    {"clear_pos_table", 296}, {"clear_vel_table", 297}, {"gear", 298},
    {"gear_pos", 299},       {"gear_probe", 300},     {"gear_off", 301},
    {"gear_off_acc", 302},   {"cubic_rate", 303},     {"table_sel", 304},
    {"tavo_autostart", 305}, {"cam", 306},            {"cam_pos", 307},
    {"cam_probe", 308},      {"cam_off", 309},        {"cam_off_acc", 310},
    {"reset_vars", 311},     {"relmove", 312},        {"rel_axmove_slave", 312},
    {"cubic_scale", 313},    {"cubic_int", 314},      {"cam_point", 316},
    {"inp_state", 317},      {"clr_cam_table", 318},  {"clr_spl_table", 319},
    {"rel_axmove", 320},
};
// clang-format on

// The tokenizer looks up every word of every line, so the look-up reads no
// more of a word than it must: a keyword has at most 20 characters, and the
// word is taken as three 8-byte chunks (bytes past its end zero). The slot
// comes from the first and the last chunk and the length, and a candidate is
// equal when its length and its three chunks are. Both tables share one
// index, since no name is in both.
constexpr int kMaxKeywordLength = 20;

struct Chunks {
    uint64_t first = 0, second = 0, third = 0;
};

uint64_t chunk_at(const char* p, int valid) {
    uint64_t v;
    memcpy(&v, p, sizeof v);
    // Little-endian: the first bytes are the low ones.
    return valid >= 8 ? v : v & ((uint64_t{1} << (8 * valid)) - 1);
}

// The word of `len` (1..20) characters at `p`, of which at least 24 bytes
// may be read; only the chunks that hold the word are read.
Chunks chunks_of_padded(const char* p, int len) {
    Chunks c;
    c.first = chunk_at(p, len);
    if (len > 8) c.second = chunk_at(p + 8, len - 8);
    if (len > 16) c.third = chunk_at(p + 16, len - 16);
    return c;
}

class KeywordIndex {
  public:
    enum Table : uint8_t { kStatement = 1, kCommand = 2 };

    // A keyword in its slot; an empty slot has length 0.
    struct Entry {
        Chunks name;
        int16_t code = 0;
        uint8_t len = 0;
        Table table = kStatement;
    };

    void add(std::string_view name, int code, Table table) {
        char padded[24] = {};
        memcpy(padded, name.data(), name.size());
        const int len = static_cast<int>(name.size());
        const Chunks c = chunks_of_padded(padded, len);
        size_t i = slot_of(c, len);
        for (size_t tries = 0; slots_[i].len != 0; i = (i + 1) & (kSlots - 1)) {
            if (same(slots_[i], c, len)) return;  // the first entry of a name counts
            if (++tries == kSlots) return;        // cannot happen: the tables are fixed
        }
        slots_[i] = Entry{c, static_cast<int16_t>(code), static_cast<uint8_t>(len), table};
    }

    // The entry of the word at `p` (24 readable bytes), or null.
    const Entry* find_padded(const char* p, int len) const {
        if (len < 1 || len > kMaxKeywordLength) return nullptr;
        const Chunks c = chunks_of_padded(p, len);
        for (size_t i = slot_of(c, len); slots_[i].len != 0; i = (i + 1) & (kSlots - 1))
            if (same(slots_[i], c, len)) return &slots_[i];
        return nullptr;
    }

    const Entry* find(const char* word, int len) const {
        if (len < 1 || len > kMaxKeywordLength) return nullptr;
        char padded[24] = {};
        memcpy(padded, word, static_cast<size_t>(len));
        return find_padded(padded, len);
    }

    // The most slots a keyword's look-up visits (for the tests).
    int longest_probe() const {
        int most = 0;
        for (size_t k = 0; k < kSlots; ++k) {
            if (slots_[k].len == 0) continue;
            const size_t home = slot_of(slots_[k].name, slots_[k].len);
            most = std::max(most, static_cast<int>(((k - home) & (kSlots - 1)) + 1));
        }
        return most;
    }

  private:
    // A power of two, about three times the names. The entries stand in the
    // slots themselves, so that a look-up waits for one read of memory.
    static constexpr size_t kSlots = 1024;

    static bool same(const Entry& e, const Chunks& c, int len) {
        return e.len == len && e.name.first == c.first && e.name.second == c.second &&
               e.name.third == c.third;
    }

    // The last chunk of a word holds its distinguishing digits and suffixes
    // (var1..var128, pos1..pos4, inp1_reg..inp8_reg). The multipliers were
    // chosen so that no keyword is more than three slots from its own.
    static size_t slot_of(const Chunks& c, int len) {
        uint64_t last = len > 16 ? c.third : len > 8 ? c.second : 0;
        uint64_t h = (c.first + static_cast<uint64_t>(len)) * 0x0B2273A0C8BC78AFull ^
                     last * 0x6DBF8233AE16876Full;
        return static_cast<size_t>(h >> 54);
    }

    Entry slots_[kSlots];
};

struct Tables {
    std::vector<std::string> names;  // storage for generated names
    KeywordIndex index;
    const char* first_name[kMaxTokenCode + 1] = {};
    std::vector<KeywordEntry> all;

    Tables() {
        names.reserve(256);  // never reallocated: the entries point into it
        for (const Keyword& k : kStatementWords) add(k.name, k.code, KeywordIndex::kStatement);
        for (const Family& f : kStateFamilies)
            for (int i = 0; i < f.members; ++i)
                names.push_back(std::string(f.prefix) + std::to_string(i + 1) + f.suffix);
        for (int v = 1; v <= 128; ++v) names.push_back("var" + std::to_string(v));
        size_t n = 0;
        for (const Family& f : kStateFamilies)
            for (int i = 0; i < f.members; ++i)
                add(names[n++].c_str(), f.first_code + i, KeywordIndex::kStatement);
        for (int v = 1; v <= 128; ++v) add(names[n++].c_str(), 104 + v, KeywordIndex::kStatement);
        for (const Keyword& k : kCommandWords) add(k.name, k.code, KeywordIndex::kCommand);
    }

    void add(const char* name, int code, KeywordIndex::Table table) {
        index.add(name, code, table);
        if (!first_name[code]) first_name[code] = name;
        all.push_back({name, code});
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// token_word has room for far more than a keyword's 24 bytes.
static_assert(sizeof(Lexer::token_word) >= 24);

bool lookup(LexContext& ctx, KeywordIndex::Table table) {
    Lexer& lx = ctx.lex;
    const KeywordIndex::Entry* e = tables().index.find_padded(lx.token_word, lx.token_len);
    if (!e || e->table != table) return false;
    lx.token_code = e->code;
    return true;
}

}  // namespace

bool lookup_statement_word(LexContext& ctx) {
    return lookup(ctx, KeywordIndex::kStatement);
}

bool lookup_command_word(LexContext& ctx) {
    return lookup(ctx, KeywordIndex::kCommand);
}

bool lookup_keyword(LexContext& ctx) {
    Lexer& lx = ctx.lex;
    const KeywordIndex::Entry* e = tables().index.find_padded(lx.token_word, lx.token_len);
    if (!e) return false;
    lx.token_code = e->code;
    return true;
}

bool lookup_label(LexContext& ctx) {
    Lexer& lx = ctx.lex;
    if (lx.label_reference_mode) {
        for (int i = 0; i < lx.known_label_count && i < kMaxPrograms; ++i) {
            const ProgramLabel& label = lx.known_labels[i];
            if (strcmp(label.name, lx.token_word) == 0) {
                lx.token_code = KW_LABEL_REF;
                lx.label_ref_address = label.address;
                lx.label_ref_subroutine = label.subroutine;
                return true;
            }
        }
        return false;
    }
    if (lx.current_char == ':') {
        append_token_char(ctx, ':');
        next_char(ctx);
        lx.token_code = KW_LABEL_DEF;
        return true;
    }
    return false;
}

int keyword_code(const char* word, int length) {
    const KeywordIndex::Entry* e = tables().index.find(word, length);
    return e ? e->code : 0;
}

const char* keyword_name(int code) {
    if (code < 0 || code > kMaxTokenCode) return "";
    const char* name = tables().first_name[code];
    return name ? name : "";
}

const std::vector<KeywordEntry>& all_keywords() {
    return tables().all;
}

int keyword_longest_probe() {
    return tables().index.longest_probe();
}

namespace {

// Optimal string alignment distance: Levenshtein with swaps of neighbours
// (the commonest typing slip, "axmvoe" for "axmove"), beyond `cap` cut off.
size_t edit_distance(std::string_view a, std::string_view b, size_t cap) {
    if (a.size() > b.size() + cap || b.size() > a.size() + cap) return cap + 1;
    std::vector<size_t> two(b.size() + 1), one(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) one[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        size_t best = row[0];
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({one[j] + 1, row[j - 1] + 1, one[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], two[j - 2] + 1);
            best = std::min(best, row[j]);
        }
        if (best > cap) return cap + 1;
        two.swap(one);
        one.swap(row);
    }
    return one[b.size()];
}

}  // namespace

std::vector<std::string> nearest_keywords(std::string_view word, size_t limit) {
    // A third of the word's length, at least one edit and at most three.
    const size_t cap = std::clamp<size_t>(word.size() / 3, 1, 3);
    size_t best = cap + 1;
    std::vector<std::string> found;
    for (const KeywordEntry& k : all_keywords()) {
        size_t d = edit_distance(word, k.name, std::min(best, cap));
        if (d > cap || d > best) continue;
        if (d < best) {
            best = d;
            found.clear();
        }
        bool seen = false;
        for (const std::string& f : found) seen = seen || f == k.name;
        if (!seen && found.size() < limit) found.emplace_back(k.name);
    }
    return found;
}

}  // namespace tavoc
