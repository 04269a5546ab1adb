// Feeds the checks from pass 2: every statement the compile loop reports
// becomes a statement of the analysis, read from the context as it stands
// at that moment (nothing is collected).
#pragma once

#include <vector>

#include "checks/analysis.h"
#include "compile/pass_context.h"

namespace tavoc {

class ChecksFeed : public StatementObserver, public checks::SourceAccess {
  public:
    ChecksFeed(const checks::Settings& settings, const PassContext& ctx);
    void statement(const PassContext& ctx, const StatementEvent& event) override;
    std::string file_name(uint32_t file) const override;
    bool user_line(const checks::Place& place, std::string& out) const override;
    // After a compilation that ran to its end.
    std::vector<checks::Finding> finish();

  private:
    void begin(const PassContext& ctx);
    void name_label(const PassContext& ctx, int keyword);

    const PassContext& ctx_;
    checks::Analysis analysis_;
    checks::Statement statement_;  // the one being handed on
    bool begun_ = false;
};

}  // namespace tavoc
