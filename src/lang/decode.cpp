/*
 * Turns the 16-bit words of one controller record into a list of fields, and turns such a list
 * back into words or readable text. decode_record looks up the record's form by opcode, then moves
 * one Decoder cursor through the leading arguments and on through either the condition blocks or
 * the repeated groups. The fields stand in word order, and each points to the Arg that describes
 * it, so encode_fields and the text functions need no second look at the layout. A failure puts a
 * message in the error member and leaves the fields read before it in place, so callers must test
 * the error before they rely on the list.
 */
#include "lang/decode.h"

#include <cmath>
#include <cstdio>

namespace tavoc::lang {

namespace {

using Q = Quantity;
using E = Encoding;

// The pieces of condition words.
constexpr Arg kComparison{.name = "comparison", .written = false};
// With written = false an argument neither tests nor uses up a bit of the variable flags in
// Decoder::take.
constexpr Arg kOperand{.name = "operand", .written = false};
constexpr Arg kValue{
    .name = "value", .quantity = Q::constant, .encoding = E::cfloat, .written = false};
constexpr Arg kRight{.name = "right operand", .written = false};
constexpr Choice kConjunctions[] = {{0, "and"}, {1, "or"}};
constexpr Arg kConjunction{
    .name = "conjunction", .quantity = Q::choice, .written = false, .choices = kConjunctions};
constexpr Arg kNegation{.name = "negation", .written = false};
constexpr Arg kRegister{.name = "register", .quantity = Q::register_word, .written = false};
constexpr Arg kMask{.name = "mask", .quantity = Q::bit_mask, .written = false};

// A variable takes one word whatever the encoding, because the record then holds the variable's
// index in place of the value.
int words_of(const Arg& a, bool variable) {
    if (variable) return 1;
    switch (a.encoding) {
        case E::word:
            return 1;
        case E::pair:
        case E::byte_pair:
            return 2;
        case E::bytes4:
            return 4;
        case E::cfloat:
            return 3;
    }
    return 1;
}

std::string fmt(const char* f, double v) {
    char buf[64];
    snprintf(buf, sizeof buf, f, v);
    return buf;
}

// A number with up to `digits` significant digits, no exponent for the
// sizes a record holds.
std::string num(double v, int digits = 10) {
    if (!std::isfinite(v)) return "?";
    // Whole numbers skip the digit limit, so 12345678901 prints in full even with the default of
    // ten digits.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) return fmt("%.0f", v);
    std::string s = fmt(("%." + std::to_string(digits) + "g").c_str(), v);
    return s;
}

// The mask cuts a sign-extended value back to its 16 bits: -1 prints as 0xFFFF.
std::string hex4(long long v) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%04llX", v & 0xFFFF);
    return buf;
}

// Addresses wrap at 16 bits, so a jump target computed below zero or above FFFF still prints as
// four digits.
std::string address(long long a) {
    char buf[16];
    snprintf(buf, sizeof buf, "$%04llX", a & 0xFFFF);
    return buf;
}

// Records count variables from 0 and the names count from 1: index 0 is var1.
std::string var_name(long long index) {
    return "var" + std::to_string(index + 1);
}

// Bit 0 stands for axis 1, and bits at or above `bits` are ignored. Mask 5 with 4 bits gives "axes
// 1, 3".
std::string axes(long long mask, int bits) {
    std::string out;
    int n = 0;
    for (int b = 0; b < bits; ++b) {
        if (!(mask & (1LL << b))) continue;
        out += (n++ ? ", " : "") + std::to_string(b + 1);
    }
    if (n == 0) return "no axis";
    return (n == 1 ? "axis " : "axes ") + out;
}

// A cursor over the words of one record that appends a Field to the result for each argument it
// reads. It keeps a reference to the result and a pointer to the words, so both must outlive it.
class Decoder {
  public:
    Decoder(Decoded& d, const uint16_t* w, int n) : d_(d), w_(w), n_(n) {}

