// The listing entries of records and source lines are formatted without
// printf; they must match the printf formats of the listing byte for byte,
// for wide and negative values too.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "compile/pass_context.h"
#include "core/context.h"
#include "core/output.h"

namespace tavoc {
namespace {

std::string listing_of(PassContext& ctx) {
    fflush(ctx.listing);
    std::string text(static_cast<size_t>(ftell(ctx.listing)), '\0');
    rewind(ctx.listing);
    EXPECT_EQ(fread(text.data(), 1, text.size(), ctx.listing), text.size());
    return text;
}

std::string printf_text(const char* fmt, auto... values) {
    char buf[512];
    snprintf(buf, sizeof buf, fmt, values...);
    return buf;
}

TEST(ListingFormat, RecordEntriesMatchThePrintfFormats) {
    struct Case {
        int address, hllcode;
        int words[3];
    };
    const Case cases[] = {
        {0, 35, {-1, 0, 1}},
        {0x12345, 0x1ABCD, {-2, 0x7FFF, 0x10000}},
        {65535, 5, {180, -32768, 0xABCDEF}},
    };
    for (const Case& c : cases) {
        auto ctx = std::make_unique<PassContext>();
        ctx->listing = tmpfile();
        ASSERT_NE(ctx->listing, nullptr);
        ctx->listing_out.line_on_page = 1;  // no page header
        ctx->listing_address = c.address;
        ctx->cur.hllcode = c.hllcode;
        ctx->cur.set_arg_count(3);
        for (int k = 0; k < 3; ++k) ctx->cur.set(k + 1, c.words[k]);
        write_record(*ctx);
        std::string expected = printf_text("    $%04X\n", static_cast<unsigned>(c.address)) +
                               printf_text("     %04X\n", static_cast<unsigned>(c.hllcode)) +
                               printf_text("     %04hX\n", static_cast<unsigned short>(3));
        for (int w : c.words)
            expected += printf_text("     %04hX\n", static_cast<unsigned short>(w));
        EXPECT_EQ(listing_of(*ctx), expected);
        ctx->close_all();
    }
}

TEST(ListingFormat, SourceLinesMatchThePrintfFormat) {
    struct Case {
        int number, address;
        const char* text;
    };
    const Case cases[] = {{1, 0, "var1 = 2\n"}, {12345, 7, "x"}, {-3, 100000, ""}};
    for (const Case& c : cases) {
        auto ctx = std::make_unique<PassContext>();
        ctx->listing = tmpfile();
        ASSERT_NE(ctx->listing, nullptr);
        ctx->listing_out.line_on_page = 1;
        list_source_line(*ctx, c.number, c.address, c.text);
        EXPECT_EQ(listing_of(*ctx), printf_text("%4d %4d: %s", c.number, c.address, c.text));
        ctx->close_all();
    }
}

// The numbers are kept as text and counted up from one line to the next:
// runs that carry into a new digit, jumps back and forth, negative and the
// widest values, and records running over page ends must read as printf
// writes them, page headers included.
TEST(ListingFormat, CountedNumbersAndPagesMatchThePrintfFormats) {
    auto ctx = std::make_unique<PassContext>();
    ctx->listing = tmpfile();
    ASSERT_NE(ctx->listing, nullptr);
    ctx->source_name = "prog.hll";
    ctx->date_text = "Thu Jan  1 00:00:00 2026\n";
    std::string expected;
    int line_on_page = 50, page = 0;
    auto entry = [&](const std::string& text) {
        if (++line_on_page > 50) {
            expected += printf_text("\f Page %d \t %s \t %s\n\n", ++page, "prog.hll",
                                    "Thu Jan  1 00:00:00 2026\n");
            line_on_page = 1;
        }
        expected += text;
    };
    ctx->listing_out.line_on_page = line_on_page;
    const int starts[] = {0, 7, 95, 995, 9995, 99995, -5, 2147483635, 5, 65530, 1048570, -3};
    for (int start : starts) {
        for (int i = 0; i < 12; ++i) {
            const int number = start + i;
            const int address = start + i / 2;  // each address twice
            list_source_line(*ctx, number, address, "x = 1\n");
            entry(printf_text("%4d %4d: %s", number, address, "x = 1\n"));
            const int count = (i * 37 + (start & 0xFF)) % 60;
            ctx->listing_address = number;
            ctx->cur.hllcode = 35;
            ctx->cur.set_arg_count(count);
            for (int k = 1; k <= count; ++k) ctx->cur.set(k, k * 4099 - 70000);
            write_record(*ctx);
            entry(printf_text("    $%04X\n", static_cast<unsigned>(number)));
            entry(printf_text("     %04X\n", 35u));
            entry(printf_text("     %04hX\n", static_cast<unsigned short>(count)));
            for (int k = 1; k <= count; ++k)
                entry(printf_text("     %04hX\n", static_cast<unsigned short>(k * 4099 - 70000)));
        }
    }
    EXPECT_EQ(listing_of(*ctx), expected);
    ctx->close_all();
}

}  // namespace
}  // namespace tavoc
