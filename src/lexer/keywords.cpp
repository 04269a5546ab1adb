#include "lexer/keywords.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "lang/statements.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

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

// The index, built from the language's description (lang/statements.def)
// in the order of the two keyword tables.
struct Tables {
    KeywordIndex index;
    std::vector<KeywordEntry> all;

    Tables() {
        for (const lang::Keyword& k : lang::keywords()) {
            index.add(k.name, k.code,
                      k.table == lang::KeywordTable::command ? KeywordIndex::kCommand
                                                             : KeywordIndex::kStatement);
            all.push_back({k.name, k.code});
        }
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
    return lang::keyword_name(code);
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

std::vector<std::string> nearest_words(std::string_view word,
                                       const std::vector<std::string_view>& candidates,
                                       size_t limit) {
    // A third of the word's length, at least one edit and at most three.
    const size_t cap = std::clamp<size_t>(word.size() / 3, 1, 3);
    size_t best = cap + 1;
    std::vector<std::string> found;
    for (std::string_view name : candidates) {
        if (name == word) continue;
        size_t d = edit_distance(word, name, std::min(best, cap));
        if (d > cap || d > best) continue;
        if (d < best) {
            best = d;
            found.clear();
        }
        bool seen = false;
        for (const std::string& f : found) seen = seen || f == name;
        if (!seen && found.size() < limit) found.emplace_back(name);
    }
    return found;
}

std::vector<std::string> nearest_keywords(std::string_view word, size_t limit) {
    std::vector<std::string_view> names;
    names.reserve(all_keywords().size());
    for (const KeywordEntry& k : all_keywords()) names.emplace_back(k.name);
    return nearest_words(word, names, limit);
}

}  // namespace tavoc