    bool done() const { return at_ >= n_; }
    int left() const { return n_ - at_; }

    // Reads one argument; false (with the error set) when the record ends.
    bool take(const Arg& a, int group, int member) {
        bool variable = false;
        // Once a flags word has been read, each written argument uses up one bit position, even
        // one that may not be a variable; skipping the count there would shift the flags of all
        // later arguments. With flags 0x0002 the second written argument after the flags word is a
        // variable, if its Arg allows it. Arguments past the sixteenth are plain values.
        if (flags_active_ && a.written) {
            variable = a.may_be_variable && value_index_ < 16 && ((flags_ >> value_index_) & 1u);
            ++value_index_;
        }
        const int need = words_of(a, variable);
        // The length is checked before any word is read, and on failure the cursor stays where it
        // is and no field is added.
        if (at_ + need > n_) {
            d_.error = std::string("the record ends inside ") + a.name;
            return false;
        }
        Field f;
        // The field keeps a pointer to the Arg, not a copy, so the Arg must live as long as the
        // decoded record. The condition pieces above meet this as namespace constants.
        f.arg = &a;
        f.word = at_;
        f.words = need;
        f.group = group;
        f.member = member;
        f.variable = variable;
        const uint16_t* p = w_ + at_;
        if (variable) {
            f.raw = p[0];
        } else {
            switch (a.encoding) {
                case E::word:
                    // The word 0xFFFF becomes -1 for a signed argument and 65535 for an unsigned
                    // one.
                    f.raw = a.is_signed ? static_cast<int16_t>(p[0]) : p[0];
                    break;
                case E::pair:
                    // The low word comes first, and the result is signed whatever is_signed says:
                    // the words FFFE FFFF give -2.
                    f.raw = static_cast<int32_t>(static_cast<uint32_t>(p[0]) |
                                                 static_cast<uint32_t>(p[1]) << 16);
                    break;
                case E::byte_pair: {
                    // Each word carries one byte, low byte first: 0x0034 0x0012 gives 0x1234.
                    // Words with high bits set are refused, since encode_fields writes back 8 bits
                    // per word and would lose the rest.
                    if (p[0] > 0xFF || p[1] > 0xFF) {
                        d_.error = std::string("a word of the byte pair ") + a.name +
                                   " holds more than 8 bits";
                        return false;
                    }
                    const uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
                    f.raw = a.is_signed ? static_cast<int16_t>(v) : v;
                    break;
                }
                case E::bytes4: {
                    uint32_t v = 0;
                    for (int k = 0; k < 4; ++k) {
                        if (p[k] > 0xFF) {
                            d_.error =
                                std::string("a word of ") + a.name + " holds more than 8 bits";
                            return false;
                        }
                        v |= static_cast<uint32_t>(p[k]) << (8 * k);
                    }
                    f.raw = static_cast<int32_t>(v);
                    break;
                }
                case E::cfloat:
                    // The three words are kept beside the computed constant, so that encoding
                    // gives back the same bits without a conversion from double.
                    f.cf[0] = p[0];
                    f.cf[1] = p[1];
                    f.cf[2] = p[2];
                    f.constant = controller_float(p[0], p[1], p[2]);
                    break;
            }
        }
        // Flags apply from the next argument on; the count restarts so that bit 0 belongs to the
        // first written argument after this word.
        if (a.quantity == Q::var_flags) {
            flags_ = p[0];
            flags_active_ = true;
            value_index_ = 0;
        }
        at_ += need;
        d_.fields.push_back(f);
        return true;
    }

    // Stops at the first argument that fails; the fields of the arguments before it stay in the
    // result.
    bool take_all(std::span<const Arg> args, int group, int member) {
        for (const Arg& a : args)
            if (!take(a, group, member)) return false;
        return true;
    }

