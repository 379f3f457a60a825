/*
 * Finds which file on this machine a scene's object path means, and puts the result into words.
 * findContentDirectory picks the folder relative paths hang from; locateObjectFile takes that
 * folder, sorts the path with objectPathKind, and tries the folders from foldersFor in order until
 * a regular file turns up. An absolute path that is not there as written is tried by its
 * pathTails. The outcome goes into the ObjectFileRecord, from which objectFileText and
 * objectFileLine build their messages. The search only asks whether files exist and opens none.
 */
#include "host/formats/object_files.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace standin {

namespace {

namespace fs = std::filesystem;

// The kind tests and the splitting below look for '/' alone. Outside Windows a backslash is an
// ordinary character in a file name, so std::filesystem would not split on it either.
std::string slashes(std::string_view path) {
  std::string portable(path);
  std::replace(portable.begin(), portable.end(), '\\', '/');
  return portable;
}

bool isFile(const fs::path &path) {
  // With an error code a missing or forbidden folder answers false; the overload without one would
  // throw and end the search at the first such folder.
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Works on the text alone: "a/./b/../c" becomes "a/c". Paths built in different ways can then be
// compared as strings.
std::string generic(const fs::path &path) {
  return path.lexically_normal().generic_string();
}

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string> &words) {
  std::string text;
  for (std::size_t k = 0; k < words.size(); ++k)
    text += (k == 0 ? "" : k + 1 == words.size() ? " and " : ", ") + words[k];
  return text;
}

// The folders to look in, in order, each once: the content directory (for a relative path
// only when one is known), the scene's folder and its parent.
struct Folder {
  std::string path;
  ObjectPlace place;
};
std::vector<Folder> foldersFor(bool relative, const std::string &sceneFolder,
                               const ContentDirectory &content) {
  std::vector<Folder> folders;
  // The first place to claim a folder keeps it. When the content directory is the scene's own
  // folder, the folder is listed once, as the content directory, and a file there is reported so.
  const auto add = [&](const std::string &path, ObjectPlace place) {
    if (std::none_of(folders.begin(), folders.end(),
                     [&](const Folder &f) { return f.path == path; }))
      folders.push_back({path, place});
  };
  if (content.from != ContentFrom::None)
    add(content.path, relative ? ObjectPlace::Content : ObjectPlace::ContentByTail);
  // A content directory given is where relative paths are, as in Layout.
  if (relative && content.from == ContentFrom::Given)
    return folders;
  add(sceneFolder, relative ? ObjectPlace::SceneFolder : ObjectPlace::SceneByTail);
  // The root is its own parent, so a scene in the root adds no second entry here.
  add(generic(fs::path(sceneFolder).parent_path()),
      relative ? ObjectPlace::ParentFolder : ObjectPlace::ParentByTail);
  return folders;
}

} // namespace

ObjectPathKind objectPathKind(std::string_view path) {
  const std::string portable = slashes(path);
  // Must come before the test for one slash, which a share path would pass too.
  if (portable.size() >= 2 && portable[0] == '/' && portable[1] == '/')
    return ObjectPathKind::Share;
  // "I:fra/x.lwo", with no slash after the colon, is a drive path as well. An empty path passes
  // none of the tests and ends up Relative.
  if (portable.size() >= 2 && portable[1] == ':' &&
      ((portable[0] >= 'A' && portable[0] <= 'Z') || (portable[0] >= 'a' && portable[0] <= 'z')))
    return ObjectPathKind::Drive;
  if (!portable.empty() && portable[0] == '/')
    return ObjectPathKind::Rooted;
  return ObjectPathKind::Relative;
}

