// Argument layouts: what a statement's written arguments are (names, the
// value types of the number conversion and their units) and how its record's
// words hold them (word pairs, byte pairs, the variable flags word, axis
// masks, controller floats, jump offsets and targets). A layout is
// lead arguments, then a group of arguments repeated per selected axis (or
// slave, axis pair, label, character) — enough to decode every record back
// into named values (lang/decode.h).
#pragma once

#include <cstdint>
#include <span>

namespace tavoc::lang {

// What a value is, and so its unit.
enum class Quantity : uint8_t {
    number,                // a number, used as written or only truncated
    position,              // counts: where the axis stands or is to stand
    relative_position,     // counts that a move does not take as its axis's target (from where
                           // the axis stands, or as the controller takes them: segment)
    velocity,              // counts per sample x 65536
    acceleration,          // counts per sample^2 x 32768 (the limit a statement gives)
    time,                  // samples of 200 us
    voltage,               // 16-bit converter code of -10 .. 9.9997 V
    ratio,                 // gear ratio x 128, signed
    scale,                 // fixed point with 14 fraction bits, signed (cubic_scale)
    current_limit,         // the value x 5.11, truncated (curr_limit)
    pwm_divisor,           // 6400000 / f - 1, truncated (pwm_freq)
    encoder_ratio,         // (b / a) x 524288, truncated (encod_mag)
    planned_acceleration,  // counts per sample^2 x 2^30 (linear's A)
    jerk,                  // counts per sample^3 x 2^32 (linear's J)
    axis_mask,             // bits 0..3 select axes 1..4 (0..7 in the linear statements)
    master_axis,           // an axis mask that selects one axis
    slave_mask,            // the slave axes
    var_flags,             // variable flags word: bit j for the j-th value after it
    variable,              // a user variable's index 0..127 (var1 is 0)
    command,               // the command code of a controller command record
    zero,                  // a word that is always 0
    turbo_input,           // register group or ADC channel in turbo mode, else 0
    jump_offset,           // records from this record to the target
    jump_target,           // the target's record address
    program,               // a program's record address (0xFFFF: none)
    count,                 // the number of items that follow
    character,             // one string character: its 8-bit code, sign-extended
    choice,                // one of the named codes of the argument
    operand_var,           // a variable word whose bit 15 negates the operand
    operand_state,         // a state variable's number 0..52, bit 15 negates
    register_word,         // a register's number 0..15
    bit_mask,              // the mask constant of &, |, ^ (low 16 bits)
    constant,              // a controller float
    table,                 // 0 table_p, 1 table_v
    table_index,           // 0..8191, or 0x8000 | the variable that holds it
    comparisons,           // the number of comparisons of the condition that follows
    signature,             // the reset signature
};

// The motion values among the quantities: those the language server shows
// converted and the report draws.
enum class Motion : uint8_t { none, position, velocity, acceleration, time, voltage, ratio };

// What a quantity is to a reader of values: the unit of its controller value
// ("" for a plain number, a code, a mask or an address) and its motion kind.
struct QuantityInfo {
    const char* unit;
    Motion motion;
};
// Names every quantity: a new one fails to build until it is given its unit
// and motion kind here.
QuantityInfo quantity_info(Quantity q);

// How the words hold a number.
enum class Encoding : uint8_t {
    word,       // one word (low 16 bits)
    pair,       // word pair: 32 bits, low 16 first, signed
    byte_pair,  // two words: bits 0..7, then bits 8..15
    bytes4,     // four words: bits 0..7, 8..15, 16..23, 24..31
    cfloat,     // three words: low, middle, exponent word (controller float)
};

// A named code of a `choice` argument.
struct Choice {
    int code;
    const char* name;
};

struct Arg {
    const char* name = "";
    Quantity quantity = Quantity::number;
    Encoding encoding = Encoding::word;
    bool is_signed = false;        // a word read as a signed 16-bit number
    bool may_be_variable = false;  // a variable may stand instead: one word, flagged
    int type = 0;                  // value type of the number conversion (0: none)
    double lo = 0, hi = 0;         // range of the number as written (lo == hi: none stated)
    double decimal_scale = 1.0;    // decimal numbers are multiplied by it first
    bool written = true;           // a written argument (false: a word the compiler adds)
    std::span<const Choice> choices = {};
};

// How many times the group stands in the record.
enum class Repeat : uint8_t {
    none,
    axes,        // once per set bit among bits 0..3 of the lead argument `repeat_by`
    axes8,       // once per set bit among bits 0..7 of it
    axis_pairs,  // once per selected pair: bits 0..1, bits 2..3
    count,       // the value of the lead argument `repeat_by` times
    rest,        // up to the end of the record
};

struct Layout {
    const char* id = "";
    std::span<const Arg> lead = {};
    std::span<const Arg> group = {};
    Repeat repeat = Repeat::none;
    int repeat_by = -1;  // index in `lead`
    // A group whose first word is 0 takes this form instead (the plain layout
    // of linear's planned axis blocks).
    std::span<const Arg> plain_group = {};
    // The written arguments, when the record holds something else (linear:
    // the planned profile); empty: the `written` arguments of the record.
    std::span<const Arg> written_lead = {};
    std::span<const Arg> written_group = {};
    // The condition words follow the lead; the lead holds their comparison
    // count.
    bool condition = false;
    // No record (a statement that produces none).
    bool no_record = false;
};

}  // namespace tavoc::lang