    // Gives 0 past the end, which looks the same as a stored 0; decode_record therefore asks
    // done() before it peeks.
    uint16_t peek(int k = 0) const { return at_ + k < n_ ? w_[at_ + k] : 0; }
    int at() const { return at_; }

  private:
    Decoded& d_;
    const uint16_t* w_;
    int n_;
    int at_ = 0;
    bool flags_active_ = false;
    unsigned flags_ = 0;
    // Number of written arguments seen since the flags word, which is the bit of flags_ the next
    // one tests.
    int value_index_ = 0;
};

// The members the group stands for: axis numbers, pair numbers or items.
std::vector<int> members(const Layout& l, long long by, int words_left, int group_words) {
    std::vector<int> out;
    switch (l.repeat) {
        case Repeat::none:
            break;
        case Repeat::axes:
        case Repeat::axes8:
            // Members are axis numbers, not positions: mask 0b1010 gives 2 and 4.
            for (int b = 0; b < (l.repeat == Repeat::axes ? 4 : 8); ++b)
                if (by & (1LL << b)) out.push_back(b + 1);
            break;
        case Repeat::axis_pairs:
            // One member stands for two axes, and either bit is enough: mask 0b0101 touches both
            // pairs and gives 1 and 2.
            if (by & 3) out.push_back(1);
            if (by & 12) out.push_back(2);
            break;
        case Repeat::count:
            // The limit keeps a huge count from a damaged record from filling memory; a zero or
            // negative count gives no members.
            for (long long k = 0; k < by && k < 0x10000; ++k)
                out.push_back(static_cast<int>(k + 1));
            break;
        case Repeat::rest:
            // Only whole groups count. With 7 words left and groups of 3 there are two members,
            // and decode_record reports the seventh word as one too many. The first test avoids a
            // division by zero for an empty group.
            for (int k = 0; group_words > 0 && k < words_left / group_words; ++k)
                out.push_back(k + 1);
            break;
    }
    return out;
}

// ------------------------------------------------------------ conditions --

const int kGroupFirstToken[] = {35, 39, 43, 51, 105, 47, 55, 59, 82, 63, 71, 67};
// Indexed by the offset of a comparison code within its run of seven codes, so the order must not
// change.
const char* const kOperators[] = {">", "<", "==", ">=", "<=", "!="};

// `group` picks the first keyword token of an operand family and `index` counts on from it: group
// 0, index 1 is token 36. An unknown group or an empty keyword name gives "?".
std::string operand_name(int group, int index) {
    if (group < 0 || group >= 12) return "?";
    const char* name = keyword_name(kGroupFirstToken[group] + index);
    return *name ? name : "?";
}

// The sizes of the comparison blocks (3 or 5 words) that make exactly
// `words` words in `count` comparisons, each followed by its conjunction.
bool block_sizes(const uint16_t* w, int words, int count, std::vector<int>& sizes) {
    if (count == 0) return words == 0;
    // The shortest comparison is 3 words plus its conjunction. This also ends the recursion when
    // the words run out before the count does.
    if (words < 4) return false;
    const int c = w[0];
    std::vector<int> options;
    // Codes 2 to 84 come in runs of seven. Offsets 0 to 5 allow a comparison with a three-word
    // constant, and offsets 0 and 1 allow a 3-word block as well, so the code alone does not
    // settle the length. Code 9 (offset 0) tries 5 first and then 3; code 11 (offset 2) can only
    // be 5.
    if (c >= 2 && c <= 84 && (c - 2) % 7 <= 5) options.push_back(5);
    if (!(c >= 2 && c <= 84) || (c - 2) % 7 <= 1) options.push_back(3);
    for (int n : options) {
        // The word after a block must be a conjunction, 0 or 1, which rules out many wrong lengths
        // early.
        if (n + 1 > words || w[n] > 1) continue;
        sizes.push_back(n);
        // A length is kept only if the remaining words can be split as well; otherwise it is taken
        // back and the next one is tried. Ten words for two comparisons can be 5+1 and 3+1, or the
        // other way round. On success `sizes` holds one entry per comparison.
        if (block_sizes(w + n + 1, words - n - 1, count - 1, sizes)) return true;
        sizes.pop_back();
    }
    return false;
}

// Puts one comparison into words from its code w[0] and its block length n. The length must come
// from block_sizes, because a code may be valid with both lengths and means a constant on the
// right only when n is 5.
std::string comparison_meaning(const uint16_t* w, int n) {
    const int c = w[0];
    // Built by appending: GCC 12 warns wrongly (-Wrestrict) about some
    // concatenations that start with a literal.
    std::string out;
    if (c <= 1) {
        const char* reg = keyword_name(88 + w[1]);
        out.append(c ? "~" : "").append(*reg ? reg : "?").append(" & ");
        return out.append(std::to_string(w[2]));
    }
    if (n == 5) {
        // Code 18 gives 16 / 7 = 2 and 16 % 7 = 2: operand group 2 with "==". block_sizes offers
        // length 5 only for offsets up to 5, so the operator index stays in its table.
        const int g = (c - 2) / 7, off = (c - 2) % 7;
        return operand_name(g, w[1]) + " " + kOperators[off] + " " +
               num(controller_float(w[2], w[3], w[4]));
    }
    if (c == 172 || c == 173) {
        out.append("~").append(var_name(w[1])).append(c == 172 ? " & " : " | ");
        return out.append(hex4(w[2]));
    }
    // The same runs of seven, from 86, with a variable on the right. Offsets 0 and 1 also serve
    // for & and |, which the code cannot tell apart, so both readings are shown: 87 is "< (or |)".
    if (c >= 86 && c <= 141 && (c - 86) % 7 <= 5) {
        const int g = (c - 86) / 7, off = (c - 86) % 7;
        std::string op = kOperators[off];
        if (off <= 1) op += off == 0 ? " (or &)" : " (or |)";
        return operand_name(g, w[1]) + " " + op + " " + var_name(w[2]);
    }
    // The runs are counted from 142 although the range starts at 169. Code 170 gives 28, so group
    // 4 with "&"; 171 is the same group with "|".
    if (c >= 169 && c <= 224 && (c - 142) % 7 <= 1) {
        const int g = (c - 142) / 7, off = (c - 142) % 7;
        return operand_name(g, w[1]) + (off ? " | " : " & ") + hex4(w[2]);
    }
    // A block that fits a length but none of the cases above gets an empty meaning and is still
    // decoded.
    return "";
}

// Splits all words from the cursor to the end of the record into comparisons before it reads any.
// The results of take are not tested below because block_sizes has already matched the blocks to
// the remaining words.
bool decode_condition(Decoder& in, Decoded& d, const uint16_t* words, int count, int comparisons) {
    const int start = in.at();
    std::vector<int> sizes;
    if (!block_sizes(words + start, count - start, comparisons, sizes)) {
        d.error =
            "the condition words do not make " + std::to_string(comparisons) + " comparison(s)";
        return false;
    }
    for (size_t k = 0; k < sizes.size(); ++k) {
        const int g = static_cast<int>(k), m = g + 1;
        const int first = in.at();
        // Worked out from the raw words before the cursor moves past them.
        const std::string meaning = comparison_meaning(words + first, sizes[k]);
        if (words[first] <= 1) {
            in.take(kNegation, g, m);
            in.take(kRegister, g, m);
            in.take(kMask, g, m);
        } else {
            in.take(kComparison, g, m);
            in.take(kOperand, g, m);
            in.take(sizes[k] == 5 ? kValue : kRight, g, m);
        }
        // The meaning belongs to the first of the three fields just added, so this must run before
        // the conjunction is taken.
        d.fields[d.fields.size() - 3].meaning = meaning;
        in.take(kConjunction, g, m);
    }
    return true;
}

// Keeps the low 16 bits, so negative values come out in two's complement: -1 is stored as 0xFFFF.
void put(std::vector<uint16_t>& out, long long v) {
    out.push_back(static_cast<uint16_t>(v & 0xFFFF));
}

}  // namespace

