// Records decoded back into their statements' values: every record of every
// example and recorded fixture decodes without leftover and re-encodes to
// its own words, and a few records per family decode to the values their
// statements wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "lang/decode.h"
#include "lod/lod.h"
#include "pipeline/compile.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

TEST(RecordDecode, EveryRecordOfTheExamplesAndFixturesRoundTrips) {
    std::set<std::pair<int, int>> met;  // opcode, command code
    int records = 0;
    for (const char* root : {"examples", "tests/golden", "tests/fuzz/corpus", "tests/lang"}) {
        for (const auto& e : fs::recursive_directory_iterator(fs::path(TAVOC_SOURCE_DIR) / root)) {
            if (e.path().extension() != ".hll") continue;
            CompileRequest request;
            request.source = e.path().string();
            request.write_outputs = false;
            CompileResult result = compile(request);
            if (result.download.empty()) continue;
            lod::File file;
            std::string error;
            ASSERT_TRUE(lod::read_lod(result.download, file, error, lod::Check::structure))
                << e.path() << ": " << error;
            for (const lod::Record& r : file.records) {
                const int n = static_cast<int>(r.words.size());
                const lang::Decoded d = lang::decode_record(r.address, r.opcode, r.words.data(), n);
                SCOPED_TRACE(e.path().string() + " record " + std::to_string(r.address));
                ASSERT_NE(d.form, nullptr) << d.error;
                EXPECT_EQ(d.error, "");
                EXPECT_EQ(lang::encode_fields(d), r.words);
                met.insert({d.form->opcode, d.form->command});
                ++records;
            }
        }
    }
    EXPECT_GT(records, 1000);
    // Every record the table describes is written by some fixture, so that
    // each layout is checked against what its handler writes (a new
    // statement's record needs a use in tests/lang/rare_records.hll when no
    // example has one). Statements that share a record share its layout:
    // the words alone decide how a record reads.
    for (const lang::RecordForm& f : lang::record_forms()) {
        EXPECT_TRUE(met.count({f.opcode, f.command}))
            << "no fixture writes the record " << f.opcode << "/" << f.command << " ("
            << (f.name ? f.name : lang::keyword_name(f.statement)) << ", layout " << f.layout->id
            << ")";
        for (const lang::RecordForm* g : lang::forms_of(f.opcode, f.command))
            EXPECT_STREQ(g->layout->id, f.layout->id) << f.opcode << "/" << f.command;
    }
}

// The fields a reader sees: "name = value = user value", joined with "; ".
std::string shown(int address, int opcode, const std::vector<uint16_t>& words) {
    const lang::Decoded d =
        lang::decode_record(address, opcode, words.data(), static_cast<int>(words.size()));
    std::string out = lang::record_name(opcode, words.data(), static_cast<int>(words.size()));
    for (const lang::Field& f : d.fields) {
        const lang::Quantity q = f.arg->quantity;
        if (q == lang::Quantity::command || q == lang::Quantity::zero ||
            q == lang::Quantity::turbo_input || q == lang::Quantity::var_flags)
            continue;
        out += std::string("; ") + (f.member ? std::to_string(f.member) + "." : "") + f.arg->name +
               " = " + lang::controller_text(f, d);
        const std::string user = lang::user_text(f);
        if (!user.empty()) out += " = " + user;
        if (!f.meaning.empty()) out += " [" + f.meaning + "]";
    }
    if (!d.error.empty()) out += "; ! " + d.error;
    return out;
}

