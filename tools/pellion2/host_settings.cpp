#include "tools/pellion2/host_settings.h"

#include "tools/pellion2/option_requests.h"
#include "tools/pellion2/output.h"

namespace tool {

std::string hostSettingsHelp() {
  std::string help = "Run against a host variant of the stand-in (repeatable):";
  bool first = true;
  for (const plan::HostSetting &row : plan::hostSettings()) {
    help += std::string(first ? " " : ", ") + row.name + " (" + row.help + ")";
    first = false;
  }
  return help;
}

HostSettings parseHostSettings(const std::vector<std::string> &names) {
  HostSettings settings;
  for (const std::string &name : names) {
    const plan::HostSetting *row = nullptr;
    for (const plan::HostSetting &r : plan::hostSettings())
      if (name == r.name)
        row = &r;
    if (row == nullptr) {
      std::string known;
      for (const plan::HostSetting &r : plan::hostSettings())
        known += std::string(known.empty() ? "" : ", ") + r.name;
      throw UsageError("--host " + printable(name) + ": no such host setting (the settings are " +
                       known + ")");
    }
    settings.*(row->field) = true;
  }
  return settings;
}

} // namespace tool
