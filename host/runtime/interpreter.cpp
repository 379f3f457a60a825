// The Layout command interpreter: one text at a time, looked up in the command table,
// checked against what its row asks, and carried out at once or rejected with nothing
// changed.
#include <charconv>
#include <cmath>

#include "host/model/text.h"
#include "host/runtime/commands.h"
#include "host/runtime/internal/host_core.h"

namespace standin {

namespace {

// A shortened copy of an argument for a reason text.
std::string quoted(std::string_view text) {
  // The limit counts bytes. A text of exactly 40 is shown whole, and one of 41 shows its first 40
  // followed by the dots.
  constexpr std::size_t kShown = 40;
  std::string s = "'";
  s += text.substr(0, kShown);
  if (text.size() > kShown)
    s += "...";
  return s + "'";
}

// Takes the token only when from_chars uses it up to its last character, so "1.5x", a leading
// blank and a leading plus sign all give none. from_chars also reads "inf" and "nan", which is why
// the result must be finite as well.
std::optional<double> parseNumber(std::string_view token) {
  double v = 0;
  const char *end = token.data() + token.size();
  const auto [p, ec] = std::from_chars(token.data(), end, v);
  if (token.empty() || ec != std::errc() || p != end || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// A minus sign is accepted, so callers check the range themselves. "1.0" stops at the point and
// gives none, as does a value that does not fit 32 bits.
std::optional<std::int32_t> parseInteger(std::string_view token) {
  std::int32_t v = 0;
  const char *end = token.data() + token.size();
  const auto [p, ec] = std::from_chars(token.data(), end, v);
  if (token.empty() || ec != std::errc() || p != end)
    return std::nullopt;
  return v;
}

// Exactly three numbers separated by single blanks.
std::optional<Vec3> parseTriple(std::string_view arg) {
  double v[3];
  for (int i = 0; i < 3; ++i) {
    // The first two passes cut at the next blank and the third takes all that is left. From "1 2 3
    // 4" the last token is therefore "3 4", which parseNumber refuses; a double blank leaves an
    // empty token, which it refuses too.
    const std::size_t blank = i < 2 ? arg.find(' ') : std::string_view::npos;
    if (i < 2 && blank == std::string_view::npos)
      return std::nullopt;
    const auto n = parseNumber(arg.substr(0, blank));
    if (!n)
      return std::nullopt;
    v[i] = *n;
    if (i < 2)
      arg.remove_prefix(blank + 1);
  }
  return Vec3{v[0], v[1], v[2]};
}

// The reason the current item does not meet the row's needs, or none.
std::optional<std::string> unmetNeeds(const CommandRow &row, const Scene &s, Handle current) {
  switch (row.needs) {
  case Needs::Nothing:
    return std::nullopt;
  case Needs::Item:
    if (current == kNoItem)
      return std::string("no current item");
    return std::nullopt;
  case Needs::Bone:
    if (current == kNoItem)
      return std::string("no current item");
    // Indexing is in range because execute passes either kNoItem or the handle of a live item.
    if (s.items[static_cast<std::size_t>(current)].type != ItemType::Bone)
      return std::string("the current item is not a bone");
    return std::nullopt;
  case Needs::Object:
    if (s.objectOf(current) == kNoItem)
      return std::string("no current object");
    return std::nullopt;
  }
  return std::nullopt;
}

// "CreateKey"'s argument in the forms the host takes: a time, or a time, a scope and a channel
// mask, whole numbers from 0, separated by single blanks.
std::optional<std::string> readKeyTime(KeyForms forms, std::string_view arg, CommandArgument &out) {
  // Where both forms are allowed, a blank decides which one is meant: "0" is read as a time alone,
  // "0 0 511" as the long form. A host that takes the time alone reads the whole argument as one
  // number, so the long form fails there.
  const std::size_t blank = arg.find(' ');
  if (forms == KeyForms::TimeAlone ||
      (forms == KeyForms::Both && blank == std::string_view::npos)) {
    const auto v = parseNumber(arg);
    if (!v)
      return "not a number: " + quoted(arg);
    out.number = *v;
    return std::nullopt;
  }
  // With no blank the whole argument is the time and the rest is empty, so the scope fails to
  // parse and the one reason below covers every missing part.
  const auto time = parseNumber(arg.substr(0, blank));
  const std::string_view rest = blank == std::string_view::npos ? "" : arg.substr(blank + 1);
  const std::size_t second = rest.find(' ');
  const auto scope = parseInteger(rest.substr(0, second));
  // The mask is everything after the second blank, so a fourth number makes it unreadable instead
  // of being dropped.
  const auto mask =
      second == std::string_view::npos ? std::nullopt : parseInteger(rest.substr(second + 1));
  if (!time || !scope || !mask || *scope < 0 || *mask < 0)
    return "not a time, a scope and a channel mask: " + quoted(arg);
  // Scope and mask are only checked; the time alone reaches the command.
  out.number = *time;
  return std::nullopt;
}

// Reads the argument as the row's kind says; the reason when it is not one.
std::optional<std::string> readArgument(const CommandRow &row, const HostCore &h,
                                        std::string_view arg, bool hasArgument,
                                        CommandArgument &out) {
  switch (row.argument) {
  // execute has already rejected an argument given to such a row.
  case Argument::None:
    return std::nullopt;
  case Argument::Item:
  case Argument::ItemOrNone: {
    const auto id = parseHexId(arg);
    if (!id)
      return "not an item ID: " + quoted(arg);
    // Zero stands for no item only in rows that allow it; in an Item row it is looked up like any
    // other ID.
    if (*id == 0 && row.argument == Argument::ItemOrNone) {
      out.item = kNoItem;
      return std::nullopt;
    }
    out.item = h.find(*id);
    if (out.item == kNoItem)
      return "unknown item " + hexId(*id);
    return std::nullopt;
  }
  case Argument::Name:
    out.text = arg;
    return std::nullopt;
  case Argument::Number: {
    const auto v = parseNumber(arg);
    if (!v)
      return "not a number: " + quoted(arg);
    out.number = *v;
    return std::nullopt;
  }
  case Argument::Triple: {
    const auto v = parseTriple(arg);
    if (!v)
      return "not three numbers: " + quoted(arg);
    out.triple = *v;
    return std::nullopt;
  }
  case Argument::Controller: {
    const auto m = parseInteger(arg);
    if (!m || *m < 0 || *m > 3)
      return "controller must be 0 to 3, not " + quoted(arg);
    out.mode = *m;
    return std::nullopt;
  }
  case Argument::ZeroOrOne:
    if (arg != "0" && arg != "1")
      return std::string(row.name) + " takes 0 or 1, not " + quoted(arg);
    out.mode = arg == "1" ? 1 : 0;
    return std::nullopt;
  case Argument::KeyTime:
    return readKeyTime(h.profile.profile->createKey, arg, out);
  case Argument::ConfirmSkips: {
    // Without an argument, out.mode keeps the value it came with. A trailing blank counts as an
    // argument, an empty one, and is rejected below.
    if (!hasArgument)
      return std::nullopt;
    if (!h.profile.profile->optionalClearArgument)
      return std::string(row.name) + " takes no argument";
    const auto m = parseInteger(arg);
    if (!m || *m < 0 || *m > 3)
      return std::string(row.name) + " takes 0 to 3, not " + quoted(arg);
    out.mode = *m;
    return std::nullopt;
  }
  }
  return std::nullopt;
}

} // namespace

// Gives the item's text for the call log, made once and then kept, so a later change of name does
// not alter it. A handle outside the scene gets an empty text.
const std::string &HostCore::identity(Handle h) {
  static const std::string none;
  if (h < 0 || static_cast<std::size_t>(h) >= scene().items.size())
    return none;
  // The place in identities is the handle, so gaps are filled in order: with three texts kept and
  // h at 5, those of items 3, 4 and 5 are added.
  while (identities.size() <= static_cast<std::size_t>(h)) {
    const auto k = static_cast<Handle>(identities.size());
    identities.push_back("item " + std::to_string(k) + " '" + scene().items[k].name + "'");
  }
  return identities[h];
}

// Records the text, carries it out unless the set-up rejects it, and returns 1 when done or 0 when
// rejected. What the effect says about the scene beforehand is gathered before execute runs, and
// what was made is gathered after it.
std::int32_t HostCore::command(std::string_view text) {
  // The longest command text the host takes: its buffer of 256 bytes, the null included.
  constexpr std::size_t kLongestCommand = 255;
  RunResult &r = record();
  r.transcript.emplace_back(text);
  if (text.size() > kLongestCommand)
    fault("command text of " + std::to_string(text.size()) + " characters, longer than the " +
          std::to_string(kLongestCommand) + " the host takes: " + quoted(text));

  // The text is already in the transcript, so the set-up counts commands from 1.
  const bool injected = setup.rejectCommands.count(r.transcript.size()) != 0;
  CommandEffect effect;
  // Items made by the command are found as those at or past this size.
  const std::size_t itemsBefore = scene().items.size();
  if (keepingEffects()) {
    const Scene &s = scene();
    const Handle current = state.current;
    // The current item and the named one are resolved now, because the command may change the
    // selection or delete them.
    if (current >= 0 && static_cast<std::size_t>(current) < s.items.size() &&
        s.items[current].alive)
      effect.subject = current;
    const std::size_t blank = text.find(' ');
    effect.row = findCommand(text.substr(0, blank));
    effect.namesItem = effect.row != nullptr && namesItem(*effect.row);
    if (effect.namesItem && blank != std::string_view::npos)
      effect.namedId = parseHexId(text.substr(blank + 1));
    if (effect.namedId && *effect.namedId != 0)
      effect.named = find(*effect.namedId);
    // The identities are texts for reading the call log; they are kept with it alone.
    if (logging()) {
      effect.subjectIdentity = identity(effect.subject);
      effect.namedIdentity = identity(effect.named);
    }
  }

  std::optional<std::string> reason;
  // An injected rejection never reaches execute, so the scene stays as it was.
  if (injected) {
    reason = "rejected on purpose: the run's set-up rejects command " +
             std::to_string(r.transcript.size());
  } else if (utf8()) {
    // The host reads the text as UTF-8; the scene keeps 8-bit names (text.h).
    const std::optional<std::string> bytes = utf8ToBytes(text);
    if (!bytes) {
      reason = std::string("not UTF-8 of 8-bit characters: ") + quoted(text);
      fault("command " + quoted(text) + ": " + *reason);
    } else {
      reason = execute(*bytes);
    }
  } else {
    reason = execute(text);
  }
  // Runs after a rejection too, not only after a command that was done.
  refreshSelItems();

  if (keepingEffects()) {
    effect.done = !reason;
    effect.injected = injected;
    const Scene &s = scene();
    for (std::size_t h = itemsBefore; h < s.items.size(); ++h) {
      const Item &made = s.items[h];
      std::string id;
      if (logging()) {
        // For the first item of a scene this asks for handle -1, which adds nothing, and the push
        // below then lands at 0.
        identity(static_cast<Handle>(h) - 1); // the items before it have theirs, so h comes next
        if (made.type == ItemType::Bone) {
          // A bone without a parent is described by the object that holds it.
          id = "bone '" + made.name + "' under " +
               identity(made.parent != kNoItem ? made.parent : made.object);
        } else {
          // Nulls are numbered per name, so two made as "A" read "null 'A' 1" and "null 'A' 2".
          id = "null '" + made.name + "' " + std::to_string(++nullsMade[made.name]);
        }
        identities.push_back(id);
      }
      effect.made.push_back({static_cast<Handle>(h), made.name, std::move(id),
                             s.effectiveParent(static_cast<Handle>(h))});
    }
    r.effects.push_back(std::move(effect));
  }
  if (reason) {
    // The rejection holds the text's index in the transcript, from 0: the third command is stored
    // as 2, though an injected reason calls it command 3.
    r.rejections.push_back({r.transcript.size() - 1, std::string(text), std::move(*reason)});
    return 0;
  }
  return 1;
}

// Checks run from the command's name to its argument, and the first that fails gives the reason.
// The row's effect is called only after all have passed, which is what keeps the scene unchanged
// on the rejections made here.
std::optional<std::string> HostCore::execute(std::string_view text) {
  Scene &s = scene();
  const std::size_t blank = text.find(' ');
  const std::string_view name = text.substr(0, blank);
  const bool hasArgument = blank != std::string_view::npos;
  // Everything after the first blank is one argument, so a name may contain blanks itself.
  const std::string_view arg = hasArgument ? text.substr(blank + 1) : std::string_view{};

  const CommandRow *row = findCommand(name);
  if (row == nullptr)
    return "unknown command " + quoted(name);
  if (row->argument == Argument::None && hasArgument)
    return std::string(name) + " takes no argument";
  // The host would open a requester for the missing name and stop the run until the
  // animator answers it: the plug-in must never send one.
  if (row->argument == Argument::Name && arg.empty()) {
    std::string reason = std::string(name) + " without a name: the host would ask the animator";
    fault("command " + quoted(text) + ": " + reason);
    return reason;
  }

  // The stored current handle may name a deleted item or lie outside the scene; both count as no
  // current item from here on.
  const bool valid = state.current >= 0 &&
                     static_cast<std::size_t>(state.current) < s.items.size() &&
                     s.items[static_cast<std::size_t>(state.current)].alive;
  const Handle current = valid ? state.current : kNoItem;
  // Needs come before the argument is read, so a command with both problems reports the missing
  // item.
  if (auto unmet = unmetNeeds(*row, s, current))
    return unmet;
  CommandContext context{*this,
                         s,
                         current,
                         s.objectOf(current),
                         current != kNoItem ? &s.items[static_cast<std::size_t>(current)] : nullptr,
                         name,
                         {}};
  if (auto bad = readArgument(*row, *this, arg, hasArgument, context.argument))
    return bad;
  // The effect may still return a reason of its own, which command treats like any other
  // rejection.
  return row->effect(context);
}

} // namespace standin