// Gives the unit in which the raw number is stored and its kind of motion value. A factor in the
// unit is already contained in the number: a velocity of 65536 is one count per sample. An empty
// unit makes controller_text print the bare number.
QuantityInfo quantity_info(Quantity q) {
    switch (q) {
        case Q::position:
        case Q::relative_position:
            return {"counts", Motion::position};
        case Q::velocity:
            return {"counts/sample × 65536", Motion::velocity};
        case Q::acceleration:
            return {"counts/sample² × 32768", Motion::acceleration};
        case Q::time:
            return {"samples", Motion::time};
        case Q::voltage:
            return {"converter code", Motion::voltage};
        case Q::ratio:
            return {"× 128", Motion::ratio};
        case Q::scale:
            return {"× 16384", Motion::none};
        case Q::planned_acceleration:
            return {"counts/sample² × 2^30", Motion::none};
        case Q::jerk:
            return {"counts/sample³ × 2^32", Motion::none};
        case Q::number:
        case Q::current_limit:
        case Q::pwm_divisor:
        case Q::encoder_ratio:
        case Q::axis_mask:
        case Q::master_axis:
        case Q::slave_mask:
        case Q::var_flags:
        case Q::variable:
        case Q::command:
        case Q::zero:
        case Q::turbo_input:
        case Q::jump_offset:
        case Q::jump_target:
        case Q::program:
        case Q::count:
        case Q::character:
        case Q::choice:
        case Q::operand_var:
        case Q::operand_state:
        case Q::register_word:
        case Q::bit_mask:
        case Q::constant:
        case Q::table:
        case Q::table_index:
        case Q::comparisons:
        case Q::signature:
            break;
    }
    return {"", Motion::none};
}

