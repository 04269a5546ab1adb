// The checks' findings in the compiler's diagnostic form, for the front ends
// that show both kinds of message alike (the terminal, the report).
#pragma once

#include <vector>

#include "checks/checks.h"
#include "core/diagnostic.h"
#include "pipeline/compile.h"

namespace tavoc {

// A finding as a diagnostic: its level as the severity, the rule as the
// flag ("[rule]" after the text), its notes as notes, its record.
Diagnostic finding_diagnostic(const checks::Finding& f);

// The compiler's diagnostics of a result, then its findings.
std::vector<Diagnostic> diagnostics_and_findings(const CompileResult& res);

}  // namespace tavoc
