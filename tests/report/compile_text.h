// Test support of the report's tests: one source text compiled in memory,
// with the records collected (the timeline, the path view and the page are
// drawn from them) and no file written.
#pragma once

#include <memory>
#include <string>

#include "pipeline/compile.h"

namespace tavoc::test {

inline CompileResult compile_text(const std::string& text) {
    auto files = std::make_shared<MemoryFileSystem>();
    files->add("p.hll", text);
    CompileRequest req;
    req.source = "p.hll";
    req.files = files;
    req.write_outputs = false;
    req.collect_records = true;
    return compile(req);
}

}  // namespace tavoc::test