// The high byte of `exponent` is a signed power of two, bit 7 is the sign, and the low 7 bits with
// the other two words form a 39-bit fraction. The words 0, 0, 0x0140 give (1 + 0.5) × 2 = 3.
double controller_float(uint16_t low, uint16_t middle, uint16_t exponent) {
    // Zero has a pattern of its own; without this test it would come out as 2 to the power of
    // -128.
    if (exponent == 0x8000 && middle == 0 && low == 0) return 0.0;
    const int e = ((exponent >> 8) ^ 0x80) - 0x80;  // the signed exponent byte
    const bool negative = (exponent & 0x80) != 0;
    const uint64_t f =
        static_cast<uint64_t>(exponent & 0x7F) << 32 | static_cast<uint64_t>(middle) << 16 | low;
    // A negative mantissa runs from -2 up to just below -1, as the fraction is added to -2, not
    // subtracted from -1. The words 0, 0, 0x0180 give -2 × 2 = -4. The divisor is 2^39.
    const double mantissa = (negative ? -2.0 : 1.0) + static_cast<double>(f) / 549755813888.0;
    return std::ldexp(mantissa, e);
}

Decoded decode_record(int address, int opcode, const uint16_t* words, int count) {
    Decoded d;
    d.address = address;
    d.opcode = opcode;
    // Must come before the lookup of the forms, which reads words[0] for this opcode.
    if (opcode == kCommandOpcode && count < 1) {
        d.error = "a controller command record without its command code";
        return d;
    }
    const std::vector<const RecordForm*> forms =
        forms_of(opcode, opcode == kCommandOpcode ? words[0] : 0);
    if (forms.empty()) {
        d.error = opcode == kCommandOpcode ? "no statement writes this command code"
                                           : "no statement writes this opcode";
        return d;
    }
    // Several statements may write the same record; the first form supplies the layout.
    d.form = forms.front();
    const Layout& l = *d.form->layout;
    Decoder in(d, words, count);
    // Group -1 and member 0 mark fields that belong to no repeated group.
    if (!in.take_all(l.lead, -1, 0)) return d;
    if (l.condition) {
        long long comparisons = 0;
        for (const Field& f : d.fields)
            if (f.arg->quantity == Q::comparisons) comparisons = f.raw;
        if (!decode_condition(in, d, words, count, static_cast<int>(comparisons))) return d;
    } else if (l.repeat != Repeat::none) {
        long long by = 0;
        // repeat_by is the index of a leading field, which works because just the leading
        // arguments have been read so far. A negative index leaves the mask or count at 0, and
        // Repeat::rest does not use it.
        if (l.repeat_by >= 0 && static_cast<size_t>(l.repeat_by) < d.fields.size())
            by = d.fields[static_cast<size_t>(l.repeat_by)].raw;
        int group_words = 0;
        // Counted as if no argument were a variable; the sum matters only for Repeat::rest.
        for (const Arg& a : l.group) group_words += words_of(a, false);
        const std::vector<int> who = members(l, by, in.left(), group_words);
        for (size_t g = 0; g < who.size(); ++g) {
            // Tested before every group, so the message can tell how many groups were complete and
            // peek sees a real word.
            if (in.done()) {
                d.error = "the record ends after " + std::to_string(g) + " of its " +
                          std::to_string(who.size()) + " groups of values";
                return d;
            }
            // A group whose first word is 0 uses the shorter plain form if the layout has one.
            const bool plain = !l.plain_group.empty() && in.peek() == 0;
            if (!in.take_all(plain ? l.plain_group : l.group, static_cast<int>(g), who[g]))
                return d;
        }
    }
    // Left-over words set the error, but the decoded fields stay usable for display.
    if (!in.done()) d.error = std::to_string(in.left()) + " word(s) more than the layout holds";
    return d;
}

