// The language server: `tavo lsp` talks the language server protocol
// (JSON-RPC 2.0 over Content-Length framing) with an editor on its standard
// input and output.
#pragma once

#include <cstdio>
#include <string>

namespace tavoc {

// Serves one client until it sends exit or closes `in`. Returns the exit
// status: 0 after shutdown and exit, 1 when the client ended without
// shutdown. `installed_library` is the installation's macro library, used
// when the workspace has none (hll/system.lib).
int run_language_server(FILE* in, FILE* out, const std::string& installed_library = "");

}  // namespace tavoc