TEST(RecordDecode, FamiliesDecodeToTheirStatementsValues) {
    struct Case {
        int address, opcode;
        std::vector<uint16_t> words;
        const char* expected;
    } cases[] = {
        // axmove(1, 0.5, 10000, 2.0)
        {1,
         5,
         {96, 1, 0, 16384, 10000, 0, 0, 2},
         "axmove; mask = 1 (axis 1); 1.acceleration = 16384 (counts/sample² × 32768) = "
         "12500000 counts/s²; 1.position = 10000 counts; 1.velocity = 131072 (counts/sample × "
         "65536) = 10000 counts/s"},
        // pos_preset(5, 1000, var7): a variable takes one word and its flag bit
        {1,
         5,
         {104, 5, 2, 1000, 0, 6},
         "pos_preset; mask = 5 (axes 1, 3); 1.position = 1000 counts; 3.position = var7"},
        // trq_limit(3, 1, 2)
        {1,
         5,
         {91, 3, 0, 3276, 6553},
         "trq_limit; mask = 3 (axes 1, 2); 1.voltage = 3276 (converter code) = 0.99976 V; "
         "2.voltage = 6553 (converter code) = 1.9998 V"},
        // gear_pos(1, 2, 2, 1000): ratio x 128, then the slave's position
        {1,
         5,
         {157, 1, 2, 0, 256, 1000, 0},
         "gear_pos; master = 1 (axis 1); slaves = 2 (axis 2); 2.ratio = 256 (× 128) = 2; "
         "2.position = 1000 counts"},
        // delay(100); delay(var5)
        {1, 25, {0, 100}, "delay; time = 100 samples = 20 ms"},
        {1, 25, {1, 4}, "delay; time = var5"},
        // if (pos1 > 1000) at record 1, ENDIF at 3: the target is record 4
        {1,
         16,
         {0, 0, 3, 1, 9, 0, 0x0000, 0x0000, 0x097A, 0},
         "if; offset = +3 -> $0004; comparisons = 1; 1.comparison = 9 [pos1 > 1000]; "
         "1.operand = 0; 1.value = 1000; 1.conjunction = 0 (and)"},
        // wait_until (inp1_reg & 4) at record 7
        {7,
         34,
         {0, 0, 8, 1, 0, 4, 4, 0},
         "wait_until; target = $0008; comparisons = 1; 1.negation = 0 [inp1_reg & 4]; "
         "1.register = inp1_reg; 1.mask = 0x0004; 1.conjunction = 0 (and)"},
        // else at record 3 with offset 3
        {3, 19, {3}, "else; offset = +3 -> $0006"},
        // run_m_program(a, b) with the labels at records 5 and 9
        {2, 28, {2, 5, 9}, "run_m_program; programs = 2; 1.program = $0005; 2.program = $0009"},
        // var1 = -var2 * var3; var3 = 5; var1 = pos1 / var2
        {1, 62, {0, 0, 0x8001, 2, 0}, "var = var * var; a = -var2; b = var3; destination = var1"},
        {1, 22, {0, 0, 2, 0x0000, 0x0000, 0x0220}, "var = const; destination = var3; constant = 5"},
        {1, 66, {0, 0, 4, 1, 0}, "var = state / var; s = pos1; v = var2; destination = var1"},
        // table_p(var3) = var4
        {1,
         54,
         {0, 0x8002, 3},
         "table_p(index) = var; table = table_p; index = var3; value = var4"},
        // cprintstrxy(3, var2, "hi")
        {1,
         81,
         {2, 3, 1, 2, 104, 105},
         "cprintstrxy; x = 3; y = var2; length = 2; 1.string = 104 'h'; 2.string = 105 'i'"},
        // cubic_scale(1, -2, 70000): byte pairs and four bytes
        {1,
         5,
         {176, 1, 0, 0, 128, 112, 17, 1, 0},
         "cubic_scale; mask = 1 (axis 1); 1.scale = -32768 (× 16384) = -2; 1.position value = "
         "70000"},
        // pwm_freq(1, 20000): the mask extended to the pair, the divisor 319
        {1,
         5,
         {127, 3, 63, 1},
         "pwm_freq; mask = 3 (axes 1, 2); 1.frequency = 319 = about 20000 Hz"},
        // motor_tech(3, dc, brushless_dc)
        {1,
         5,
         {124, 3, 0, 0, 49, 0},
         "motor_tech; mask = 3 (axes 1, 2); 1.technology = 0 (dc); 2.technology = 49 "
         "(brushless_dc)"},
        // outp_on(258) without options: one byte pair
        {1, 49, {2, 1}, "outp_on; 1.outputs = 258"},
        // the initial record of a source without a PLC program
        {0, 35, {0xFFFF}, "plc_program address; plc program = none (FFFF)"},
        // words the layout does not explain are said to be so
        {1,
         5,
         {96, 1, 0, 16384, 10000},
         "axmove; mask = 1 (axis 1); 1.acceleration = 16384 "
         "(counts/sample² × 32768) = 12500000 counts/s²; ! the "
         "record ends inside position"},
        {1, 5, {95, 4, 7}, "offset; n = 4; ! 1 word(s) more than the layout holds"},
        {1, 5, {999}, "; ! no statement writes this command code"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.address, c.opcode, c.words), c.expected);
}

TEST(RecordDecode, ControllerFloatsReadBack) {
    struct Case {
        uint16_t low, middle, exponent;
        double value;
    } cases[] = {
        {0, 0, 0x8000, 0.0},
        {0, 0, 0x0000, 1.0},
        {0, 0, 0xFF80, -1.0},
        {0, 0, 0x0040, 1.5},
        {0, 0, 0x00C0, -1.5},
        {0, 0, 0x03E0, -10.0},
        {0xCCCD, 0xCCCC, 0xFC4C, 0.1},
        {0x0000, 0xFF00, 0x0F7F, 65535.0},
        {0xFE00, 0xFFFF, 0x1E7F, 2147483647.0},
        {0x5DDF, 0xF025, 0x01B6, -3.141592653589793},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(lang::controller_float(c.low, c.middle, c.exponent), c.value,
                    std::fabs(c.value) * 1e-11)
            << c.value;
}

}  // namespace
}  // namespace tavoc::test