std::vector<std::string> pathTails(std::string_view path) {
  std::string portable = slashes(path);
  std::size_t from = 0;
  switch (objectPathKind(portable)) {
  case ObjectPathKind::Share: // the host is no folder
    // In "//host/share/x.lwo" the search from 2 stops at the slash after the host, so "share"
    // stays as the first folder. With no such slash the start is clamped to the end, and there are
    // no tails.
    from = std::min(portable.find('/', 2), portable.size());
    break;
  case ObjectPathKind::Drive:
    from = 2;
    break;
  case ObjectPathKind::Rooted:
  case ObjectPathKind::Relative:
    break;
  }
  std::vector<std::string> parts;
  // The last part ends at the text's end, which puts at one past it and stops the loop. A path
  // ending in a slash gives one more empty part, which is dropped.
  for (std::size_t at = from; at <= portable.size();) {
    const std::size_t end = std::min(portable.find('/', at), portable.size());
    const std::string part = portable.substr(at, end - at);
    if (!part.empty() && part != ".")
      parts.push_back(part);
    at = end + 1;
  }
  std::vector<std::string> tails;
  std::string tail;
  // Built from the file name backwards, each tail one folder longer than the last.
  // "T:/mib/../malone/head.lwo" gives "head.lwo", then "malone/head.lwo", and stops at the "..";
  // the reversal below puts the longest first.
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (*part == "..")
      break;
    tail = tail.empty() ? *part : *part + "/" + tail;
    tails.push_back(tail);
  }
  std::reverse(tails.begin(), tails.end());
  return tails;
}

ContentDirectory findContentDirectory(const std::string &sceneFolder, const std::string &given,
                                      const std::vector<std::string> &relativePaths) {
  if (!given.empty())
    return {given, ContentFrom::Given};
  // A path named by several objects counts once, so the folder with the most different files wins,
  // and count can reach paths.size() to end the climb early.
  const std::set<std::string> paths(relativePaths.begin(), relativePaths.end());
  std::string best;
  std::size_t bestCount = 0;
  for (fs::path folder(sceneFolder); !paths.empty();) {
    std::size_t count = 0;
    for (const std::string &p : paths)
      count += isFile(folder / p) ? 1 : 0;
    // Strictly more: on a tie the folder met first, the one nearer the scene, stays.
    if (count > bestCount) {
      best = generic(folder);
      bestCount = count;
    }
    // The root's parent is the root itself, and a relative folder runs out into an empty path;
    // either one ends the climb.
    const fs::path parent = folder.parent_path();
    if (count == paths.size() || parent == folder || parent.empty())
      break;
    folder = parent;
  }
  if (bestCount == 0)
    return {};
  return {best, best == generic(sceneFolder) ? ContentFrom::SceneFolder : ContentFrom::Above};
}

std::string_view objectPlaceText(ObjectPlace place) {
  switch (place) {
  case ObjectPlace::AsWritten:
    return "as written";
  case ObjectPlace::Content:
    return "in the content directory";
  case ObjectPlace::SceneFolder:
    return "beside the scene";
  case ObjectPlace::ParentFolder:
    return "in the scene's parent folder";
  case ObjectPlace::ContentByTail:
    return "by its tail in the content directory";
  case ObjectPlace::SceneByTail:
    return "by its tail beside the scene";
  case ObjectPlace::ParentByTail:
    return "by its tail in the scene's parent folder";
  }
  return "";
}

std::string objectFileText(const ObjectFileRecord &record) {
  switch (record.outcome) {
  case ObjectOutcome::Loaded:
    // A record whose format was not set is worded as Lwo2.
    return std::string(objectFormatName(record.format.value_or(ObjectFormat::Lwo2))) + ", found " +
           std::string(objectPlaceText(record.place)) + ": " + record.foundAt;
  // With an absolute path tried first, two tails and two folders, this reads "not found (looked
  // for it as written, then for malone/head.lwo and head.lwo in /c and /s)".
  case ObjectOutcome::NotFound: {
    std::string text = "not found (looked for ";
    if (record.triedAsWritten)
      text += "it as written" + std::string(record.lookedFor.empty() ? "" : ", then for ");
    if (!record.lookedFor.empty())
      text += listed(record.lookedFor) + " in " + listed(record.lookedIn);
    if (record.everyFolderAbove)
      text += ", and in every folder above";
    // A path such as "T:/" has no tails; where it was not tried as written either, this stands in
    // for the empty list.
    if (!record.triedAsWritten && record.lookedFor.empty())
      text += "nothing: the path names no file";
    return text + ")";
  }
  case ObjectOutcome::Unreadable:
    return "found " + std::string(objectPlaceText(record.place)) +
           " but not readable: " + record.problem;
  }
  return "";
}