// The inverse of Decoder::take: field order gives word order, low parts first. A pair holding -2
// becomes FFFE FFFF.
std::vector<uint16_t> encode_fields(const Decoded& d) {
    std::vector<uint16_t> out;
    for (const Field& f : d.fields) {
        // Must precede the switch, as a variable takes one word even where the encoding would use
        // more.
        if (f.variable) {
            put(out, f.raw);
            continue;
        }
        switch (f.arg->encoding) {
            case E::word:
                put(out, f.raw);
                break;
            case E::pair:
                put(out, f.raw);
                put(out, f.raw >> 16);
                break;
            case E::byte_pair:
                put(out, f.raw & 0xFF);
                put(out, (f.raw >> 8) & 0xFF);
                break;
            case E::bytes4:
                for (int k = 0; k < 4; ++k) put(out, (f.raw >> (8 * k)) & 0xFF);
                break;
            case E::cfloat:
                // The stored words count here, so a changed f.constant has no effect on the output
                // unless cf is changed too.
                for (uint16_t w : f.cf) out.push_back(w);
                break;
        }
    }
    return out;
}

std::string controller_text(const Field& f, const Decoded& d) {
    const Arg& a = *f.arg;
    if (f.variable) return var_name(f.raw);
    const long long v = f.raw;
    switch (a.quantity) {
        case Q::axis_mask:
        case Q::master_axis:
        case Q::slave_mask:
            return std::to_string(v) + " (" +
                   axes(v, d.form && d.form->layout->repeat == Repeat::axes8 ? 8 : 4) + ")";
        case Q::var_flags:
        case Q::bit_mask:
            return hex4(v);
        case Q::variable:
            return var_name(v);
        case Q::operand_var:
            // Bit 15 is the minus sign and the low 15 bits are the index: 0x8002 is "-var3".
            return std::string(v & 0x8000 ? "-" : "") + var_name(v & 0x7FFF);
        case Q::operand_state: {
            const char* name = keyword_name(35 + static_cast<int>(v & 0x7FFF));
            return std::string(v & 0x8000 ? "-" : "") +
                   (*name ? name : "state " + std::to_string(v & 0x7FFF));
        }
        case Q::register_word: {
            const char* name = keyword_name(88 + static_cast<int>(v));
            return *name ? name : std::to_string(v);
        }
        case Q::jump_offset:
            // The offset is read as signed 16 bits and counts from the record's own address: FFFE
            // at address 0x0100 gives "-2 -> $00FE".
            return std::string(static_cast<int16_t>(v) >= 0 ? "+" : "") +
                   std::to_string(static_cast<int16_t>(v)) + " -> " +
                   address(d.address + static_cast<int16_t>(v));
        case Q::jump_target:
        case Q::program:
            return v == 0xFFFF ? "none (FFFF)" : address(v);
        case Q::constant:
            return num(f.constant, 12);
        case Q::table:
            return v == 0 ? "table_p" : v == 1 ? "table_v" : std::to_string(v);
        case Q::table_index:
            // Bit 15 tells a variable from a fixed index: 0x8000 is var1, while 5 is entry 5.
            return v & 0x8000 ? var_name(v & 0x7FFF) : std::to_string(v);
        case Q::choice:
            for (const Choice& c : a.choices)
                if (c.code == v) return std::to_string(v) + " (" + c.name + ")";
            return std::to_string(v);
        case Q::character: {
            const int c = static_cast<int>(v) & 0xFF;
            if (c >= 0x20 && c < 0x7F) return std::to_string(v) + " '" + static_cast<char>(c) + "'";
            return std::to_string(v);
        }
        default:
            break;
    }
    const char* unit = quantity_info(a.quantity).unit;
    if (!*unit) return std::to_string(v);
    // These units are unscaled and read as plain text, such as "500 samples"; the others carry a
    // factor and go in parentheses.
    if (a.quantity == Q::position || a.quantity == Q::relative_position || a.quantity == Q::time)
        return std::to_string(v) + " " + unit;
    return std::to_string(v) + " (" + unit + ")";
}

