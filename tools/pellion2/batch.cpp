// pellion2 run and plan on many scenes in one call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/formats/input_file.h"
#include "tools/pellion2/batch.h"
#include "tools/pellion2/exit_status.h"
#include "tools/pellion2/layout_scene.h"
#include "tools/pellion2/option_requests.h"
#include "tools/pellion2/output.h"
#include "tools/pellion2/processes.h"
#include "tools/plan/name_text.h"

namespace tool {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// One scene of the call, and where its results go.
struct BatchScene {
  std::string path; // as named, or as found in a folder named
  fs::path below;   // its path below the output folders
  // Each stays empty when that output is not asked for; placeResults fills them.
  std::optional<std::string> lws, html;
};

// What became of a scene.
enum class Result { Rigged, NothingToRig, Planned, Refused, Failed };
struct ResultRow {
  Result result;
  const char *code; // in the JSON summary
  const char *words;
};
// rowOf indexes this table by the enum's value, so the rows must stay in the order of Result. The
// summaries also list their totals in this order.
constexpr ResultRow kResults[] = {
    {Result::Rigged, "rigged", "rigged"},
    {Result::NothingToRig, "nothing-to-rig", "nothing to rig"},
    {Result::Planned, "planned", "planned"},
    {Result::Refused, "refused", "refused"},
    {Result::Failed, "failed", "failed"},
};
const ResultRow &rowOf(Result result) {
  return kResults[static_cast<std::size_t>(result)];
}

// The defaults describe a failure, so a scene whose child could not be started needs just its
// reason filled in.
struct Outcome {
  Result result = Result::Failed;
  int status = kStatusFailed;
  std::string reason; // why it was refused or failed
  SceneRecord record;
  std::vector<std::string> notes; // the call's warnings (object files not found), rejections
};

// The text for JSON: bytes that are not UTF-8 are replaced, not refused.
std::string dumped(const Json &json, int indent) {
  return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// Two spellings of one file must give one key, as duplicates and overwrites are found by comparing
// keys. weakly_canonical also accepts paths whose last parts do not exist yet, which output files
// need; if it fails, the absolute path is normalised as text.
std::string key(const fs::path &path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  const fs::path canonical = fs::weakly_canonical(absolute, ec);
  return (ec ? absolute.lexically_normal() : canonical).string();
}

// Works on the path text: "/a/out/x.lws" against "/a/out" gives "x.lws" and is below, while "/a/b"
// gives "../b" and is not. A folder compared with itself gives "." and counts as below. An empty
// result means the two have no relative path.
bool isBelow(const std::string &path, const std::string &folder) {
  const fs::path relative = fs::path(path).lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// The scenes named and found, each once, in the order named (a folder's sorted by path).
std::vector<BatchScene> collectScenes(const BatchArgs &args) {
  std::vector<BatchScene> scenes;
  std::map<std::string, std::size_t> seen;
  std::vector<std::string> outputFolders;
  for (const std::optional<std::string> *folder : {&args.lwsDir, &args.htmlDir})
    if (*folder)
      outputFolders.push_back(key(**folder));
  // The first mention of a scene wins: a later one with the same key is dropped, along with its
  // own path below the output folders.
  const auto add = [&](const fs::path &path, const fs::path &below) {
    if (seen.emplace(key(path), scenes.size()).second)
      scenes.push_back({path.string(), below, std::nullopt, std::nullopt});
  };
  for (const std::string &input : args.inputs) {
    std::error_code ec;
    if (!isSceneFolder(input)) {
      // A scene named by a path that stays below here keeps it; any other keeps its name.
      const fs::path normal = fs::path(input).lexically_normal();
      // "shots/a/x.lws" keeps its folders below the output folder, while "../x.lws" and an
      // absolute path are cut to "x.lws". Without the cut, joining them to the output folder would
      // lead outside it.
      const bool staysBelow = normal.is_relative() && !normal.empty() && *normal.begin() != ".." &&
                              !normal.has_root_name();
      add(input, staysBelow ? normal : normal.filename());
      continue;
    }
    // The results of an earlier call, when they are written below the folder searched.
    std::vector<std::string> skipped;
    const std::string searched = key(input);
    // An output folder equal to the searched one is not skipped, because isBelow would then hold
    // for every file found and leave no scenes.
    for (const std::string &folder : outputFolders)
      if (isBelow(folder, searched) && folder != searched)
        skipped.push_back(folder);
    std::vector<fs::path> found;
    fs::recursive_directory_iterator walk(input, fs::directory_options::skip_permission_denied, ec);
    // A failed increment ends the walk with ec set, which is reported after the loop instead of
    // passing a partial list on.
    for (; !ec && walk != fs::recursive_directory_iterator(); walk.increment(ec)) {
      const fs::path &file = walk->path();
      if (!walk->is_regular_file(ec) || !isLayoutScene(file.string()))
        continue;
      const std::string at = key(file);
      if (std::none_of(skipped.begin(), skipped.end(),
                       [&](const std::string &folder) { return isBelow(at, folder); }))
        found.push_back(file);
    }
    if (ec)
      throw UsageError(input + ": cannot search the folder: " + ec.message());
    if (found.empty())
      throw UsageError(input + ": the folder holds no Layout scene (.lws)");
    // Directory iteration has no fixed order, so sorting makes the order of runs and of the
    // summary repeatable.
    std::sort(found.begin(), found.end());
    // The path is kept relative to the folder named: "shots/a/x.lws" found in "shots" lands at
    // "a/x.lws" below the output folder. Two named folders can thus yield the same path, which
    // placeResults refuses.
    for (const fs::path &file : found)
      add(file, file.lexically_relative(input));
  }
  return scenes;
}

// Where each result goes; refused, before anything runs, when two results would go to one
// file or a result would write over a scene without --in-place.
void placeResults(const BatchArgs &args, std::vector<BatchScene> &scenes) {
  // All inputs are gathered before the first claim, so an output is checked against every scene of
  // the call, including those that come later in the list.
  std::map<std::string, std::string> inputs, outputs; // key: what
  for (const BatchScene &scene : scenes)
    inputs.emplace(key(scene.path), scene.path);
  const auto claim = [&](const std::string &output, const std::string &what) {
    const std::string at = key(output);
    const auto input = inputs.find(at);
    if (input != inputs.end() && !args.inPlace)
      throw UsageError(what + " would be written over the scene " + input->second +
                       " (--in-place allows it)");
    // This test also holds with --in-place. For example, "a.lws" and "a.json" both become "a.lws"
    // below --lws-dir, so the second claim is refused with both results named.
    const auto [taken, fresh] = outputs.emplace(at, what);
    if (!fresh)
      throw UsageError(what + " and " + taken->second + " would both be written to " + output);
  };
  for (BatchScene &scene : scenes) {
    if (args.lwsDir) {
      // --lws-dir takes precedence over --in-place. With neither, or for a plan with --in-place
      // alone, lws stays empty and the child gets no --lws option.
      scene.lws = (fs::path(*args.lwsDir) / scene.below).replace_extension(".lws").string();
    } else if (args.inPlace && !args.plan) {
      if (!isLayoutScene(scene.path))
        throw UsageError("--in-place writes each Layout scene over itself; " + scene.path +
                         " is not a Layout scene (.lws): give --lws-dir");
      scene.lws = scene.path;
    }
    if (args.htmlDir)
      scene.html = (fs::path(*args.htmlDir) / scene.below).replace_extension(".html").string();
    if (scene.lws)
      claim(*scene.lws, "the rigged " + scene.path);
    if (scene.html)
      claim(*scene.html, "the page of " + scene.path);
  }
  // The index page is claimed like any result, so a scene "index.lws" at the top of the output
  // folder, whose page would be "index.html" too, is refused before anything runs.
  if (args.htmlDir)
    claim((fs::path(*args.htmlDir) / "index.html").string(), "the index page");
}

// A file that cannot be opened reads as an empty string; outcomeOf then finds no JSON in it and
// reports a failure.
std::string readWhole(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Blank lines are dropped and a carriage return before the newline is removed. A last line without
// a newline still counts.
std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end;
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty())
      lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// The call's own words: its warnings kept as notes, its last other message as the reason.
void readMessages(const std::string &errors, Outcome &outcome) {
  constexpr std::string_view kPrefix = "pellion2: ", kWarning = "pellion2: warning: ";
  std::string last;
  for (const std::string &line : linesOf(errors)) {
    // The warning prefix begins with the plain prefix, so it must be tested first; otherwise
    // warnings would be taken for the reason.
    if (line.rfind(kWarning, 0) == 0)
      outcome.notes.push_back("warning: " + line.substr(kWarning.size()));
    else if (line.rfind(kPrefix, 0) == 0)
      last = line.substr(kPrefix.size());
    else if (line.rfind("  ", 0) == 0 && !line.empty())
      outcome.notes.push_back(line.substr(2)); // a rejection or a fault of the run
    else
      last = line;
  }
  // This is set even when the child succeeded; outcomeOf clears it once it has a readable result.
  outcome.reason = last;
}

// A missing, negative or non-integer value counts as 0, so a record that lacks a field still gives
// a usable row.
std::size_t count(const Json &json, const char *name) {
  const auto at = json.find(name);
  return at != json.end() && at->is_number_unsigned() ? at->get<std::size_t>() : 0;
}

void readWarnings(const Json &list, std::vector<PlanWarningText> &into) {
  if (!list.is_array())
    return;
  for (const Json &w : list)
    if (w.is_object())
      into.push_back({w.value("code", ""), w.value("subject", ""), w.value("text", "")});
}

Outcome outcomeOf(const BatchArgs &args, const ChildEnding &ending, const std::string &out,
                  const std::string &errors) {
  Outcome outcome;
  readMessages(errors, outcome);
  // A killed child has no meaningful exit status, so the Failed defaults stay and the reason names
  // what ended it. Notes already read from its messages are kept.
  if (!ending.killedBy.empty()) {
    outcome.reason = "the tool ended by " + ending.killedBy;
    return outcome;
  }
  outcome.status = ending.status;
  if (ending.status == kStatusRefused) {
    outcome.result = Result::Refused;
    return outcome;
  }
  // A run that went through tells its record; a plan, its JSON. A plan's status 1 is its
  // warnings, unless it printed no plan.
  const bool wentThrough = args.plan
                               ? ending.status == kStatusDone || ending.status == kStatusFailed
                               : severityOf(ending.status) < severityOf(kStatusFailed);
  // Parsing without exceptions turns malformed text into a discarded value, and a child that did
  // not go through gives null. Neither is an object, so the one test below catches both.
  const Json told = wentThrough ? Json::parse(out, nullptr, false) : Json();
  if (!told.is_object()) {
    // A status of success with unreadable output must not pass as success, so the status is raised
    // to at least failed, while a more severe one is kept.
    outcome.status = worseStatus(ending.status, kStatusFailed);
    if (outcome.reason.empty())
      outcome.reason = "exit status " + std::to_string(ending.status);
    return outcome;
  }
  // The child delivered a result, so its last message on stderr is no longer a reason for failure.
  outcome.reason.clear();
  SceneRecord &record = outcome.record;
  if (args.plan) {
    // A plan nests its counts under "totals" and says "goals" where a run's record says
    // "goalNulls"; both land in the same field. Its warnings come from the top level and from each
    // object.
    const Json totals = told.value("totals", Json::object());
    record.objects = count(totals, "objects");
    record.bones = count(totals, "bones");
    record.goalNulls = count(totals, "goals");
    record.commands = count(totals, "commands");
    readWarnings(told.value("warnings", Json::array()), record.warnings);
    for (const Json &object : told.value("objects", Json::array()))
      if (object.is_object())
        readWarnings(object.value("warnings", Json::array()), record.warnings);
  } else {
    record.objects = count(told, "objects");
    record.bones = count(told, "bones");
    record.goalNulls = count(told, "goalNulls");
    record.commands = count(told, "commands");
    record.rejections = count(told, "rejections");
    record.faults = count(told, "faults");
    record.ran = told.value("ran", false);
    readWarnings(told.value("warnings", Json::array()), record.warnings);
    // The child may exit without an error although the plug-in did not run. With objects to rig
    // that is a failure, so result keeps its default of Failed and the status is raised.
    if (record.objects > 0 && !record.ran) {
      outcome.status = worseStatus(outcome.status, kStatusFailed);
      outcome.reason = "the plug-in rigged nothing (no panel, or the activation failed)";
      return outcome;
    }
  }
  // The result and the status are separate: a plan that ended with kStatusFailed because of
  // warnings is still Planned, yet its status goes into that of the whole call.
  outcome.result = record.objects == 0 ? Result::NothingToRig
                   : args.plan         ? Result::Planned
                                       : Result::Rigged;
  return outcome;
}

std::string counted(std::size_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Rounds to whole seconds before splitting, so 89.6 becomes 90 and reads "1 min 30 s", and the
// seconds part cannot reach 60.
std::string durationText(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  if (s < 60)
    return std::to_string(s) + " s";
  return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
}

// The line a terminal shows while the scenes run, written over itself; nothing elsewhere.
struct Progress {
  bool shown = false;
  Clock::time_point start = Clock::now();
  std::size_t total = 0, done = 0, failed = 0, width = 0;

  void show() {
    if (!shown)
      return;
    std::string line = "pellion2: " + std::to_string(done) + " of " +
                       counted(total, "scene", "scenes") + " done, " + std::to_string(failed) +
                       " failed";
    // The estimate is wall time per finished scene times the scenes left, so parallel runs are
    // already accounted for. With 4 of 10 done after 20 s it is 20 / 4 * 6 = 30 s. Requiring done
    // > 0 avoids a division by zero.
    if (done > 0 && done < total) {
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      line +=
          ", about " +
          durationText(elapsed / static_cast<double>(done) * static_cast<double>(total - done)) +
          " left";
    }
    write(line);
  }
  void clear() {
    if (shown && width > 0)
      write("");
  }
  void write(const std::string &line) {
    // Spaces cover what is left of a longer previous line: after 50 characters, a line of 42 gets
    // 8. An empty line blanks the old text and returns the cursor to the start, ready for other
    // output.
    const std::size_t pad = width > line.size() ? width - line.size() : 0;
    const std::string text = "\r" + line + std::string(pad, ' ') + (line.empty() ? "\r" : "");
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    width = line.size();
  }
};

// Rejections and faults appear when there are some. The warning count is given for a plan even
// when it is 0.
std::string factsText(const SceneRecord &r, bool plan) {
  std::string text =
      counted(r.objects, "object", "objects") + ", " + counted(r.bones, "bone", "bones") + ", " +
      counted(r.goalNulls, plan ? "goal" : "goal null", plan ? "goals" : "goal nulls");
  if (r.rejections > 0)
    text += ", " + counted(r.rejections, "command rejected", "commands rejected");
  if (r.faults > 0)
    text += ", " + counted(r.faults, "plug-in fault", "plug-in faults");
  if (plan)
    text += ", " + counted(r.warnings.size(), "warning", "warnings");
  return text;
}

std::string summaryText(const BatchArgs &args, const std::vector<BatchScene> &scenes,
                        const std::vector<Outcome> &outcomes, int status) {
  std::string text;
  std::map<Result, std::size_t> totals;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const BatchScene &scene = scenes[i];
    const Outcome &o = outcomes[i];
    ++totals[o.result];
    text += printable(scene.path) + ": " + rowOf(o.result).words;
    if (o.result == Result::Refused || o.result == Result::Failed)
      text += ": " + printable(o.reason);
    else if (o.result != Result::NothingToRig)
      text += " (" + factsText(o.record, args.plan) + ")";
    if (o.result != Result::Refused && o.result != Result::Failed && scene.lws)
      text += " -> " + printable(*scene.lws);
    text += "\n";
    for (const std::string &note : o.notes)
      text += "  " + printable(note) + "\n";
  }
  text += counted(scenes.size(), "scene", "scenes") + ":";
  const char *separator = " ";
  // Walking the table instead of the map gives the order of kResults and leaves out results that
  // did not occur, as in "3 scenes: 2 rigged, 1 failed".
  for (const ResultRow &row : kResults)
    if (totals[row.result] > 0) {
      text += separator + std::to_string(totals[row.result]) + " " + row.words;
      separator = ", ";
    }
  text += "; exit status " + std::to_string(status) + "\n";
  return text;
}

std::string summaryJson(const BatchArgs &args, const std::vector<BatchScene> &scenes,
                        const std::vector<Outcome> &outcomes, int status) {
  Json list = Json::array();
  Json totals = Json::object();
  // Starting each code at 0 keeps every key in the totals, so a script can read them without
  // testing for presence.
  for (const ResultRow &row : kResults)
    totals[row.code] = 0;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const BatchScene &scene = scenes[i];
    const Outcome &o = outcomes[i];
    totals[rowOf(o.result).code] = totals[rowOf(o.result).code].get<std::size_t>() + 1;
    Json warnings = Json::array();
    for (const PlanWarningText &w : o.record.warnings)
      warnings.push_back({{"code", w.code}, {"subject", w.subject}, {"text", w.text}});
    // An absent reason or output path is written as null, so each entry has the same keys whatever
    // became of its scene.
    Json entry = {{"scene", scene.path},
                  {"result", rowOf(o.result).code},
                  {"status", o.status},
                  {"reason", o.reason.empty() ? Json(nullptr) : Json(o.reason)},
                  {"lws", scene.lws ? Json(*scene.lws) : Json(nullptr)},
                  {"html", scene.html ? Json(*scene.html) : Json(nullptr)},
                  {"objects", o.record.objects},
                  {"bones", o.record.bones},
                  {"goals", o.record.goalNulls},
                  {"commands", o.record.commands},
                  {"notes", o.notes},
                  {"warnings", warnings}};
    // outcomeOf does not read these two for a plan, so they are left out instead of being shown as
    // 0.
    if (!args.plan) {
      entry["rejections"] = o.record.rejections;
      entry["faults"] = o.record.faults;
    }
    list.push_back(entry);
  }
  totals["scenes"] = scenes.size();
  const Json doc = {{"command", args.plan ? "plan" : "run"},
                    {"scenes", list},
                    {"totals", totals},
                    {"status", status}};
  return dumped(doc, 2) + "\n";
}

// A relative link: each byte that is not plainly safe in a URL as %XX, folders by '/'.
std::string linkTo(const fs::path &below) {
  std::string link;
  for (const fs::path &part : below) {
    if (!link.empty())
      link += '/';
    for (const char c : part.string()) {
      // The byte must be unsigned: a plain char above 0x7F may be negative, and its shift would
      // index outside kHex. A space, 0x20, gives "%20", so "a b/x.html" becomes "a%20b/x.html".
      const auto u = static_cast<unsigned char>(c);
      if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' ||
          c == '_' || c == '.' || c == '~') {
        link += c;
      } else {
        constexpr char kHex[] = "0123456789ABCDEF";
        link += '%';
        link += kHex[u >> 4];
        link += kHex[u & 15];
      }
    }
  }
  return link;
}

std::string html(const std::string &bytes) {
  return plan::xmlEscaped(bytes);
}

// Every scene with its page and its warnings. Paths are shown as the system gave them; the
// plan's warnings are UTF-8 already.
std::string indexPage(const BatchArgs &args, const std::vector<BatchScene> &scenes,
                      const std::vector<Outcome> &outcomes) {
  std::string rows;
  std::size_t warned = 0;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const BatchScene &scene = scenes[i];
    const Outcome &o = outcomes[i];
    const bool paged = o.result != Result::Refused && o.result != Result::Failed;
    std::string name = html(scene.path);
    // The index page lies in the HTML folder itself, so links are relative to that folder. The
    // dereferences hold because batchCommand builds this page when htmlDir is set, and
    // placeResults then gives every scene a page path.
    if (paged)
      name = "<a href=\"" + html(linkTo(fs::path(*scene.html).lexically_relative(*args.htmlDir))) +
             "\">" + name + "</a>";
    std::string said = rowOf(o.result).words;
    if (!paged)
      said += ": " + html(o.reason);
    std::string warnings;
    for (const PlanWarningText &w : o.record.warnings)
      warnings += "<li><code>" + html(w.code) + "</code> " + html(w.subject) + ": " + html(w.text) +
                  "</li>";
    for (const std::string &note : o.notes)
      warnings += "<li>" + html(note) + "</li>";
    // Counts scenes, not messages: one with three warnings and a note adds 1.
    warned += o.record.warnings.empty() && o.notes.empty() ? 0 : 1;
    // The result's code doubles as the row's class; the style sheet below colours "refused" and
    // "failed" by it, so the codes in kResults and the styles must agree.
    rows += "<tr class=\"" + std::string(rowOf(o.result).code) + "\"><td>" + name + "</td><td>" +
            said + "</td><td>" + (warnings.empty() ? "" : "<ul>" + warnings + "</ul>") +
            "</td></tr>\n";
  }
  const std::string title = "Pellion2 " + std::string(args.plan ? "plan" : "run") + ": " +
                            counted(scenes.size(), "scene", "scenes") + ", " +
                            counted(warned, "with warnings", "with warnings");
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
         "</title>\n<style>body{font:14px sans-serif;margin:1.5em}table{border-collapse:collapse}"
         "td,th{border:1px solid #ccc;padding:.3em .6em;vertical-align:top;text-align:left}"
         "ul{margin:0;padding-left:1.2em}tr.refused td,tr.failed td{background:#fdd}"
         "</style></head>\n<body><h1>" +
         title + "</h1>\n<table><tr><th>scene</th><th>result</th><th>warnings</th></tr>\n" + rows +
         "</table></body></html>\n";
}

} // namespace