std::string contentDirectoryText(const ContentDirectory &content) {
  switch (content.from) {
  case ContentFrom::None:
    return "none (no folder at or above the scene holds its relative object paths)";
  case ContentFrom::Given:
    return content.path + " (given)";
  case ContentFrom::SceneFolder:
    return content.path + " (the scene's folder)";
  case ContentFrom::Above:
    return content.path + " (found above the scene)";
  }
  return "";
}

std::string objectFilesCount(const std::vector<ObjectFileRecord> &records) {
  const auto loaded = static_cast<std::size_t>(
      std::count_if(records.begin(), records.end(), [](const ObjectFileRecord &record) {
        return record.outcome == ObjectOutcome::Loaded;
      }));
  // Left out covers both NotFound and Unreadable.
  return std::to_string(records.size()) + " (" + std::to_string(loaded) + " loaded, " +
         std::to_string(records.size() - loaded) + " left out)";
}

std::string objectFileLine(const ObjectFileRecord &record) {
  return "line " + std::to_string(record.line + 1) + ": \"" + record.path + "\" layer " +
         std::to_string(record.layer + 1) + ": " + objectFileText(record);
}

void locateObjectFile(ObjectFileRecord &record, const std::string &sceneFolder,
                      const ContentDirectory &content) {
  const std::string portable = slashes(record.path);
  const ObjectPathKind kind = objectPathKind(portable);
  const auto found = [&](const std::string &at, ObjectPlace place) {
    record.foundAt = at;
    record.place = place;
    record.outcome = ObjectOutcome::Loaded; // until it is read
    return true;
  };
  // Cleared first, so a record located a second time does not add to the lists of the first
  // search.
  record.lookedFor.clear();
  record.lookedIn.clear();
  record.triedAsWritten = record.everyFolderAbove = false;
  if (kind == ObjectPathKind::Relative) {
    const std::vector<Folder> folders = foldersFor(true, sceneFolder, content);
    for (const Folder &f : folders)
      if (const fs::path at = fs::path(f.path) / portable; isFile(at))
        return (void)found(generic(at), f.place);
    record.lookedFor.push_back(portable);
    for (const Folder &f : folders)
      record.lookedIn.push_back(f.path);
    // None means that findContentDirectory climbed from the scene's folder without meeting one of
    // the relative paths it was given.
    record.everyFolderAbove = content.from == ContentFrom::None;
    record.outcome = ObjectOutcome::NotFound;
    return;
  }
  // An absolute path of this system, taken as it stands where it is there.
  std::string asWritten;
  if (kind == ObjectPathKind::Rooted)
    asWritten = portable;
#if defined(_WIN32)
  if (kind == ObjectPathKind::Drive) // "C:fra/x.lwo" is "C:/fra/x.lwo"
    asWritten = portable.size() > 2 && portable[2] != '/'
                    ? portable.substr(0, 2) + "/" + portable.substr(2)
                    : portable;
#endif
  // Left empty for a share path, and for a drive path outside Windows: those go straight to their
  // tails.
  if (!asWritten.empty()) {
    record.triedAsWritten = true;
    if (isFile(asWritten))
      return (void)found(asWritten, ObjectPlace::AsWritten);
  }
  // Another machine's path: its tails, longest first, in each folder.
  const std::vector<std::string> tails = pathTails(portable);
  const std::vector<Folder> folders = foldersFor(false, sceneFolder, content);
  // Folders come before tails: "head.lwo" in the first folder is taken ahead of "malone/head.lwo"
  // in the second.
  for (const Folder &f : folders)
    for (const std::string &tail : tails)
      if (const fs::path at = fs::path(f.path) / tail; isFile(at))
        return (void)found(generic(at), f.place);
  record.lookedFor = tails;
  for (const Folder &f : folders)
    record.lookedIn.push_back(f.path);
  record.outcome = ObjectOutcome::NotFound;
}

} // namespace standin
