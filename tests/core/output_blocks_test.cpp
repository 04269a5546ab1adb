// While a compile pass runs, the listing and the download file are collected
// in blocks: the bytes must be the ones written entry by entry, with page
// headers inside records, diagnostics between them, pieces larger than a
// block, and the header rewritten over records still collected.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "compile/pass_context.h"
#include "core/context.h"
#include "core/output.h"

namespace tavoc {
namespace {

struct Outputs {
    std::string listing, download;
};

// One run of the writers into memory streams, collected in blocks or not.
Outputs write_all(bool blocks) {
    char* list_buf = nullptr;
    size_t list_size = 0;
    auto ctx = std::make_unique<PassContext>();
    ctx->listing = open_memstream(&list_buf, &list_size);
    ctx->download = tmpfile();
    ctx->source_name = std::string(300, 'n');
    ctx->date_text = "Thu Jan  1 00:00:00 2026\n";
    ctx->listing_out.line_on_page = 48;  // the first record runs over the end of the page
    write_header(*ctx);
    if (blocks) begin_output_blocks(*ctx);
    // Records of every size, with words of every width and sign, until the
    // listing is many blocks long.
    for (int r = 0; r < 2000; ++r) {
        ctx->cur = Instruction{};
        ctx->cur.hllcode = r % 7 == 0 ? 0x1ABCD : r % 256;
        int count = r % 101 - 1;  // -1 and 100 are cut to 0 and 99
        ctx->cur.set_arg_count(count);
        for (int k = 1; k <= 99; ++k) ctx->cur.set(k, (r * 7919 + k * 104729) * (k % 2 ? 1 : -1));
        ctx->listing_address = r % 3 == 0 ? r : 0x10000 + r;
        write_record(*ctx);
        if (r % 97 == 0) list_printf(*ctx, " ***ERROR: %s %d.\n\n", "Number out of range", r);
        // Longer than a block: written past it.
        if (r % 89 == 0) list_source_line(*ctx, r, r, std::string(300000, 'l').c_str());
        if (r % 13 == 0) list_source_text(*ctx, -r, 1 << 30, "var1 = 2\n", 9);
        if (r % 500 == 0) list_line(*ctx, "   note\n");
    }
    ctx->instruction_counter = 2001;
    rewrite_header(*ctx);  // seeks over what the block still holds
    Outputs out;
    if (blocks) end_output_blocks(*ctx);
    fseek(ctx->download, 0, SEEK_END);
    out.download.resize(static_cast<size_t>(ftell(ctx->download)));
    rewind(ctx->download);
    EXPECT_EQ(fread(out.download.data(), 1, out.download.size(), ctx->download),
              out.download.size());
    ctx->close_all();
    out.listing.assign(list_buf, list_size);
    free(list_buf);
    return out;
}

TEST(OutputBlocks, CollectedOutputsEqualTheOnesWrittenAtOnce) {
    Outputs at_once = write_all(false);
    Outputs collected = write_all(true);
    EXPECT_GT(at_once.listing.size(), size_t{4} << 20);  // many blocks
    EXPECT_TRUE(at_once.listing == collected.listing);   // too large to print
    EXPECT_TRUE(at_once.download == collected.download);
    // The header holds the totals, the records follow it.
    ASSERT_GT(collected.download.size(), 50u);
    EXPECT_EQ(static_cast<uint8_t>(collected.download[8]), 2001 % 256);
    EXPECT_EQ(static_cast<uint8_t>(collected.download[50]), 0xCD);  // low byte of 0x1ABCD
    // The first record's entries straddle the end of the page.
    const std::string page =
        "\f Page 1 \t " + std::string(300, 'n') + " \t Thu Jan  1 00:00:00 2026\n\n\n";
    const std::string start = "    $0000\n     1ABCD\n" + page + "     0000\n";
    EXPECT_EQ(collected.listing.substr(0, start.size()), start);
}

TEST(OutputBlocks, ClosingWritesWhatIsCollected) {
    char* list_buf = nullptr;
    size_t list_size = 0;
    auto ctx = std::make_unique<PassContext>();
    ctx->listing = open_memstream(&list_buf, &list_size);
    ctx->listing_out.line_on_page = 1;
    begin_output_blocks(*ctx);
    list_source_text(*ctx, 1, 0, "end\n", 4);
    fflush(ctx->listing);
    EXPECT_EQ(list_size, 0u);  // still collected
    ctx->close_all();
    EXPECT_EQ(std::string(list_buf, list_size), "   1    0: end\n");
    free(list_buf);
}

}  // namespace
}  // namespace tavoc
