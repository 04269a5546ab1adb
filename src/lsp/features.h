// The requests the server answers from what it knows of the workspace: one
// function per request, the features each in a file of their own (hover,
// navigation, symbols, completion, rename, code actions, signature help,
// inlay hints, semantic tokens, folding).
#pragma once

#include "lsp/protocol.h"
#include "lsp/workspace.h"

namespace tavoc::lsp {

// What the client said it can show, and the user's choices.
struct ClientOptions {
    bool snippets = false;
    // Inlay hints with the value the controller receives for a literal.
    bool value_hints = false;
};

json hover(Workspace& ws, const json& params);

json definition(Workspace& ws, const json& params);
json references(Workspace& ws, const json& params);
json document_highlight(Workspace& ws, const json& params);

json document_symbols(Workspace& ws, const json& params);
json workspace_symbols(Workspace& ws, const json& params);

json completion(Workspace& ws, const json& params, const ClientOptions& client);

json prepare_rename(Workspace& ws, const json& params);
json rename(Workspace& ws, const json& params);

json code_actions(Workspace& ws, const json& params);

json signature_help(Workspace& ws, const json& params);

json inlay_hints(Workspace& ws, const json& params, const ClientOptions& client);

json semantic_tokens_legend();
json semantic_tokens(Workspace& ws, const json& params);

json folding_ranges(Workspace& ws, const json& params);

}  // namespace tavoc::lsp
