/*
 * Holds the table of host profiles and answers what each one serves. A name is resolved by
 * findProfile to a row and a set of service names, and that pair is what servesName later judges a
 * requested service name by. Service names are compared by their place in the interface's lists,
 * which run from newest to oldest. The remaining functions derive the record layout, the text
 * encoding and whether this build can be the host from a row's fields and the width of a pointer.
 */
#include "host/runtime/profiles.h"

#include <array>

namespace standin {

namespace {

// clang-format off
constexpr HostProfile kProfiles[] = {
  // name    class  item info          object info          interface info          bone info          panels               CreateKey            ClearSelected 0-3  32-bit 64-bit
  {"7.5",    2, {"LW Item Info 3", "LW Object Info 4",  "LW Interface Info 3", "LW Bone Info 3", "LWPanelServices"},   KeyForms::TimeAlone, false, true,  false},
  {"9.6",    2, {"LW Item Info 5", "LW Object Info 7",  "LW Interface Info 7", "LW Bone Info 5", "LWPanelServices"},   KeyForms::TimeAlone, true,  true,  true},
  {"2015",   6, {"LW Item Info 8", "LW Object Info 10", "LW Interface Info 7", "LW Bone Info 5", "LWPanelServices 2"}, KeyForms::TimeAlone, true,  true,  true},
  {"2018",   6, {"LW Item Info 8", "LW Object Info 12", "LW Interface Info 7", "LW Bone Info 6", "LWPanelServices 2"}, KeyForms::TimeAlone, true,  false, true},
  // Whether 2023 to 2025 take "CreateKey" with the time alone is not published: 2023 is
  // taken to take both forms, 2024 and 2025 the longer one alone, the strictest reading.
  {"2023",   7, {"LW Item Info 9", "LW Object Info 14", "LW Interface Info 8", "LW Bone Info 7", "LWPanelServices 3"}, KeyForms::Both,      true,  false, true},
  {"2024",   7, {"LW Item Info 9", "LW Object Info 14", "LW Interface Info 8", "LW Bone Info 7", "LWPanelServices 3"}, KeyForms::WithScope, true,  false, true},
  {"2025",   7, {"LW Item Info 9", "LW Object Info 14", "LW Interface Info 8", "LW Bone Info 7", "LWPanelServices 3"}, KeyForms::WithScope, true,  false, true},
};
// clang-format on

struct NamesSuffix {
  std::string_view suffix;
  ServedNames names;
  std::string_view help;
};
// The empty suffix must stay first: profileNamesHelp starts at the second entry to list the
// endings.
constexpr NamesSuffix kSuffixes[] = {
    {"", ServedNames::NewestAndOlder, "its own names and every older one"},
    {"-newest", ServedNames::NewestOnly, "its own newest names alone"},
    {"-oldest", ServedNames::OldestOnly, "7.5's names alone"},
};

const LWServiceNames &namesOf(LWService service) {
  for (const LWServiceNames &row : kLWServiceNames)
    if (row.service == service)
      return row;
  return kLWServiceNames[0];
}

// The place of the name in the service's list, newest first; none when it is not there.
std::optional<std::size_t> placeOf(LWService service, std::string_view name) {
  // The list ends with a null. A smaller place means a newer name.
  const LWServiceNames &row = namesOf(service);
  for (std::size_t i = 0; row.names[i] != nullptr; ++i)
    if (name == row.names[i])
      return i;
  return std::nullopt;
}

} // namespace

std::span<const HostProfile> hostProfiles() {
  return kProfiles;
}

// The length test together with both ends makes the match exact: "2025-newest" has 11 characters,
// 4 for the profile and 7 for the suffix. The pointer returned is into the constant table, so it
// stays valid for the whole run.
std::optional<ProfileChoice> findProfile(std::string_view name) {
  for (const HostProfile &p : kProfiles)
    for (const NamesSuffix &s : kSuffixes)
      // 7.5 knows one name of each service: there is nothing older or newer to leave out.
      if ((s.suffix.empty() || p.name != "7.5") && name.size() == p.name.size() + s.suffix.size() &&
          name.starts_with(p.name) && name.ends_with(s.suffix))
        return ProfileChoice{&p, s.names};
  return std::nullopt;
}

std::vector<std::string> profileNames() {
  std::vector<std::string> names;
  for (const HostProfile &p : kProfiles)
    for (const NamesSuffix &s : kSuffixes) {
      const std::string name = std::string(p.name) + std::string(s.suffix);
      // Asking findProfile keeps the exception for 7.5 in one place: of the 21 combinations,
      // "7.5-newest" and "7.5-oldest" drop out.
      if (findProfile(name))
        names.push_back(name);
    }
  return names;
}

std::string profileNamesHelp() {
  std::string help;
  for (const HostProfile &p : kProfiles)
    help += std::string(help.empty() ? "" : ", ") + std::string(p.name);
  help += " (the default is 7.5); a later one may end in";
  for (std::size_t i = 1; i < std::size(kSuffixes); ++i)
    help += std::string(i == 1 ? " " : " or ") + std::string(kSuffixes[i].suffix) + " (" +
            std::string(kSuffixes[i].help) + ")";
  return help;
}

bool servesRecords75(const HostProfile &profile) {
  // In a 64-bit build only the 7.5 row lacks a 64-bit edition, so it alone gets true there; in a
  // 32-bit build every row does.
  return sizeof(void *) == 4 || !profile.has64BitEdition;
}

std::optional<std::string> cannotServe(const HostProfile &profile) {
  const std::string layout = "Layout " + std::string(profile.name);
  // This holds on any system: a 32-bit build refuses 2018 and later, whose rows have no 32-bit
  // edition.
  if (sizeof(void *) == 4 && !profile.has32BitEdition)
    return layout + " came as a 64-bit program alone: a 32-bit build of the stand-in cannot be "
                    "it (a 64-bit one can)";
#if defined(_WIN64)
  // Compiled for 64-bit Windows only, so a 64-bit build elsewhere can still be 7.5.
  if (!profile.has64BitEdition)
    return layout + " came as a 32-bit program alone, which a 64-bit Windows build of the "
                    "stand-in cannot be (the 32-bit one can)";
#endif
  return std::nullopt;
}

bool textsInUtf8(const HostProfile &profile) {
  // The leading colons reach the interface's function of the same name; without them the lookup
  // would stop at this one, which takes a profile, and the call would not compile.
  return ::textsInUtf8(profile.classVersion);
}

bool servesName(const ProfileChoice &choice, LWService service, std::string_view name) {
  const auto place = placeOf(service, name);
  // The service's value is the index, so newestNames must keep the order of LWService. Should a
  // row's newest name be absent from the service's list, nothing is served for it.
  const auto newest = placeOf(service, choice.profile->newestNames[static_cast<int>(service)]);
  if (!place || !newest)
    return false;
  switch (choice.names) {
  case ServedNames::NewestAndOlder:
    // With the profile's newest name at place 2, places 2 and on are served, while 0 and 1 are
    // newer than this host.
    return *place >= *newest;
  case ServedNames::NewestOnly:
    return *place == *newest;
  case ServedNames::OldestOnly:
    // The oldest name is the one right before the closing null, so reading one place further stays
    // within the list.
    return namesOf(service).names[*place + 1] == nullptr;
  }
  return false;
}

} // namespace standin
