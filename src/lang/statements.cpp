/*
 * Builds the tables that tie statement codes, keywords and record forms to argument layouts, and
 * answers lookups over them. Small constexpr helpers make the arguments, arrays of arguments make
 * the layouts, and the rows of lang/statements.def pick a layout by its constant's name when
 * Description's constructor expands them. description() builds the tables once on the first
 * question and hands out references and pointers into them, so nothing may change them afterwards.
 * The record names are a second index, derived from the first when a tool first asks for one.
 */
#include "lang/statements.h"

#include <algorithm>
#include <map>
#include <string>

namespace tavoc::lang {

namespace {

using Q = Quantity;
using E = Encoding;

// ------------------------------------------------------------ arguments --
// The kinds of argument the statement Parts use; each returns one Arg.

constexpr double kMax32 = 2147483647.0;

// Stands first in the leads that hold it, so the masks after it sit at index 1 or 2, which is what
// `repeat_by` in the layouts counts on.
constexpr Arg command() {
    return {.name = "command", .quantity = Q::command, .written = false};
}
// A word that carries no value but takes its place in the record; leaving it out of a layout would
// shift the arguments after it by one word.
constexpr Arg zero(const char* name = "0") {
    return {.name = name, .quantity = Q::zero, .written = false};
}
// A layout whose arguments may be variables must hold this word before them, because their own
// words do not tell an index from a number.
constexpr Arg flags() {
    return {.name = "variable flags", .quantity = Q::var_flags, .written = false};
}
// Holds the number of items for Repeat::count, so the layout's `repeat_by` must be its index in
// the lead.
constexpr Arg count(const char* name) {
    return {.name = name, .quantity = Q::count, .written = false};
}
// Where a layout repeats by this argument, its set bits give the number of groups: mask 5 (binary
// 101) selects axes 1 and 3, so two groups follow.
constexpr Arg mask(const char* name = "mask") {
    return {.name = name, .quantity = Q::axis_mask};
}
// A number truncated to one word, `lo`..`hi` as written.
constexpr Arg number(const char* name, double lo = 0, double hi = 0, bool var = false,
                     E enc = E::word) {
    // With `lo` and `hi` both left at 0 no range is stated, and `type` stays 0, so the number has
    // no value conversion.
    return {.name = name, .encoding = enc, .may_be_variable = var, .lo = lo, .hi = hi};
}
// A number scaled as type 211 (the controller's scaled value) and held in one word.
constexpr Arg value211(const char* name, double lo, double hi, bool var, E enc = E::word) {
    // `var` has no default, so a caller has to decide whether the layout's flags word covers the
    // argument. Passing E::pair or E::bytes4 widens it from one word to two or four, as the cam
    // and cubic_scale arguments do.
    return {.name = name, .encoding = enc, .may_be_variable = var, .type = 211, .lo = lo, .hi = hi};
}
// A position takes two words as a number but one word as a variable's index, so the length of a
// record depends on its flags. Callers pass `var` as false where the record has no flags word.
constexpr Arg position(const char* name = "position", bool var = true) {
    return {.name = name,
            .quantity = Q::position,
            .encoding = E::pair,
            .may_be_variable = var,
            .type = 211,
            .lo = -kMax32,
            .hi = kMax32};
}
// The scale applies to decimal numbers as written: 2.0 counts per sample becomes 131072, which at
// 5000 samples a second is 10000 counts/s.
constexpr Arg velocity(const char* name = "velocity", bool var = true) {
    return {.name = name,
            .quantity = Q::velocity,
            .encoding = E::pair,
            .may_be_variable = var,
            .type = 227,
            .lo = -16777216.0,
            .hi = 16777216.0,
            .decimal_scale = 65536.0};
}
// No encoding is given, so this takes one word, unlike position and velocity. A decimal 0.5 is
// scaled to 16384.
constexpr Arg acceleration(const char* name = "acceleration", bool var = true) {
    return {.name = name,
            .quantity = Q::acceleration,
            .may_be_variable = var,
            .type = 2,
            .lo = 0.0,
            .hi = 65536.0,
            .decimal_scale = 32768.0};
}
// The position of an axis move that is not the axis's target.
constexpr Arg relative_position(const char* name = "position") {
    // Copied from position() so that encoding, conversion type and range stay the same for both;
    // only the meaning of the number differs, and with it what a reader of the record is told.
    Arg a = position(name);
    a.quantity = Q::relative_position;
    return a;
}
// The time of an axis move or a timed linear move (type 211, 23 bits).
constexpr Arg move_time(const char* name = "time") {
    // The upper bound is 2^23 - 1 samples; at 200 us each that is about 1677.7 s. It does not fit
    // one word, hence the pair.
    return {.name = name,
            .quantity = Q::time,
            .encoding = E::pair,
            .may_be_variable = true,
            .type = 211,
            .lo = 0.0,
            .hi = 8388607.0};
}
// One step of a 16-bit code over the 20 V span is about 0.0003 V, so the highest code stands for
// 9.9997 V and not for 10 V.
constexpr Arg voltage() {
    return {.name = "voltage",
            .quantity = Q::voltage,
            .may_be_variable = true,
            .type = 10,
            .lo = -10.0,
            .hi = 9.9997};
}
// The word is an index in every case (var1 is 0), so `may_be_variable` stays false and no flag is
// needed to tell it from a number.
constexpr Arg variable(const char* name = "variable") {
    return {.name = name, .quantity = Q::variable};
}
// For arguments that need no range, scale or conversion type. Pass `written` as false for words
// the compiler works out itself, such as jump offsets and comparison counts.
constexpr Arg of(const char* name, Q q, E enc = E::word, bool written = true) {
    return {.name = name, .quantity = q, .encoding = enc, .written = written};
}
// A console coordinate or character code: low 8 bits, or a variable.
constexpr Arg byte_value(const char* name) {
    // Although 8 bits count, the argument takes a whole word of the record, since the encoding
    // stays at its default.
    return {.name = name, .may_be_variable = true};
}
// A record's word that shows a planned quantity (linear's axis blocks).
constexpr Arg planned(const char* name, Q q, E enc = E::pair) {
    // Pairs are marked signed because velocities and positions can be negative; a single word (TS
    // or the leading 0) is read as unsigned.
    return {.name = name,
            .quantity = q,
            .encoding = enc,
            .is_signed = enc != E::word,
            .written = false};
}

// --------------------------------------------------------------- layouts --
// One per record shape; the names are the `layout` column of the rows.

constexpr Choice kTechnologies[] = {{1, "ac_ind"}, {49, "brushless_dc"}, {0, "dc"}};
constexpr Choice kSwitch[] = {{1, "on"}, {0, "off"}};
// On is code 85 here and not 1, so this argument cannot share kSwitch.
constexpr Choice kAutostart[] = {{85, "on"}, {0, "off"}};

// The comparison count has to be the last lead word: the words of the condition start right after
// it, and their number follows from it.
constexpr Arg kConditionOffset[] = {zero(), of("turbo input", Q::turbo_input, E::word, false),
                                    of("offset", Q::jump_offset, E::word, false),
                                    of("comparisons", Q::comparisons, E::word, false)};
// The same four words as kConditionOffset, but the third is the address of the target record and
// not a distance from this one. Mixing the two up would still decode without a length error and
// show a wrong target.
constexpr Arg kConditionTarget[] = {zero(), of("turbo input", Q::turbo_input, E::word, false),
                                    of("target", Q::jump_target, E::word, false),
                                    of("comparisons", Q::comparisons, E::word, false)};
constexpr Arg kElse[] = {of("offset", Q::jump_offset, E::word, false)};
// The time is held in one word here, so the longest delay is 65535 samples, or 13.107 s at 200 us
// each; the times of axis moves take a pair.
constexpr Arg kDelay[] = {flags(),
                          {.name = "time",
                           .quantity = Q::time,
                           .may_be_variable = true,
                           .type = 6,
                           .lo = 0.0,
                           .hi = 65535.0}};
constexpr Arg kCall[] = {of("program", Q::program)};
constexpr Arg kIntHost[] = {number("n", 0, 255)};
// The count comes first and the program addresses follow as the group, one word each: three
// programs make a record of four words.
constexpr Arg kPrograms[] = {count("programs")};
constexpr Arg kProgram[] = {of("program", Q::program)};
constexpr Arg kNibble[] = {number("n", 0, 15)};
// `m` is declared as a plain number, yet the layout int_reg_clr repeats its value group by bits
// 0..7 of it: m = 6 has bits 1 and 2 set, so two values follow.
constexpr Arg kIntRegClr[] = {number("m", 0, 255)};
// The range as written is that of 32 bits while the record keeps the low 16: 65537 is held as 1.
constexpr Arg kIntRegValue[] = {number("value", -kMax32, kMax32)};
// The address is not a written argument; the compiler adds it, with 0xFFFF for no program.
constexpr Arg kInitial[] = {of("plc program", Q::program, E::word, false)};

// A fixed list with no group: the mask selects axes but does not change the shape. With plain
// numbers the record has 3 words and six pairs, 15 words in all; each variable operand shortens it
// by one word.
constexpr Arg kCircle[] = {command(),  mask(),     flags(),    position(), position(),
                           position(), velocity(), position(), position()};
// For groups that take no variable operands, as there is no flags word to mark them. The mask is
// at index 1.
constexpr Arg kMaskLead[] = {command(), mask()};
// The flags word comes after the mask, so the mask stays at index 1 and layouts with either lead
// use the same `repeat_by`.
constexpr Arg kMaskFlagsLead[] = {command(), mask(), flags()};
// The planned axis block of linear, in its two layouts.
constexpr Arg kLinearScurve[] = {planned("TS", Q::time, E::word),
                                 planned("TL", Q::time),
                                 planned("A", Q::planned_acceleration),
                                 planned("J", Q::jerk),
                                 planned("Va", Q::velocity),
                                 planned("Pa", Q::position),
                                 planned("Vb", Q::velocity),
                                 planned("Pb", Q::position),
                                 planned("V1", Q::velocity),
                                 planned("P1", Q::position)};
// Chosen when a block's first word is 0, the place where the other form has TS. The four zero
// pairs at the end bring it to the same length: one word and nine pairs make 19 words in both
// forms, so the next axis's block starts at the same word either way. A change to one list must
// keep that.
constexpr Arg kLinearPlain[] = {planned("0", Q::zero, E::word),
                                planned("TL", Q::time),
                                planned("A", Q::planned_acceleration),
                                planned("Vend", Q::velocity),
                                planned("V1", Q::velocity),
                                planned("P1", Q::position),
                                planned("0", Q::zero),
                                planned("0", Q::zero),
                                planned("0", Q::zero),
                                planned("0", Q::zero)};
// What the programmer writes per axis; the record holds the planned profile in its place.
// Variables are refused because the record of linear has no flags word and the profile is worked
// out from numbers when compiling.
constexpr Arg kLinearWritten[] = {
    position("P0", false),
    velocity("V0", false),
    position("P1", false),
    velocity("V1", false),
    {.name = "T", .quantity = Q::time, .type = 5, .lo = 0.0, .hi = kMax32},
    acceleration("A", false)};
// Differs from kLinearMoveT in its second pair alone, which is a velocity here and a time there.
// Nothing in the words tells the two apart; the record's form does.
constexpr Arg kLinearMove[] = {position(), velocity()};
constexpr Arg kLinearMoveT[] = {position(), move_time()};

// Each item is split into two words: 0x1234 is held as 0x34 and then 0x12. No range is stated.
constexpr Arg kOutputs[] = {number("outputs", 0, 0, false, E::byte_pair)};
// a, b and c stand before the flags word and so are plain numbers; `d` and `e` after it may be
// variables, each then one word and not two.
constexpr Arg kOutpTime[] = {command(),
                             number("a"),
                             number("b"),
                             number("c"),
                             flags(),
                             value211("d", -kMax32, kMax32, true, E::pair),
                             value211("e", -kMax32, kMax32, true, E::pair)};
// The extra number `m` moves the mask to index 2, so the layout repeats by 2 where most masks
// would need 1.
constexpr Arg kEnEnchltLead[] = {command(), number("m"), mask()};
// Two words per axis: a limit of 1000 (0x03E8) is held as 232 and then 3.
constexpr Arg kEnEnchlt[] = {number("limit", 0, 65535, false, E::byte_pair)};
constexpr Arg kCtrlKa[] = {number("value", 0, 32767, true)};
// Four values per selected axis, in written order, each one word whether it is a number or a
// variable; two axes take 8 words after the three lead words.
constexpr Arg kCtrl[] = {number("value", 0, 32767, true), number("value", 0, 32767, true),
                         number("value", 0, 32767, true), number("value", 0, 32767, true)};
constexpr Arg kRawValue[] = {number("value")};
constexpr Arg kVoltage[] = {voltage()};
constexpr Arg kPosition[] = {position()};
constexpr Arg kSingle[] = {command(), number("n")};
constexpr Arg kTwoValues[] = {command(), number("n"), number("m")};
// One word and two pairs, so 5 words per axis without variables: a move of two axes has 3 lead
// words and 10 group words.
constexpr Arg kAxmove[] = {acceleration(), position(), velocity()};
constexpr Arg kAxmoveT[] = {acceleration(), position(), move_time()};
// Has the same words as kAxmove; the separate list exists so that the position is not taken for
// the axis's target.
constexpr Arg kRelAxmove[] = {acceleration(), relative_position(), velocity()};
constexpr Arg kRelAxmoveT[] = {acceleration(), relative_position(), move_time()};
constexpr Arg kErrorLimit[] = {value211("limit", -32768, 32767, true)};
constexpr Arg kVelocity[] = {velocity()};
constexpr Arg kAcceleration[] = {acceleration()};
constexpr Arg kReset[] = {command(), of("signature", Q::signature), of("signature", Q::signature)};
constexpr Arg kKilim[] = {number("limit", 0, 14)};
// A value of the full 32-bit range may be written, but the record holds one word of the converted
// result.
constexpr Arg kWord16[] = {
    {.name = "value", .may_be_variable = true, .type = 9, .lo = -kMax32, .hi = kMax32}};
// The record holds the value x 5.11, truncated: 50 gives 255.5 and so 255, and 100 gives 511,
// which the byte pair holds as 255 and then 1. Truncation means that the written number cannot be
// read back exactly.
constexpr Arg kCurrLimit[] = {{.name = "limit",
                               .quantity = Q::current_limit,
                               .encoding = E::byte_pair,
                               .type = 7,
                               .lo = 0,
                               .hi = 100}};
// Every gain is a byte pair, so an axis takes 6 words although three numbers are written.
constexpr Arg kCurrPid[] = {number("p", 0, 32767, false, E::byte_pair),
                            number("i", 0, 32767, false, E::byte_pair),
                            number("d", 0, 32767, false, E::byte_pair)};
// The choice is followed by a fixed 0, so an axis takes two words; a group of one word would put
// the second axis's code at the wrong place.
constexpr Arg kMotorTech[] = {
    {.name = "technology", .quantity = Q::choice, .choices = kTechnologies}, zero()};
constexpr Arg kPosbrkOut[] = {value211("value", 0, 65535, true), value211("value", 0, 65535, true)};
// The record holds the divisor and not the frequency: 20000 gives 6400000 / 20000 - 1 = 319, held
// as the bytes 63 and 1. A higher frequency gives a smaller divisor, and since it is truncated,
// nearby frequencies can share one.
constexpr Arg kPwmFreq[] = {{.name = "frequency",
                             .quantity = Q::pwm_divisor,
                             .encoding = E::byte_pair,
                             .lo = 1000,
                             .hi = 31000}};
// The last argument is derived by the compiler from the first two: a = 1000 and b = 40 give 0.04 x
// 524288 = 20971.52, truncated to 20971 and held as 235 and then 81. With it an axis takes 6
// words: two for a, one each for b and c, two for the ratio.
constexpr Arg kEncodMag[] = {number("a", 0, 32767, false, E::byte_pair), number("b", 0, 40),
                             number("c", 0, 1), of("b/a", Q::encoder_ratio, E::byte_pair, false)};
constexpr Arg kOutgain[] = {value211("gain", 0, 4, true)};
constexpr Arg kVector4[] = {{.name = "switch", .quantity = Q::choice, .choices = kSwitch}, zero()};
constexpr Arg kOverride[] = {command(), flags(), velocity()};
// The flags word stands before the axis number, but of the three values after it only `f` may be a
// variable.
constexpr Arg kNotch[] = {command(), flags(), number("axis"), number("f", 0, 1650, true),
                          number("q", 0, 1)};
constexpr Arg kCommandOnly[] = {command()};
// Holds two masks. The groups repeat by the slaves at index 2; the master at index 1 selects the
// axis that is followed and has no group of its own.
constexpr Arg kGearLead[] = {command(), mask("master"), mask("slaves"), flags()};
// The probe number is placed after both masks, so the slave mask keeps index 2 and the probe
// layouts repeat by the same index as the others.
constexpr Arg kGearProbeLead[] = {command(), mask("master"), mask("slaves"), number("probe", 1, 2),
                                  flags()};
// A ratio of 1.5 is held as 192 and -0.5 as -64, the word 0xFFC0, which is why the word must be
// read as signed. The range is exactly what 16 signed bits hold: -32768 / 128 is -256 and 32767 /
// 128 is 255.9921875.
constexpr Arg kRatio[] = {{.name = "ratio",
                           .quantity = Q::ratio,
                           .is_signed = true,
                           .may_be_variable = true,
                           .lo = -256.0,
                           .hi = 255.9921875,
                           .decimal_scale = 128.0}};
// Takes the ratio from kRatio, so a change of its range or scale reaches this layout too. The
// array must keep the ratio as its first element.
constexpr Arg kRatioPosition[] = {kRatio[0], position()};
constexpr Arg kCubicRate[] = {command(), flags(), number("rate", 5, 511, true)};
constexpr Arg kTableSel[] = {number("table", 1, 4)};
constexpr Arg kAutostartArgs[] = {command(),
                                  {.name = "switch", .quantity = Q::choice, .choices = kAutostart}};
constexpr Arg kCamValues[] = {value211("value", 0, 32767, true), value211("value", 0, 32767, true)};
// Like kCamValues with a 32-bit value in front: 4 words per slave axis with plain numbers, 3 when
// the first value is a variable.
constexpr Arg kCamPosValues[] = {value211("value", -kMax32, kMax32, true, E::pair),
                                 value211("value", 0, 32767, true),
                                 value211("value", 0, 32767, true)};
// The scale has 14 fraction bits: 1.5 becomes 24576 (0x6000), held as the bytes 0 and 96. The
// position value is spread over four words, one byte in each, so an axis takes 6 words unless an
// operand is a variable, which takes one.
constexpr Arg kCubicScale[] = {{.name = "scale",
                                .quantity = Q::scale,
                                .encoding = E::byte_pair,
                                .is_signed = true,
                                .may_be_variable = true,
                                .lo = -2.0,
                                .hi = 2.0,
                                .decimal_scale = 16384.0},
                               value211("position value", -kMax32, kMax32, true, E::bytes4)};
constexpr Arg kCubicInt[] = {command(),
                             flags(),
                             number("a", 0, 2000, true),
                             number("b", 0, 2000, true),
                             number("c", 0, 32767, true),
                             number("d", 1, 255, true)};
// The first three values are held in one word each although the written range is that of 32 bits;
// only `d` and `e` keep 32 bits, as pairs.
constexpr Arg kCamPoint[] = {command(),
                             flags(),
                             value211("a", -kMax32, kMax32, true),
                             value211("b", -kMax32, kMax32, true),
                             value211("c", -kMax32, kMax32, true),
                             value211("d", -kMax32, kMax32, true, E::pair),
                             value211("e", -kMax32, kMax32, true, E::pair)};
// There is no count among the words: the states after the command code run to the end of the
// record, two words each.
constexpr Arg kInpStateLead[] = {command()};
constexpr Arg kInpState[] = {number("state", 0, 0, false, E::byte_pair)};

// The value of kPrint with a second one after it, which is held in one word; both may be
// variables.
constexpr Arg kCprint[] = {flags(), value211("value", -kMax32, kMax32, true, E::pair),
                           value211("second value", 0, 9999, true)};
constexpr Arg kPrint[] = {flags(), value211("value", -kMax32, kMax32, true, E::pair)};
// The length is the fourth lead word, so the layout that repeats characters by it uses index 3,
// where the plain string layout uses 0.
constexpr Arg kStrXyLead[] = {flags(), byte_value("x"), byte_value("y"), count("length")};
constexpr Arg kStringLead[] = {count("length")};
// One word per character, read as signed because the 8-bit code is sign-extended: code 0xE9 is
// held as 0xFFE9, which reads as -23. Mask it with 0xFF to get the character back.
constexpr Arg kCharacter[] = {{.name = "string", .quantity = Q::character, .is_signed = true}};
// The coordinates may be numbers or variables and depend on the flags; the last word is the index
// of the variable to print in any case.
constexpr Arg kVarXy[] = {flags(), byte_value("x"), byte_value("y"), variable()};
constexpr Arg kCursor[] = {flags(), byte_value("x"), byte_value("y")};
constexpr Arg kCommandByte[] = {number("n")};
constexpr Arg kCharCode[] = {flags(), byte_value("character")};
constexpr Arg kInputKey[] = {variable()};

// Assignments: t is turbo_input, d the destination.
constexpr Arg kTurbo = of("turbo input", Q::turbo_input, E::word, false);
// In the assignment layouts the destination is the last word, except in kAssignConst, where it
// comes before the constant.
constexpr Arg kDest = variable("destination");
// Takes three words, so whatever follows it in a layout moves by three: in kAssignVarConst the
// destination is word 7.
constexpr Arg kConst = of("constant", Q::constant, E::cfloat);
constexpr Arg kAssignConst[] = {zero(), kTurbo, kDest, kConst};
constexpr Arg kAssignVarConst[] = {zero(), kTurbo, variable("v"), kConst, kDest};
constexpr Arg kAssignStateConst[] = {zero(), kTurbo, of("s", Q::operand_state), kConst, kDest};
// These operand words carry their own sign in bit 15: var3 has index 2, and its negated form is
// 0x8002. The bit must be masked off before the word is used as an index.
constexpr Arg kAssignVarVar[] = {zero(), kTurbo, of("a", Q::operand_var), of("b", Q::operand_var),
                                 kDest};
constexpr Arg kAssignStateVar[] = {zero(), kTurbo, of("s", Q::operand_state),
                                   of("v", Q::operand_var), kDest};
// The mask constant comes before the variable and is a plain word of 16 bits, not a controller
// float as in the other forms with a constant.
constexpr Arg kAssignMaskVar[] = {zero(), kTurbo, of("mask", Q::bit_mask), variable("v"), kDest};
// The operands are plain variable indexes here, without the negation bit of kAssignVarVar.
constexpr Arg kAssignBits[] = {zero(), kTurbo, variable("a"), variable("b"), kDest};
// The second word is a fixed 0, where the other assignments to a variable hold the turbo input.
constexpr Arg kAssignNot[] = {zero(), zero(), variable("v"), kDest};
constexpr Arg kAssignFunction[] = {zero(), kTurbo, of("v", Q::operand_var), kDest};
constexpr Arg kAssignRegister[] = {zero(), kTurbo, of("register", Q::register_word), kDest};
// The table number is the third word; record_name reads it from there, so moving it means changing
// that function as well.
constexpr Arg kAssignTableLoad[] = {zero(), kTurbo, of("table", Q::table),
                                    of("index", Q::table_index), kDest};
// A store has no leading 0 and no turbo input: the table number is the first word, where
// record_name looks for it. An index held in var5 is written as 0x8000 | 4, that is 0x8004.
constexpr Arg kTableStoreConst[] = {of("table", Q::table, E::word, false),
                                    of("index", Q::table_index), kConst};
constexpr Arg kTableStoreVar[] = {of("table", Q::table, E::word, false),
                                  of("index", Q::table_index), variable("value")};

}  // namespace

// The layouts by the names the rows give them.
namespace layouts {
namespace {
// The rows of lang/statements.def name these constants directly, so renaming one needs the same
// change in its rows. Being constants of static storage, they can be pointed to by rows and forms
// for as long as the program runs.
constexpr Layout none{.id = "none", .no_record = true};
// Carried by assignment rows, which have no single layout: a span of codes shares one row, and the
// record shapes are given as separate forms.
constexpr Layout forms{.id = "forms"};
// A record without words, unlike `none`, which stands for no record at all.
constexpr Layout no_words{.id = "no_words"};
constexpr Layout condition_offset{
    .id = "condition_offset", .lead = kConditionOffset, .condition = true};
constexpr Layout condition_target{
    .id = "condition_target", .lead = kConditionTarget, .condition = true};
constexpr Layout else_offset{.id = "else_offset", .lead = kElse};
constexpr Layout delay{.id = "delay", .lead = kDelay};
constexpr Layout call{.id = "call", .lead = kCall};
constexpr Layout int_host{.id = "int_host", .lead = kIntHost};
// The first lead word is the count, so a record with count 2 has to hold two addresses after it.
constexpr Layout programs{.id = "programs",
                          .lead = kPrograms,
                          .group = kProgram,
                          .repeat = Repeat::count,
                          .repeat_by = 0};
constexpr Layout nibble{.id = "nibble", .lead = kNibble};
constexpr Layout int_reg_clr{.id = "int_reg_clr",
                             .lead = kIntRegClr,
                             .group = kIntRegValue,
                             .repeat = Repeat::axes8,
                             .repeat_by = 0};
constexpr Layout initial{.id = "initial", .lead = kInitial};
constexpr Layout circle{.id = "circle", .lead = kCircle};
// The only layout here with a second group form and with written arguments apart from the
// record's. `written_lead` is the part of kMaskLead from its second element on, the mask without
// the command code. Mask 7 selects three axes, which gives 2 + 3 x 19 = 59 words.
constexpr Layout linear{.id = "linear",
                        .lead = kMaskLead,
                        .group = kLinearScurve,
                        .repeat = Repeat::axes8,
                        .repeat_by = 1,
                        .plain_group = kLinearPlain,
                        .written_lead = std::span<const Arg>(kMaskLead + 1, 1),
                        .written_group = kLinearWritten};
// The linear statements select up to eight axes, hence axes8; with Repeat::axes, bits 4..7 of the
// mask would be ignored and the words of those axes left over.
constexpr Layout linear_move{.id = "linear_move",
                             .lead = kMaskFlagsLead,
                             .group = kLinearMove,
                             .repeat = Repeat::axes8,
                             .repeat_by = 1};
constexpr Layout linear_move_t{.id = "linear_move_t",
                               .lead = kMaskFlagsLead,
                               .group = kLinearMoveT,
                               .repeat = Repeat::axes8,
                               .repeat_by = 1};
// Has no lead, so the number of items comes from the length of the record alone: six words are
// three items.
constexpr Layout outputs{.id = "outputs", .group = kOutputs, .repeat = Repeat::rest};
constexpr Layout outp_time{.id = "outp_time", .lead = kOutpTime};
constexpr Layout en_enchlt{.id = "en_enchlt",
                           .lead = kEnEnchltLead,
                           .group = kEnEnchlt,
                           .repeat = Repeat::axes,
                           .repeat_by = 2};
constexpr Layout ctrl_ka{.id = "ctrl_ka",
                         .lead = kMaskFlagsLead,
                         .group = kCtrlKa,
                         .repeat = Repeat::axes,
                         .repeat_by = 1};
constexpr Layout ctrl{
    .id = "ctrl", .lead = kMaskFlagsLead, .group = kCtrl, .repeat = Repeat::axes, .repeat_by = 1};
constexpr Layout raw_axis{.id = "raw_axis",
                          .lead = kMaskLead,
                          .group = kRawValue,
                          .repeat = Repeat::axes,
                          .repeat_by = 1};
constexpr Layout voltage_axis{.id = "voltage_axis",
                              .lead = kMaskFlagsLead,
                              .group = kVoltage,
                              .repeat = Repeat::axes,
                              .repeat_by = 1};
constexpr Layout axis32{.id = "axis32",
                        .lead = kMaskFlagsLead,
                        .group = kPosition,
                        .repeat = Repeat::axes,
                        .repeat_by = 1};
constexpr Layout single{.id = "single", .lead = kSingle};
constexpr Layout two_values{.id = "two_values", .lead = kTwoValues};
constexpr Layout axmove{.id = "axmove",
                        .lead = kMaskFlagsLead,
                        .group = kAxmove,
                        .repeat = Repeat::axes,
                        .repeat_by = 1};
constexpr Layout axmove_t{.id = "axmove_t",
                          .lead = kMaskFlagsLead,
                          .group = kAxmoveT,
                          .repeat = Repeat::axes,
                          .repeat_by = 1};
// The axis moves whose positions are not the axes' targets.
constexpr Layout rel_axmove{.id = "rel_axmove",
                            .lead = kMaskFlagsLead,
                            .group = kRelAxmove,
                            .repeat = Repeat::axes,
                            .repeat_by = 1};
constexpr Layout rel_axmove_t{.id = "rel_axmove_t",
                              .lead = kMaskFlagsLead,
                              .group = kRelAxmoveT,
                              .repeat = Repeat::axes,
                              .repeat_by = 1};
constexpr Layout error_limits{.id = "error_limits",
                              .lead = kMaskFlagsLead,
                              .group = kErrorLimit,
                              .repeat = Repeat::axes,
                              .repeat_by = 1};
constexpr Layout velmode{.id = "velmode",
                         .lead = kMaskFlagsLead,
                         .group = kVelocity,
                         .repeat = Repeat::axes,
                         .repeat_by = 1};
constexpr Layout acc_fraction{.id = "acc_fraction",
                              .lead = kMaskFlagsLead,
                              .group = kAcceleration,
                              .repeat = Repeat::axes,
                              .repeat_by = 1};
constexpr Layout reset{.id = "reset", .lead = kReset};
constexpr Layout kilim{
    .id = "kilim", .lead = kMaskLead, .group = kKilim, .repeat = Repeat::axes, .repeat_by = 1};
constexpr Layout word16_axis{.id = "word16_axis",
                             .lead = kMaskFlagsLead,
                             .group = kWord16,
                             .repeat = Repeat::axes,
                             .repeat_by = 1};
constexpr Layout curr_limit{.id = "curr_limit",
                            .lead = kMaskLead,
                            .group = kCurrLimit,
                            .repeat = Repeat::axes,
                            .repeat_by = 1};
constexpr Layout curr_pid{
    .id = "curr_pid", .lead = kMaskLead, .group = kCurrPid, .repeat = Repeat::axes, .repeat_by = 1};
constexpr Layout motor_tech{.id = "motor_tech",
                            .lead = kMaskLead,
                            .group = kMotorTech,
                            .repeat = Repeat::axes,
                            .repeat_by = 1};
constexpr Layout posbrk_out{.id = "posbrk_out",
                            .lead = kMaskFlagsLead,
                            .group = kPosbrkOut,
                            .repeat = Repeat::axes,
                            .repeat_by = 1};
// Repeats per pair of axes and not per axis: mask 15 gives two frequencies, one for axes 1 and 2
// and one for axes 3 and 4, while mask 3 gives one.
constexpr Layout pwm_freq{.id = "pwm_freq",
                          .lead = kMaskLead,
                          .group = kPwmFreq,
                          .repeat = Repeat::axis_pairs,
                          .repeat_by = 1};
constexpr Layout encod_mag{.id = "encod_mag",
                           .lead = kMaskLead,
                           .group = kEncodMag,
                           .repeat = Repeat::axes,
                           .repeat_by = 1};
constexpr Layout outgain{.id = "outgain",
                         .lead = kMaskFlagsLead,
                         .group = kOutgain,
                         .repeat = Repeat::axes,
                         .repeat_by = 1};
constexpr Layout vector4_block{.id = "vector4_block",
                               .lead = kMaskLead,
                               .group = kVector4,
                               .repeat = Repeat::axis_pairs,
                               .repeat_by = 1};
// The constant's name differs from the id here: a row must name override_velocity, while the id
// reads "override".
constexpr Layout override_velocity{.id = "override", .lead = kOverride};
constexpr Layout notch{.id = "notch", .lead = kNotch};
constexpr Layout command_only{.id = "command_only", .lead = kCommandOnly};
constexpr Layout gear{
    .id = "gear", .lead = kGearLead, .group = kRatio, .repeat = Repeat::axes, .repeat_by = 2};
constexpr Layout gear_pos{.id = "gear_pos",
                          .lead = kGearLead,
                          .group = kRatioPosition,
                          .repeat = Repeat::axes,
                          .repeat_by = 2};
constexpr Layout gear_probe{.id = "gear_probe",
                            .lead = kGearProbeLead,
                            .group = kRatio,
                            .repeat = Repeat::axes,
                            .repeat_by = 2};
constexpr Layout cubic_rate{.id = "cubic_rate", .lead = kCubicRate};
constexpr Layout table_sel{.id = "table_sel",
                           .lead = kMaskLead,
                           .group = kTableSel,
                           .repeat = Repeat::axes,
                           .repeat_by = 1};
constexpr Layout autostart{.id = "autostart", .lead = kAutostartArgs};
constexpr Layout cam{
    .id = "cam", .lead = kGearLead, .group = kCamValues, .repeat = Repeat::axes, .repeat_by = 2};
constexpr Layout cam_pos{.id = "cam_pos",
                         .lead = kGearLead,
                         .group = kCamPosValues,
                         .repeat = Repeat::axes,
                         .repeat_by = 2};
constexpr Layout cam_probe{.id = "cam_probe",
                           .lead = kGearProbeLead,
                           .group = kCamValues,
                           .repeat = Repeat::axes,
                           .repeat_by = 2};
constexpr Layout cubic_scale{.id = "cubic_scale",
                             .lead = kMaskFlagsLead,
                             .group = kCubicScale,
                             .repeat = Repeat::axes,
                             .repeat_by = 1};
constexpr Layout cubic_int{.id = "cubic_int", .lead = kCubicInt};
constexpr Layout cam_point{.id = "cam_point", .lead = kCamPoint};
// The command code is the lead, and the rest of the record is states: a record of 7 words holds
// three.
constexpr Layout inp_state{
    .id = "inp_state", .lead = kInpStateLead, .group = kInpState, .repeat = Repeat::rest};
constexpr Layout cprint{.id = "cprint", .lead = kCprint};
constexpr Layout print{.id = "print", .lead = kPrint};
constexpr Layout cprintstrxy{.id = "cprintstrxy",
                             .lead = kStrXyLead,
                             .group = kCharacter,
                             .repeat = Repeat::count,
                             .repeat_by = 3};
constexpr Layout string{.id = "string",
                        .lead = kStringLead,
                        .group = kCharacter,
                        .repeat = Repeat::count,
                        .repeat_by = 0};
constexpr Layout cprintvarxy{.id = "cprintvarxy", .lead = kVarXy};
constexpr Layout cprintcursor{.id = "cprintcursor", .lead = kCursor};
constexpr Layout cprintcommand{.id = "cprintcommand", .lead = kCommandByte};
constexpr Layout cprintchar{.id = "cprintchar", .lead = kCharCode};
constexpr Layout cinputkey{.id = "cinputkey", .lead = kInputKey};
constexpr Layout assign_const{.id = "assign_const", .lead = kAssignConst};
constexpr Layout assign_var_const{.id = "assign_var_const", .lead = kAssignVarConst};
constexpr Layout assign_state_const{.id = "assign_state_const", .lead = kAssignStateConst};
constexpr Layout assign_var_var{.id = "assign_var_var", .lead = kAssignVarVar};
constexpr Layout assign_state_var{.id = "assign_state_var", .lead = kAssignStateVar};
constexpr Layout assign_mask_var{.id = "assign_mask_var", .lead = kAssignMaskVar};
constexpr Layout assign_bits{.id = "assign_bits", .lead = kAssignBits};
constexpr Layout assign_not{.id = "assign_not", .lead = kAssignNot};
constexpr Layout assign_function{.id = "assign_function", .lead = kAssignFunction};
constexpr Layout assign_register{.id = "assign_register", .lead = kAssignRegister};
constexpr Layout assign_table_load{.id = "assign_table_load", .lead = kAssignTableLoad};
constexpr Layout table_store_const{.id = "table_store_const", .lead = kTableStoreConst};
constexpr Layout table_store_var{.id = "table_store_var", .lead = kTableStoreVar};
}  // namespace
}  // namespace layouts

namespace {

// Owns the tables and also pointers within them: `by_code` points into `rows`, and some keywords
// point into `generated`. A copy would keep pointing into the object it was copied from, so the
// one instance is passed by reference.
struct Description {
    // Must not grow once `by_code` is filled, since a reallocation would leave those pointers
    // dangling.
    std::vector<Statement> rows;
    // Sorted by statement code once built, with the order of insertion kept among the forms of one
    // statement.
    std::vector<RecordForm> forms;
    // The order matters: the first entry for a code becomes the name that keyword_name gives.
    std::vector<Keyword> keywords;
    std::vector<std::string> generated;  // storage for family and variable names
    // Indexed by token code, null where no row covers the code. The codes of an assignment row
    // share one pointer.
    const Statement* by_code[kMaxTokenCode + 1] = {};
    const char* first_name[kMaxTokenCode + 1] = {};

