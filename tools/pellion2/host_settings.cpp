/*
 * Turns the names given with --host and --host-profile into a HostSettings, and words the help and
 * the listing of profiles. The settings' help and their parsing walk the same plan::hostSettings()
 * table, so a row added there is both listed and accepted. The profile kept in the parsed settings
 * later decides which module is the default. Whether this build can be a given host is asked of
 * standin::cannotServe, whose result holds a reason when it cannot.
 */
#include "tools/pellion2/host_settings.h"

#include <filesystem>

#include "host/runtime/profiles.h"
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

std::string hostProfilesHelp() {
  return "Run against the host of a Layout: " + standin::profileNamesHelp() +
         "; the default module follows it (natively, x64/Pellion2.p for a 64-bit Layout)";
}

HostSettings parseHostSettings(const std::vector<std::string> &names, const std::string &profile,
                               bool running) {
  HostSettings settings;
  // A fresh HostSettings already holds the default profile, so an empty argument falls back on it
  // and then passes the same checks as a named one.
  const std::string named = profile.empty() ? settings.profile : profile;
  const auto chosen = standin::findProfile(named);
  if (!chosen)
    throw UsageError("--host-profile " + printable(named) + ": no such profile (the profiles are " +
                     standin::profileNamesHelp() + ")");
  const auto why = standin::cannotServe(*chosen->profile);
  // Without running, a profile this build cannot be is still accepted, as long as its name is
  // known.
  if (running && why)
    throw UsageError("--host-profile " + printable(named) +
                     (profile.empty() ? " (the default)" : "") + ": " + *why);
  settings.profile = named;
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
    // The row holds a pointer to a member of the settings, so a name given twice just sets the
    // same flag again.
    settings.*(row->field) = true;
  }
  return settings;
}

std::string profilesText() {
  // Indexed by the numeric value of createKey, so the order must stay that of its enumerators, and
  // a new one needs an entry here.
  static const char *const kKeyForms[] = {"the time", "the time, or the time, scope and channels",
                                          "the time, scope and channels"};
  std::string text;
  for (const std::string &name : standin::profileNames()) {
    const standin::ProfileChoice choice = *standin::findProfile(name);
    const standin::HostProfile &p = *choice.profile;
    if (standin::cannotServe(p))
      continue;
    // Each service under the newest of its names the profile gives.
    std::string names;
    // A row's names end with a null pointer and must stand newest first, since the first one
    // served is taken; a service with none served is left out.
    for (const LWServiceNames &row : kLWServiceNames)
      for (const char *const *given = row.names; *given != nullptr; ++given)
        if (standin::servesName(choice, row.service, *given)) {
          names += std::string(names.empty() ? "" : ", ") + "\"" + *given + "\"";
          break;
        }
    text += name + "\tLayout " + std::string(p.name) + ": class version " +
            std::to_string(p.classVersion) + ", records of " +
            (standin::servesRecords75(p) ? "7.5's shape" : "the 64-bit Layouts' shape") +
            ", texts in " + (standin::textsInUtf8(p) ? "UTF-8" : "8-bit bytes") +
            ", \"CreateKey\" with " + kKeyForms[static_cast<int>(p.createKey)] +
            (p.optionalClearArgument ? ", \"ClearSelected\" with an optional 0 to 3" : "") +
            "; services under " + names +
            (choice.names == standin::ServedNames::NewestAndOlder ? " and every older name"
                                                                  : " alone") +
            "\n";
  }
  return text;
}

std::string defaultModule(const std::string &directory, const HostSettings &settings) {
  // A build of the stand-in that can be hosts of both shapes of the records (the native one)
  // keeps the module of the 64-bit Layouts' records in x64/; a Windows build is hosts of one
  // shape alone, whose DLL lies beside it, as in its package.
  bool shape75 = false, shape96 = false;
  for (const standin::HostProfile &p : standin::hostProfiles())
    if (!standin::cannotServe(p))
      (standin::servesRecords75(p) ? shape75 : shape96) = true;
  const auto chosen = standin::findProfile(settings.profile);
  std::filesystem::path path(directory);
  // With both shapes served and the directory "out", a 64-bit Layout gives out/x64/Pellion2.p and
  // 7.5 gives out/Pellion2.p, as does a profile name that is not found.
  if (shape75 && shape96 && chosen && !standin::servesRecords75(*chosen->profile))
    path /= "x64";
  return (path / "Pellion2.p").string();
}

} // namespace tool
