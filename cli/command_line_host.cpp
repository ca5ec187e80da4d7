// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line_host.h"

#include "ui/warning_details.h"

namespace kelvorn::cli {

void CommandLineHost::tell(const RunEvent& event) {
  if (const auto* m = std::get_if<Message>(&event)) {
    message(*m);
  } else if (const auto* s = std::get_if<StatusLine>(&event)) {
    status(s->text);
  } else if (const auto* p = std::get_if<PartitionStarted>(&event)) {
    partition_started(p->index, p->count);
  } else if (const auto* f = std::get_if<PartitionFinished>(&event)) {
    partition_finished(f->index, f->count, f->formatted);
  } else if (const auto* g = std::get_if<StepProgress>(&event)) {
    step_progress(g->done, g->total);
  } else if (const auto* r = std::get_if<RunProgress>(&event)) {
    run_progress(*r);
  } else if (const auto* summary = std::get_if<RunSummary>(&event)) {
    run_summary(*summary);
  }
}

Answer CommandLineHost::ask(const Question& question) {
  if (std::holds_alternative<OfferRealSize>(question)) return Answer::NotOffered;
  if (const auto* request = std::get_if<EditSizes>(&question)) return sizes(*request->request) ? Answer::Yes : Answer::No;
  const auto* warning = std::get_if<ConfirmWarning>(&question);
  if (!warning) return yes_no(std::get<YesNoQuestion>(question).text) ? Answer::Yes : Answer::No;
  // The disk, what is on it and what it gets; then the warning, on its line
  // before that the disk gets a GPT when it does.
  const FormatWarning& facts = *warning->warning;
  std::string text = disk_line.empty() ? std::string() : disk_line + "\n";
  text += warning_details(facts).substr(disk_line.empty() ? 2 : 1) + "\n\n";
  if (facts.table == TableKind::Gpt) text += "The disk gets a GPT partition table.\n";
  text += facts.text;
  return yes_no(text) ? Answer::Yes : Answer::No;
}

}  // namespace kelvorn::cli
