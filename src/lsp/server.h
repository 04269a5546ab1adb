// The language server: `tavo lsp` talks the language server protocol
// (JSON-RPC 2.0 over Content-Length framing) with an editor on its standard
// input and output.
#pragma once

#include <cstdio>

#include "pipeline/resolve.h"

namespace tavoc {

// Serves one client until it sends exit or closes `in`. Returns the exit
// status: 0 after shutdown and exit, 1 when the client ended without
// shutdown. `settings` are what the command line gave for every source (a
// project file to use, or none).
int run_language_server(FILE* in, FILE* out, const BuildSettings& settings = {});

}  // namespace tavoc
