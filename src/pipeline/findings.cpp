/*
 * Converts findings one by one and appends them, in the order found, to a copy of the result's
 * diagnostics, so the result stays unchanged.
 */
#include "pipeline/findings.h"

namespace tavoc {

namespace {

Severity severity_of(checks::Level level) {
    switch (level) {
        case checks::Level::error:
            return Severity::error;
        case checks::Level::warning:
            return Severity::warning;
        // The allow level has no severity of its own and comes out as a note.
        case checks::Level::note:
        case checks::Level::allow:
            break;
    }
    return Severity::note;
}

}  // namespace

Diagnostic finding_diagnostic(const checks::Finding& f) {
    Diagnostic d;
    d.severity = severity_of(f.level);
    d.text = f.message;
    d.flag = checks::rule_info(f.rule).name;
    d.file = f.file;
    d.line = f.line;
    d.column = f.column;
    // A finding that spans lines is marked to the end of its first line only: 10 characters of
    // source text give end column 11.
    d.end_column = f.end_line == f.line ? f.end_column : static_cast<int>(f.source_line.size()) + 1;
    d.source_line = f.source_line;
    for (const std::string& n : f.notes) d.notes.push_back({n, {}});
    d.record = f.record;
    return d;
}

std::vector<Diagnostic> diagnostics_and_findings(const CompileResult& res) {
    std::vector<Diagnostic> out = res.diagnostics;
    for (const checks::Finding& f : res.findings) out.push_back(finding_diagnostic(f));
    return out;
}

}  // namespace tavoc