    // Works in stages that depend on each other: the included rows fill the lists, the keywords
    // are put in order, the first names are picked from that order, and then the finished rows are
    // indexed and turned into forms.
    Description() {
        struct Word {
            int code;
            std::vector<Keyword> spellings;
        };
        // Names numbered from 1 with consecutive codes: prefix "a", suffix "b", first code 10 and
        // 3 members give a1b, a2b and a3b with codes 10, 11 and 12.
        struct Family {
            const char* prefix;
            const char* suffix;
            int first, members;
        };
        std::vector<Word> words;  // rows and words in file order, for the keyword order
        std::vector<Family> families;
        int assign_first = 0, assign_last = 0;
        std::vector<std::pair<int, const Layout*>> single_forms;  // row index, layout
// The spelling macros do not know the code of their row, so they leave it at 0; it is filled in
// after the include.
#define S(n)                          \
    Keyword {                         \
        n, 0, KeywordTable::statement \
    }
#define C(n)                        \
    Keyword {                       \
        n, 0, KeywordTable::command \
    }
// Stores the code as both first and last, as the row covers one code. The spellings go to two
// places: the row itself, and `words`, from which the keyword list is put together in file order.
#define TAVO_STATEMENT(code, kind, h1, p1, h2, p2, turbo, opcode, command, layout, ...) \
    rows.push_back({code,                                                               \
                    code,                                                               \
                    kind,                                                               \
                    #h1,                                                                \
                    #h2,                                                                \
                    (turbo) != 0,                                                       \
                    opcode,                                                             \
                    command,                                                            \
                    &layouts::layout,                                                   \
                    {__VA_ARGS__}});                                                    \
    words.push_back({code, {__VA_ARGS__}});
// Adds a form without a row or a spelling. The name, when given, is shown for the opcode in place
// of the statement's keywords.
#define TAVO_RECORD(statement, opcode, command, name, layout) \
    forms.push_back({statement, opcode, command, name, &layouts::layout});
// One row stands for a whole span of codes. Its opcode of -1 keeps it out of the forms added from
// rows further down, and the span also sets which codes get the names var1, var2 and so on.
#define TAVO_ASSIGNMENT(first, last, handler)                                                \
    rows.push_back(                                                                          \
        {first, last, "assignment", #handler, #handler, false, -1, 0, &layouts::forms, {}}); \
    assign_first = first;                                                                    \
    assign_last = last;
// Gives a code its spellings but no row, so keyword_name knows it even where statement() returns
// null.
#define TAVO_WORD(code, ...) words.push_back({code, {__VA_ARGS__}});
#define TAVO_FAMILY(prefix, suffix, first, members) \
    families.push_back({prefix, suffix, first, members});
#include "lang/statements.def"
#undef S
#undef C
#undef TAVO_STATEMENT
#undef TAVO_RECORD
#undef TAVO_ASSIGNMENT
#undef TAVO_WORD
#undef TAVO_FAMILY

        // The keywords in the tables' order: the statement table,
        // its families and variables, then the command table.
        generated.reserve(256);  // never reallocated: the keywords point into it
        // First of two passes over `words`; command table spellings are left for the second pass,
        // so they end up behind the family and variable names.
        for (Word& w : words)
            for (Keyword& k : w.spellings)
                if (k.table == KeywordTable::statement)
                    keywords.push_back({k.name, w.code, k.table});
        // Remembers positions and not pointers while names are still being added; the character
        // pointers are taken once the list is complete.
        std::vector<std::pair<int, size_t>> generated_codes;
        for (const Family& f : families)
            for (int i = 0; i < f.members; ++i) {
                generated.push_back(std::string(f.prefix) + std::to_string(i + 1) + f.suffix);
                generated_codes.push_back({f.first + i, generated.size() - 1});
            }
        // The number in the name starts at 1 for the first code of the span, while the index a
        // record holds for that variable starts at 0.
        for (int c = assign_first; c <= assign_last; ++c) {
            generated.push_back("var" + std::to_string(c - assign_first + 1));
            generated_codes.push_back({c, generated.size() - 1});
        }
        // From here on `generated` must not change: a short string may keep its characters inside
        // the string object, so moving it would break the keyword's pointer.
        for (auto [code, at] : generated_codes)
            keywords.push_back({generated[at].c_str(), code, KeywordTable::statement});
        // Coming last, a command spelling is the first name of a code only if the statement table
        // has none for it.
        for (Word& w : words)
            for (Keyword& k : w.spellings)
                if (k.table == KeywordTable::command) keywords.push_back({k.name, w.code, k.table});
        // The copies of the spellings held by the rows still carry code 0 from the macros.
        for (Statement& s : rows)
            for (Keyword& k : s.spellings) k.code = s.code;
        // Keeps the first spelling met, so further spellings of a code do not replace its name.
        for (const Keyword& k : keywords)
            if (!first_name[k.code]) first_name[k.code] = k.name;

        // Safe to take addresses now, as no row is added after this. If two rows covered the same
        // code, the later one would win.
        for (const Statement& s : rows)
            for (int c = s.code; c <= s.last_code; ++c) by_code[c] = &s;
        // Every statement of one record has its form beside the TAVO_RECORD rows.
        for (const Statement& s : rows)
            if (s.opcode > 0) forms.push_back({s.code, s.opcode, s.command, nullptr, s.layout});
        // A stable sort, so among the forms of one statement those given by TAVO_RECORD stay ahead
        // of the row's own, which were added after them.
        std::stable_sort(forms.begin(), forms.end(), [](const RecordForm& a, const RecordForm& b) {
            return a.statement < b.statement;
        });
    }
};

// The local static is built on the first call, once even if threads race for it, and lives until
// the program ends; the pointers given out by the lookups rely on that.
const Description& description() {
    static const Description d;
    return d;
}

// The names of the records, for the tools that show records (a compile
// never asks for them, so they are built on the first question).
struct RecordNames {
    // Two maps because all command records share one opcode and are told apart by their command
    // code; every other record is named by its opcode.
    std::map<int, std::string> command_names, opcode_names;

    // Collects the statement codes behind each opcode or command code first and joins their
    // spellings afterwards, since several statements can write the same kind of record.
    explicit RecordNames(const Description& d) {
        std::map<int, std::vector<int>> by_command, by_opcode;
        for (const RecordForm& f : d.forms) {
            // A form with a name of its own is not listed under its statement. Where several named
            // forms share an opcode, the last one in the sorted order stays.
            if (f.name) {
                opcode_names[f.opcode] = f.name;
                continue;
            }
            std::vector<int>& codes =
                f.opcode == kCommandOpcode ? by_command[f.command] : by_opcode[f.opcode];
            // A statement with several forms of the same opcode is listed once, or its spellings
            // would be gathered repeatedly.
            if (std::find(codes.begin(), codes.end(), f.statement) == codes.end())
                codes.push_back(f.statement);
        }
        for (auto& [code, statements] : by_command) command_names[code] = join(d, statements);
        // Runs after the named forms were stored, so if an opcode has both a named form and an
        // unnamed one, the joined keywords replace the name.
        for (auto& [code, statements] : by_opcode) opcode_names[code] = join(d, statements);
    }

    // Every spelling of the given statements, joined with "/".
    static std::string join(const Description& d, const std::vector<int>& codes) {
        // Follows the order of `codes`, then the keyword order within each code. With the
        // spellings x and y for one code and z for the next, the result is "x/y/z".
        std::string out;
        std::vector<std::string> seen;
        for (int code : codes)
            for (const Keyword& k : d.keywords) {
                if (k.code != code) continue;
                // Compares the text and not the pointers, as `seen` holds strings: the same
                // spelling in both keyword tables, or shared by two statements, appears once.
                if (std::find(seen.begin(), seen.end(), k.name) != seen.end()) continue;
                seen.push_back(k.name);
                if (!out.empty()) out += '/';
                out += k.name;
            }
        return out;
    }
};

// Calling description() in the initializer makes sure that the tables exist before the names are
// derived from them.
const RecordNames& record_names() {
    static const RecordNames n(description());
    return n;
}

// Gives an empty string for an unknown key; `find` is used because operator[] would insert an
// entry and does not work on a const map.
std::string lookup(const std::map<int, std::string>& m, int key) {
    auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

}  // namespace

const std::vector<Statement>& statements() {
    return description().rows;
}

// Null for a code out of range and also for one without a row, so callers must check. For an
// assignment the row is that of the whole span, and its `code` is the first of the span and not
// necessarily the one asked for.
const Statement* statement(int code) {
    if (code < 0 || code > kMaxTokenCode) return nullptr;
    return description().by_code[code];
}

const std::vector<RecordForm>& record_forms() {
    return description().forms;
}

// `command` is ignored unless the opcode is that of command records. More than one form can match,
// in the order of their statement codes; an empty result means that no statement writes such a
// record. The pointers stay valid, as the table is not changed after it is built.
std::vector<const RecordForm*> forms_of(int opcode, int command) {
    std::vector<const RecordForm*> out;
    for (const RecordForm& f : description().forms)
        if (f.opcode == opcode && (opcode != kCommandOpcode || f.command == command))
            out.push_back(&f);
    return out;
}

// Compares with the code stored in the form, so for an assignment the result depends on the code
// its forms were given and not on the span of its row.
std::vector<const RecordForm*> forms_of_statement(int code) {
    std::vector<const RecordForm*> out;
    for (const RecordForm& f : description().forms)
        if (f.statement == code) out.push_back(&f);
    return out;
}

const std::vector<Keyword>& keywords() {
    return description().keywords;
}

// Gives "" and not null for an unknown code, so the result can go straight into a string.
const char* keyword_name(int code) {
    if (code < 0 || code > kMaxTokenCode) return "";
    const char* name = description().first_name[code];
    return name ? name : "";
}

// The name may hold several spellings joined with "/", and is empty for a command code that no
// unnamed form uses.
std::string command_name(int command_code) {
    return lookup(record_names().command_names, command_code);
}

std::string opcode_name(int opcode) {
    return lookup(record_names().opcode_names, opcode);
}

// Picks the most exact name the words allow: the command's for a command record, the table's
// formula for a table access, else the name of the opcode. `words` is not read when `count` is 0,
// and a command record without words gets an empty name.
std::string record_name(int opcode, const uint16_t* words, int count) {
    if (opcode == kCommandOpcode) return count >= 1 ? command_name(words[0]) : std::string();
    // Table stores name their table in word 1, table loads in word 3.
    int table_word = opcode == 53 || opcode == 54 ? 0 : opcode == 52 ? 2 : -1;
    // The length is tested before the word is read, and a table number above 1 falls through to
    // the opcode's name. The sum below relies on the keyword codes of the two tables being
    // consecutive, in the order of their numbers 0 and 1.
    if (table_word >= 0 && count > table_word && words[table_word] <= 1) {
        const char* table = keyword_name(KW_TABLE_P + words[table_word]);
        // Opcode 54 with 1 in its first word gives the second table's keyword followed by "(index)
        // = var"; opcode 52 puts the table on the right side.
        return opcode == 52 ? std::string("var = ") + table + "(index)"
                            : std::string(table) + "(index) = " + (opcode == 53 ? "const" : "var");
    }
    // Also reached by table records that are too short to hold their table number.
    return opcode_name(opcode);
}

}  // namespace tavoc::lang