// Converts raw values with 5000 samples per second, hence 25e6 for a square and 1.25e11 for a cube
// of that rate. Variables and quantities without a conversion give an empty string.
std::string user_text(const Field& f) {
    if (f.variable) return "";
    const double v = static_cast<double>(f.raw);
    switch (f.arg->quantity) {
        case Q::velocity:
            return num(v / 65536.0 * 5000.0, 8) + " counts/s";
        case Q::acceleration:
            return num(v / 32768.0 * 25e6, 8) + " counts/s²";
        case Q::time:
            return num(v / 5.0, 8) + " ms";
        case Q::voltage: {
            // The upper half of the 16-bit range is negative: 65535 means -1. The scale is 32768
            // codes for 10 V, so 16384 reads as 5 V.
            const double code = f.raw >= 32768 ? v - 65536.0 : v;
            return num(code / 3276.8, 5) + " V";
        }
        case Q::ratio:
            return num(v / 128.0, 8);
        case Q::scale:
            return num(v / 16384.0, 8);
        case Q::current_limit:
            // Truncation loses the exact input: 100 and 100.1 are both stored as 511.
            return "about " + num(v / 5.11, 4) + " (the value × 5.11, truncated)";
        case Q::pwm_divisor:
            // The stored number is one less than the divisor: 319 gives 6400000 / 320 = 20000 Hz.
            return "about " + num(6400000.0 / (v + 1.0), 6) + " Hz";
        case Q::encoder_ratio:
            return num(v / 524288.0, 8);
        case Q::planned_acceleration:
            return num(v / 1073741824.0 * 25e6, 8) + " counts/s²";
        case Q::jerk:
            return num(v / 4294967296.0 * 1.25e11, 8) + " counts/s³";
        default:
            break;
    }
    return "";
}

// Uses the opcode and the raw words but not the fields, so it does not depend on how far decoding
// got.
std::string decoded_name(const Decoded& d, const uint16_t* words, int count) {
    return record_name(d.opcode, words, count);
}

}  // namespace tavoc::lang