bool isSceneFolder(const std::string &path) {
  std::error_code ec;
  // The extension decides over the file system: a directory whose name ends like a scene or object
  // file is not searched as a folder.
  return fs::is_directory(path, ec) && !isLayoutScene(path) &&
         !standin::hasExtension(path, ".json") && !standin::hasExtension(path, ".lwo");
}

// outcomeOf reads these keys back from a run's output, so the two must change together. The indent
// of -1 puts the whole record on one line, and the warning texts are converted from Latin-1
// because JSON holds UTF-8.
std::string recordText(const SceneRecord &record) {
  Json warnings = Json::array();
  for (const PlanWarningText &w : record.warnings)
    warnings.push_back({{"code", w.code},
                        {"subject", plan::fromLatin1(w.subject)},
                        {"text", plan::fromLatin1(w.text)}});
  const Json doc = {{"objects", record.objects},   {"ran", record.ran},
                    {"bones", record.bones},       {"goalNulls", record.goalNulls},
                    {"commands", record.commands}, {"rejections", record.rejections},
                    {"faults", record.faults},     {"warnings", warnings}};
  return dumped(doc, -1) + "\n";
}

int batchCommand(const BatchArgs &args) {
  std::vector<BatchScene> scenes = collectScenes(args);
  // Usage errors in the scenes or their outputs are thrown here, before the first child starts or
  // a folder is made.
  placeResults(args, scenes);
  // A job count of 0 or less means one job per available core. The result is capped by the number
  // of scenes and by how many children can be waited for.
  const std::size_t jobs =
      std::min({static_cast<std::size_t>(args.jobs > 0 ? args.jobs : availableCores()),
                scenes.size(), childLimit()});

  TemporaryFolder scratch;
  std::vector<Outcome> outcomes(scenes.size());
  Progress progress;
  progress.shown = stderrIsTerminal();
  progress.total = scenes.size();
  progress.show();
  // These two run in parallel: runningScene[k] is the scene of running[k]. Every addition and
  // removal must touch both at the same position.
  std::vector<ChildProcess> running;
  std::vector<std::size_t> runningScene;
  // Each child writes to files named by its scene's index, such as "3.out" and "3.err", so the
  // output of children running together does not mix.
  const auto fileOf = [&](std::size_t i, const char *what) {
    return (fs::path(scratch.path) / (std::to_string(i) + what)).string();
  };
  const auto finished = [&](std::size_t i) {
    ++progress.done;
    if (outcomes[i].result == Result::Refused || outcomes[i].result == Result::Failed)
      ++progress.failed;
    progress.show();
  };
  const auto start = [&](std::size_t i) {
    const BatchScene &scene = scenes[i];
    std::vector<std::string> arguments{args.self, args.plan ? "plan" : "run"};
    arguments.insert(arguments.end(), args.passOn.begin(), args.passOn.end());
    try {
      for (const std::optional<std::string> *output : {&scene.lws, &scene.html})
        if (*output && !fs::path(**output).parent_path().empty())
          fs::create_directories(fs::path(**output).parent_path());
      if (scene.lws)
        arguments.push_back("--lws=" + *scene.lws);
      if (scene.html)
        arguments.push_back("--html=" + *scene.html);
      // Selects the JSON on standard output that outcomeOf parses for this command.
      arguments.push_back(args.plan ? "--json" : "--batch-record");
      // Ends the options, so a scene path that begins with a dash is still read as a path.
      arguments.push_back("--");
      arguments.push_back(scene.path);
      // If startChild throws, neither list has grown, so they stay in step.
      running.push_back(startChild(args.self, arguments, fileOf(i, ".out"), fileOf(i, ".err")));
      runningScene.push_back(i);
    } catch (const std::exception &e) {
      // One scene that cannot start does not stop the call: it keeps its default Failed result and
      // counts as done.
      outcomes[i].reason = e.what();
      finished(i);
    }
  };
  std::size_t next = 0;
  while (next < scenes.size() || !running.empty()) {
    // A failed start adds nothing to running, so this loop goes straight on to the next scene to
    // fill the free place.
    while (running.size() < jobs && next < scenes.size())
      start(next++);
    // Reached with nothing running when the last starts all failed; waiting would have no child to
    // wait for, so the outer condition is tested again.
    if (running.empty())
      continue;
    const ChildEnding ending = waitForAny(running);
    // ending.index is a position in running, so the scene must be looked up before the entries are
    // erased and the later ones move down.
    const std::size_t i = runningScene[ending.index];
    running.erase(running.begin() + static_cast<std::ptrdiff_t>(ending.index));
    runningScene.erase(runningScene.begin() + static_cast<std::ptrdiff_t>(ending.index));
    // Children end in any order, but storing by scene index keeps the summary and the index page
    // in the order of the scenes.
    outcomes[i] =
        outcomeOf(args, ending, readWhole(fileOf(i, ".out")), readWhole(fileOf(i, ".err")));
    std::error_code ec;
    fs::remove(fileOf(i, ".out"), ec);
    fs::remove(fileOf(i, ".err"), ec);
    finished(i);
  }
  // The progress line must be wiped before the summary is written, or the two would mix on a
  // terminal.
  progress.clear();

  int status = kStatusDone;
  // The call ends with the most severe status of its scenes, so a single failure shows in the exit
  // status however many others succeeded.
  for (const Outcome &o : outcomes)
    status = worseStatus(status, o.status);
  if (args.htmlDir)
    writeOutput((fs::path(*args.htmlDir) / "index.html").string(),
                indexPage(args, scenes, outcomes));
  writeStdout(args.json ? summaryJson(args, scenes, outcomes, status)
                        : summaryText(args, scenes, outcomes, status));
  return status;
}

} // namespace tool
