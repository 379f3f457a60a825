// The exit statuses' order.
#include <string>

#include "tools/pellion2/exit_status.h"

namespace tool {

int severityOf(int code) {
  for (const ExitStatus &row : kExitStatuses)
    if (row.code == code)
      return row.severity;
  // kStatusFailed has a row of its own, so this second call ends in the loop: a status 7, say,
  // gets severity 2.
  return severityOf(kStatusFailed);
}

int worseStatus(int a, int b) {
  // On equal severities a is kept.
  return severityOf(b) > severityOf(a) ? b : a;
}

std::string exitStatusHelp() {
  std::string text = "Exit status (several scenes: the worst of theirs):\n";
  for (const ExitStatus &row : kExitStatuses)
    text += "  " + std::to_string(row.code) + "  " + row.meaning + "\n";
  return text;
}

} // namespace tool
