// pellion2 chains: the chains by shape, said and written into a copy of the input; and the
// chain names of run --chains shape.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/input_file.h"
#include "host/standin.h"
#include "tools/chains/chains.h"
#include "tools/pellion2/chains_command.h"
#include "tools/pellion2/exit_status.h"
#include "tools/pellion2/input.h"
#include "tools/pellion2/layout_scene.h"
#include "tools/pellion2/output.h"

namespace tool {

namespace {

// The value the run gives an option: the one asked for, else on, as the panel shows it.
bool optionOf(const OptionRequests &options, std::string_view name) {
  // An option no --set named has no value and counts as 1, so it reads as on; a request of 0 turns
  // it off.
  for (std::size_t i = 0; i < kOptionCount; ++i)
    if (optionNames()[i] == name)
      return options[i].value_or(1) != 0;
  // A name the table does not hold reads as on too, so the names passed in must be spelled as
  // optionNames() has them.
  return true;
}

// One skeleton for each selected object, in the order of the selection; other selected items are
// passed over. The two options decide, through conversionOf, how the object's skelegons are taken,
// so the chains follow the conversion that the run would make.
std::vector<chains::Skeleton> skeletonsOf(const standin::Scene &scene,
                                          const OptionRequests &options) {
  const bool process = optionOf(options, "processSkelegons");
  const bool inPlugin = optionOf(options, "convertSkelegonsInPlugin");
  std::vector<chains::Skeleton> skeletons;
  for (const standin::Handle h : scene.selection) {
    const standin::Item &object = scene.items[static_cast<std::size_t>(h)];
    if (object.type == standin::ItemType::Object)
      skeletons.push_back(
          chains::skeletonOf(scene, h, chains::conversionOf(object, process, inPlugin)));
  }
  return skeletons;
}

// Names go through printable before the quotes are put on; messages and report lines share this
// form.
std::string quote(const std::string &name) {
  return "\"" + printable(name) + "\"";
}

// Just 1 takes the singular: "1 bone", but "0 bones" and "2 bones".
std::string count(std::size_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The skeleton keeps its object as an index into scene.items, so the scene passed here must be the
// one the skeletons were built from, or one with the same items.
std::string objectName(const standin::Scene &scene, const chains::Skeleton &skeleton) {
  return quote(scene.items[static_cast<std::size_t>(skeleton.object)].name);
}

// "the chain "A" to "B"" for the messages.
std::string chainWords(const chains::Skeleton &skeleton, const chains::Chain &chain) {
  // A chain holds positions in skeleton.members, not scene handles. A chain of one bone is said as
  // "A" alone, since its first and last member are the same.
  const auto name = [&](int m) {
    return quote(skeleton.members[static_cast<std::size_t>(m)].name);
  };
  return chain.length() == 1 ? name(chain.first())
                             : name(chain.first()) + " to " + name(chain.last());
}

// The chains of one object, then the bones their names leave as they are, by reason.
std::string reportOf(const standin::Scene &scene, const chains::Skeleton &skeleton) {
  // A member with a polygon number of 0 or more is a skelegon; a negative number marks a bone.
  std::size_t bones = 0, skelegons = 0;
  for (const chains::Member &m : skeleton.members)
    (m.polygon >= 0 ? skelegons : bones) += 1;
  // Both kinds are named only when both occur, as in "2 bones and 1 skelegon"; an object with
  // neither falls to the last case and reads "0 bones".
  std::string what = bones > 0 && skelegons > 0 ? count(bones, "bone", "bones") + " and " +
                                                      count(skelegons, "skelegon", "skelegons")
                     : skelegons > 0 ? count(skelegons, "skelegon", "skelegons")
                                     : count(bones, "bone", "bones");
  // The heading for an object named Arm with three bones in one chain, all renamed, reads: "Arm":
  // 3 bones, 1 chain by shape, 3 names changed.
  std::string text = objectName(scene, skeleton) + ": " + what + ", " +
                     count(skeleton.chains.size(), "chain", "chains") + " by shape, " +
                     count(skeleton.renamed(), "name", "names") + " changed\n";
  for (const chains::Chain &chain : skeleton.chains) {
    text += "  " + chainWords(skeleton, chain) + ": " + count(chain.length(), "bone", "bones");
    // The fate of the first member stands for the whole chain here, as it does in nameChainsForRun
    // below.
    const chains::Fate fate = skeleton.members[static_cast<std::size_t>(chain.first())].fate;
    // A chain that got no name ends with its reason on the same line and lists no members.
    if (fate != chains::Fate::ChainNamed) {
      text +=
          std::string(fate == chains::Fate::LoneBone ? ", keeps its name: " : ", left as named: ") +
          chains::fateText(fate) + "\n";
      continue;
    }
    text += ", named " + quote(chain.name) + "\n";
    // Members whose run name equals their own are left out, so a named chain may list fewer bones
    // than its length says.
    for (const int m : chain.members) {
      const chains::Member &member = skeleton.members[static_cast<std::size_t>(m)];
      if (member.runName != member.name)
        text += "    " + quote(member.name) + " as " + quote(member.runName) + "\n";
    }
  }
  // Members outside any chain have a negative chain number. The map groups them by reason, in the
  // order of the Fate values, and keeps the members' own order within a reason.
  std::map<chains::Fate, std::string> kept;
  for (const chains::Member &m : skeleton.members)
    if (m.chain < 0)
      kept[m.fate] += (kept[m.fate].empty() ? "" : ", ") + quote(m.name);
  if (!kept.empty())
    text += "  kept as named:\n";
  for (const auto &[fate, names] : kept)
    text += std::string("    ") + chains::fateText(fate) + ": " + names + "\n";
  return text;
}

// Compares the files themselves, not the spelling of the paths, so a.lwo and ./a.lwo count as the
// same. An output that does not exist yet makes equivalent set ec and return false, which lets it
// through.
void refuseOverInput(const std::string &input, const std::optional<std::string> &output) {
  std::error_code ec;
  if (output && std::filesystem::equivalent(input, *output, ec))
    throw UsageError(*output + ": the copy would be written over the input " + input);
}

} // namespace

chains::RunNames nameChainsForRun(standin::Scene &scene,
                                  const std::vector<standin::Handle> &objects,
                                  const OptionRequests &options) {
  chains::RunNames names =
      chains::nameChainsForRun(scene, objects, optionOf(options, "processSkelegons"),
                               optionOf(options, "convertSkelegonsInPlugin"));
  // Of the reasons for leaving a chain unnamed, NoNameFits alone is worth a warning here; the
  // others pass without a word on standard error.
  for (const chains::Skeleton &skeleton : names.skeletons)
    for (const chains::Chain &chain : skeleton.chains)
      if (skeleton.members[static_cast<std::size_t>(chain.first())].fate ==
          chains::Fate::NoNameFits)
        std::fprintf(stderr,
                     "pellion2: warning: object %s: the chain %s is left as named: no name of "
                     "its bones can name the chain in every command of the run\n",
                     objectName(scene, skeleton).c_str(), chainWords(skeleton, chain).c_str());
  return names;
}

// With one chain of three bones renamed, the line says "1 chain named for the run (3 bones
// renamed, their names given back)". Only the counts are read here; giving the names back is left
// to the caller.
std::string chainsSummaryLine(const chains::RunNames &names) {
  if (names.bonesRenamed() == 0)
    return "";
  return "chains by shape: " + count(names.chainsRenamed(), "chain", "chains") +
         " named for the run (" + count(names.bonesRenamed(), "bone", "bones") +
         " renamed, their names given back)\n";
}

// Refuses outputs that do not suit the input before loading anything, then works out the skeletons
// once and uses them for the report and all copies. The report is printed last, so a write that
// throws leaves standard output without it.
int chainsCommand(const ChainsArgs &args) {
  const bool objectFile = standin::hasExtension(args.input, ".lwo");
  if (args.lwo && !objectFile)
    throw UsageError("--lwo writes a copy of an object file (.lwo), and " + args.input +
                     " is a scene: give --lws for a Layout scene, --out for a JSON one");
  if (args.lws && !isLayoutScene(args.input))
    throw UsageError("--lws writes a copy of a Layout scene (.lws), and " + args.input +
                     " is not one: give --lwo for an object file, --out for a JSON scene");
  // All three outputs are checked before the first is written, so a refusal leaves no copy behind.
  for (const std::optional<std::string> *output : {&args.lwo, &args.lws, &args.out})
    refuseOverInput(args.input, *output);

  const Input input = loadInput(args.input, args.content, args.select);
  // A copy, because applyRunNames changes the names in it; the loaded input stays as read.
  standin::Scene scene = input.scene;
  const std::vector<chains::Skeleton> skeletons = skeletonsOf(scene, args.options);
  std::string report;
  for (const chains::Skeleton &skeleton : skeletons)
    report += reportOf(scene, skeleton);

  if (args.lwo) {
    // Each layer of the file is one object, in file order.
    std::vector<standin::PolygonTagRename> renames;
    // Renames from all layers are collected first, so the copy is written in one go. Each entry
    // says which layer, which polygon in it, which tag type and the new text.
    for (const chains::Skeleton &skeleton : skeletons) {
      const standin::Item &object = scene.items[static_cast<std::size_t>(skeleton.object)];
      for (const chains::TagRename &r : chains::tagRenames(skeleton, *object.mesh))
        renames.push_back({static_cast<std::size_t>(object.index),
                           static_cast<std::size_t>(r.polygon), r.type, r.text});
    }
    // The copy is made from the bytes of the file, read again, and not from the scene in memory.
    const std::string bytes = standin::readInputFile(args.input, "object file");
    writeOutput(*args.lwo, standin::renamePolygonTags(bytes, args.input, renames));
  }
  if (args.lws)
    for (const chains::Skeleton &skeleton : skeletons) {
      // Skelegon names live in the object file, so a scene copy can carry new names for bones but
      // not for skelegons. The warning comes just for objects that have such renames, and the copy
      // is still written.
      const standin::Item &object = scene.items[static_cast<std::size_t>(skeleton.object)];
      if (object.mesh && !chains::tagRenames(skeleton, *object.mesh).empty())
        std::fprintf(stderr,
                     "pellion2: warning: object %s: its skelegons take chain names, which the "
                     "scene cannot carry: they are in its object file %s (pellion2 chains "
                     "OBJECT.lwo --lwo COPY.lwo writes a copy that holds them)\n",
                     objectName(scene, skeleton).c_str(),
                     object.source ? quote(object.source->path).c_str() : "(none)");
    }
  // From here on the scene carries the chain names, which both writers below depend on.
  chains::applyRunNames(scene, skeletons);
  if (args.lws)
    writeLayoutScene(*args.lws, args.content, scene, &*input.document);
  if (args.out) {
    // main gives an InputError status 2, as a mistake in what was passed in. A failure to save is
    // passed on as a runtime_error instead, so that it ends with status 1.
    try {
      standin::saveSceneFile(scene, *args.out);
    } catch (const standin::InputError &e) {
      throw std::runtime_error(e.what());
    }
  }
  writeStdout(report);
  // Objects left out change the exit status, though the report and the copies have been written by
  // now.
  return objectLeftOut(input) ? kStatusObjectsLeftOut : kStatusDone;
}

} // namespace tool
