#include "tools/pellion2/host_settings.h"

#include <array>
#include <filesystem>

#include "host/runtime/profiles.h"

#include "tools/pellion2/option_requests.h"
#include "tools/pellion2/output.h"

namespace tool {

namespace {

// One row a setting: its name on the command line, its field, what it makes the host do.
struct HostSettingRow {
  const char *name;
  bool HostSettings::*field;
  const char *help;
};

constexpr std::array<HostSettingRow, 6> kHostSettings = {{
    {"adds-active", &HostSettings::addsActive, "added bones are active"},
    {"no-bone-info", &HostSettings::noBoneInfo, "no \"LW Bone Info\" under any name"},
    {"clears-descendants", &HostSettings::clearsDescendants,
     "\"ClearSelected\" deletes descendants too"},
    {"numbers-bones-otherwise", &HostSettings::numbersBonesOtherwise,
     "added bones get IDs other than the predicted ones"},
    {"selects-nothing-added", &HostSettings::selectsNothingAdded,
     "nothing shown selected after adding"},
    {"parent-in-place-off", &HostSettings::parentInPlaceOff, "the scene has Parent In Place off"},
}};

} // namespace

std::string hostSettingsHelp() {
  std::string help = "Run against a host variant of the stand-in (repeatable):";
  for (std::size_t i = 0; i < kHostSettings.size(); ++i)
    help += std::string(i == 0 ? " " : ", ") + kHostSettings[i].name + " (" +
            kHostSettings[i].help + ")";
  return help;
}

std::string hostProfilesHelp() {
  return "Run against the host of a Layout: " + standin::profileNamesHelp() +
         "; the default module follows it (x64/Pellion2.p for a 64-bit Layout)";
}

HostSettings parseHostSettings(const std::vector<std::string> &names, const std::string &profile,
                               bool running) {
  HostSettings settings;
  const std::string named = profile.empty() ? settings.profile : profile;
  const auto chosen = standin::findProfile(named);
  if (!chosen)
    throw UsageError("--host-profile " + printable(named) + ": no such profile (the profiles are " +
                     standin::profileNamesHelp() + ")");
  const auto why = standin::cannotServe(*chosen->profile);
  if (running && why)
    throw UsageError("--host-profile " + printable(named) +
                     (profile.empty() ? " (the default)" : "") + ": " + *why);
  settings.profile = named;
  for (const std::string &name : names) {
    const HostSettingRow *row = nullptr;
    for (const HostSettingRow &r : kHostSettings)
      if (name == r.name)
        row = &r;
    if (row == nullptr) {
      std::string known;
      for (const HostSettingRow &r : kHostSettings)
        known += std::string(known.empty() ? "" : ", ") + r.name;
      throw UsageError("--host " + printable(name) + ": no such host setting (the settings are " +
                       known + ")");
    }
    settings.*(row->field) = true;
  }
  return settings;
}

std::string profilesText() {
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
  const auto chosen = standin::findProfile(settings.profile);
  std::filesystem::path path(directory);
  if (chosen && !standin::servesRecords75(*chosen->profile))
    path /= "x64";
  return (path / "Pellion2.p").string();
}

void applyHostSettings(const HostSettings &settings, standin::RunSetup &setup,
                       standin::Scene &scene) {
  setup.hostProfile = settings.profile;
  setup.addedBonesActive = settings.addsActive;
  if (settings.noBoneInfo)
    setup.withheldServices.insert("LW Bone Info 3");
  setup.clearsDescendants = settings.clearsDescendants;
  setup.numbersBonesOtherwise = settings.numbersBonesOtherwise;
  setup.selectsNothingAdded = settings.selectsNothingAdded;
  if (settings.parentInPlaceOff)
    scene.parentInPlace = false;
}

} // namespace tool
