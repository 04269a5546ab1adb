#include "lexer/keywords.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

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

// The tokenizer looks up every word of every line in these tables, so they
// are open-addressed with a cheap hash over the (short) words rather than
// std::unordered_map, whose string hash dominated the look-up.
class Table {
  public:
    void emplace(std::string_view name, int code) {
        size_t i = slot(name);
        if (slots_[i].code == 0) slots_[i] = {name, code};  // the first entry of a name counts
    }

    // The code of the word, 0 when it is none of the table.
    int find(std::string_view word) const { return slots_[slot(word)].code; }

  private:
    static constexpr size_t kSize = 1024;  // a power of two, over twice the entries

    struct Slot {
        std::string_view name;
        int code = 0;
    };

    static size_t hash(std::string_view w) {
        uint32_t h = 2166136261u;
        for (char c : w) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h;
    }

    // The slot of the word, or the empty slot where it would go.
    size_t slot(std::string_view w) const {
        size_t i = hash(w) & (kSize - 1);
        while (slots_[i].code != 0 && slots_[i].name != w) i = (i + 1) & (kSize - 1);
        return i;
    }

    Slot slots_[kSize];
};

struct Tables {
    std::vector<std::string> names;  // storage for generated names
    Table statement;
    Table command;
    std::unordered_map<int, std::string_view> first_name;
    std::vector<KeywordEntry> all;

    Tables() {
        names.reserve(256);  // never reallocated: the tables hold views into it
        for (const Keyword& k : kStatementWords) add(statement, k.name, k.code);
        for (const Family& f : kStateFamilies)
            for (int i = 0; i < f.members; ++i)
                names.push_back(std::string(f.prefix) + std::to_string(i + 1) + f.suffix);
        for (int v = 1; v <= 128; ++v) names.push_back("var" + std::to_string(v));
        size_t n = 0;
        for (const Family& f : kStateFamilies)
            for (int i = 0; i < f.members; ++i) add(statement, names[n++], f.first_code + i);
        for (int v = 1; v <= 128; ++v) add(statement, names[n++], 104 + v);
        for (const Keyword& k : kCommandWords) add(command, k.name, k.code);
    }

    void add(Table& t, std::string_view name, int code) {
        t.emplace(name, code);
        first_name.emplace(code, name);
        all.push_back({name.data(), code});
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

bool lookup(CompileContext& ctx, const Table& t, int min_len, int max_len) {
    Lexer& lx = ctx.lex;
    int len = lx.token_len;
    if (len < min_len || len > max_len) return false;
    int code = t.find(std::string_view(lx.token_word, static_cast<size_t>(len)));
    if (code == 0) return false;
    lx.token_code = code;
    return true;
}

}  // namespace

bool lookup_statement_word(CompileContext& ctx) {
    return lookup(ctx, tables().statement, 2, 20);
}

bool lookup_command_word(CompileContext& ctx) {
    return lookup(ctx, tables().command, 3, 16);
}

bool lookup_label(CompileContext& ctx) {
    Lexer& lx = ctx.lex;
    if (lx.label_reference_mode) {
        const ProgramState& p = ctx.programs;
        for (int i = 0; i < p.pass1_label_count && i < kMaxPrograms; ++i) {
            if (strcmp(p.labels[i].name, lx.token_word) == 0) {
                lx.token_code = KW_LABEL_REF;
                lx.label_ref_address = p.labels[i].address;
                lx.label_ref_subroutine = p.labels[i].subroutine;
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
    std::string_view w(word, static_cast<size_t>(length));
    const Tables& t = tables();
    if (int code = t.statement.find(w)) return code;
    return t.command.find(w);
}

const char* keyword_name(int code) {
    const Tables& t = tables();
    auto it = t.first_name.find(code);
    return it == t.first_name.end() ? "" : it->second.data();
}

const std::vector<KeywordEntry>& all_keywords() {
    return tables().all;
}

}  // namespace tavoc
