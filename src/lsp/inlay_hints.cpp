// Inlay hints: the parameter names before the literal arguments of long
// positional statements (with the axis of a per-axis block, named as the
// project file names it), and, when the user asks for them, the value the
// controller receives for a literal with its unit.
#include <map>

#include "lsp/arguments.h"
#include "lsp/features.h"
#include "lsp/positions.h"
#include "lsp/values.h"

namespace tavoc::lsp {

namespace {

// Statements with fewer arguments read well without names.
constexpr size_t kLongStatement = 4;

// A literal is exactly one number token. A directly attached minus belongs to the number, so -50
// qualifies, while 2+3 makes three tokens and does not.
bool literal(std::string_view line, const std::vector<LineToken>& tokens,
             std::pair<size_t, size_t> arg) {
    if (arg.second != arg.first + 1) return false;
    const LineToken& t = tokens[arg.first];
    (void)line;
    return t.kind == LineToken::number;
}

}  // namespace

json inlay_hints(Workspace& ws, const json& params, const ClientOptions& client) {
    const Document& doc = ws.require(params);
    Range range{{0, 0}, {doc.lines.line_count(), 0}};
    if (params.contains("range")) range = range_from(params["range"]);
    const tavo::Project* project = nullptr;
    // There is no break, so the last result with a project supplies the axis names. The pointer is
    // only borrowed from that result.
    for (const ProgramResult* r : ws.results_reading(doc.path))
        if (r->request.project) project = r->request.project.get();

    // Both maps live for one request and are keyed by the lower-case word. known also remembers
    // words without a signature, so a name used on many lines is looked up once.
    std::map<std::string, Signature> signatures;
    std::map<std::string, bool> known;
    json out = json::array();
    // The default range ends one past the last line and a client's range may reach further, so
    // both ends are clamped to existing lines.
    int last = std::min(range.end.line, doc.lines.line_count() - 1);
    for (int n = std::max(0, range.start.line); n <= last; ++n) {
        std::string_view line = doc.line(n);
        if (line.find('(') == std::string_view::npos) continue;
        std::vector<LineToken> tokens = line_tokens(line);
        // Comparing k + 1 with the size keeps tokens[k + 1] valid and also holds for an empty
        // list, where size() - 1 would wrap around.
        for (size_t k = 0; k + 1 < tokens.size(); ++k) {
            if (tokens[k].kind != LineToken::word || token_text(line, tokens[k + 1]) != "(")
                continue;
            std::string keyword = lower(token_text(line, tokens[k]));
            auto seen = known.find(keyword);
            if (seen == known.end())
                seen =
                    known.emplace(keyword, statement_signature(keyword, signatures[keyword])).first;
            if (!seen->second) continue;
            const Signature& sig = signatures[keyword];
            std::vector<std::pair<size_t, size_t>> args = argument_tokens(line, tokens, k + 1);
            // A signature with a repeated group counts as long whatever its number of arguments.
            // Short statements go on only when value hints are wanted.
            bool long_statement = args.size() >= kLongStatement || !sig.group.empty();
            if (!long_statement && !client.value_hints) continue;
            // The axes a literal mask selects, for the names of the blocks.
            std::vector<int> axes;
            if (!sig.group.empty() && !sig.lead.empty() && !args.empty() &&
                literal(line, tokens, args[0])) {
                SourceNumber m = read_source_number(token_text(line, tokens[args[0].first]));
                // Here all 16 bits count, unlike the four in hover: mask 10 has bits 1 and 3 set
                // and selects axes 2 and 4.
                if (m.ok && m.value >= 0 && m.value < 65536)
                    for (int bit = 0; bit < 16; ++bit)
                        if (static_cast<int>(m.value) & (1 << bit)) axes.push_back(bit + 1);
            }
            for (size_t a = 0; a < args.size(); ++a) {
                if (!literal(line, tokens, args[a])) continue;
                const LineToken& t = tokens[args[a].first];
                int block = -1;
                // Arguments for which the signature has no parameter get neither kind of hint.
                const Parameter* p = parameter_at(sig, static_cast<int>(a), &block);
                if (!p) continue;
                if (long_statement) {
                    std::string label = p->name;
                    // The axis prefix needs the mask to be the only argument ahead of the blocks.
                    // If the mask is no literal or selects too few axes, the label stays the bare
                    // parameter name.
                    if (block >= 0 && sig.lead.size() == 1 &&
                        static_cast<size_t>(block) < axes.size()) {
                        int axis = axes[static_cast<size_t>(block)];
                        // Project names are looked up only for axes 1 to 4; higher ones show their
                        // number. With mask 10, block 1 is axis 4, so its label starts with that
                        // axis's project name or with "4.".
                        const tavo::AxisSettings* s =
                            project && axis <= 4 ? &project->axes[static_cast<size_t>(axis - 1)]
                                                 : nullptr;
                        label = (s && s->name ? *s->name : std::to_string(axis)) + "." + label;
                    }
                    out.push_back({{"position", to_json(Position{n, t.begin})},
                                   {"label", source_text(label + ":")},
                                   {"kind", 2},  // Parameter
                                   {"paddingRight", true}});
                }
                // Independent of the name hint: a literal in a long statement can carry its name
                // in front and its value behind.
                if (client.value_hints) {
                    int value = 0;
                    std::string unit;
                    if (controller_value(keyword, static_cast<int>(a), token_text(line, t), value,
                                         unit))
                        out.push_back(
                            {{"position", to_json(Position{n, t.end})},
                             {"label", mixed_text("= " + std::to_string(value) + " " + unit)},
                             {"kind", 1},  // Type
                             {"paddingLeft", true}});
                }
            }
        }
    }
    return out;
}

}  // namespace tavoc::lsp
