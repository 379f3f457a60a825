// The Layouts the stand-in can be: one row each, with what its host interface and command
// language do differently from 7.5's. A run names one (RunSetup::hostProfile), "7.5" unless
// it says otherwise.
#ifndef PELLION2_HOST_RUNTIME_PROFILES_H
#define PELLION2_HOST_RUNTIME_PROFILES_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interface/lwhost.h"

namespace standin {

// The forms of "CreateKey" a host takes: the time alone ("CreateKey 0"), or the time, the
// scope and the channel mask ("CreateKey 0 0 511").
enum class KeyForms : std::uint8_t { TimeAlone, Both, WithScope };

struct HostProfile {
  std::string_view name;     // as --host-profile takes it
  std::int32_t classVersion; // the layout-generic version it counts the activation down from
  // The newest name of each service, in LWService order (kLWServiceNames holds the older ones).
  std::string_view newestNames[5];
  KeyForms createKey;
  bool optionalClearArgument; // "ClearSelected" takes an optional 0 to 3 (from 9.6)
  bool has32BitEdition;       // came as a 32-bit program, whose modules are 32-bit DLLs
  bool has64BitEdition;       // came as a 64-bit program, whose modules are 64-bit DLLs
};

// Which of a service's names a host gives it under.
enum class ServedNames : std::uint8_t {
  NewestAndOlder, // its own newest and every older one ("2025")
  NewestOnly,     // its own newest alone ("2025-newest")
  OldestOnly,     // 7.5's alone, as a host that still serves the old names ("2025-oldest")
};

struct ProfileChoice {
  const HostProfile *profile;
  ServedNames names;
};

// Every profile, oldest first; "7.5" is the first.
std::span<const HostProfile> hostProfiles();
// The profile of a name ("2015", "2025-newest", "2018-oldest"), or none.
std::optional<ProfileChoice> findProfile(std::string_view name);
// Every name findProfile takes, in table order, each profile followed by its name sets.
std::vector<std::string> profileNames();
// The names in short, with what the name sets mean, for --help.
std::string profileNamesHelp();

// Whether the profile's records are 7.5's (item IDs of 32 bits, scan results int) rather than
// the later Layouts' (item IDs pointer-sized, scan results size_t), in this build of the
// stand-in: a 32-bit stand-in has nothing else (the two shapes are the same there), and a
// Layout that came as a 32-bit program alone gives 7.5's (natively, to the module built for
// them, as the 32-bit DLL reads them).
bool servesRecords75(const HostProfile &profile);
// Why this build of the stand-in cannot be the host of the profile, or none: a Windows
// program loads only DLLs of its own width, so the 32-bit build cannot be a Layout that came
// as a 64-bit program alone, nor the 64-bit build one that came as a 32-bit program alone.
std::optional<std::string> cannotServe(const HostProfile &profile);
// Whether the profile's host hands its texts in and out in UTF-8.
bool textsInUtf8(const HostProfile &profile);
// Whether the choice gives the service under the name.
bool servesName(const ProfileChoice &choice, LWService service, std::string_view name);

} // namespace standin

#endif
