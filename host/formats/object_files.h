// The object files a Layout scene loads, found as Layout finds them: a relative path in the
// content directory (given, or the nearest folder at or above the scene in which the scene's
// relative paths are found), a path of another machine by its tail; and one record of what
// became of each.
#ifndef PELLION2_HOST_FORMATS_OBJECT_FILES_H
#define PELLION2_HOST_FORMATS_OBJECT_FILES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/lwo2.h"
#include "host/model/scene.h"

namespace standin {

// The kinds of path a scene may name an object file by, once backslashes are slashes.
enum class ObjectPathKind : std::uint8_t {
  Relative, // "Objects/arm.lwo": relative to the content directory
  Rooted,   // "/home/ann/arm.lwo"
  Drive,    // "T:/mib/head.lwo", "I:fra/3D/x.lwo" (the host's platform-neutral form)
  Share,    // "//host/share/x.lwo"
};
ObjectPathKind objectPathKind(std::string_view path);
// The path's folders and file name after its drive, share host or root, longest tail first
// ("mib/malone/head.lwo", "malone/head.lwo", "head.lwo"), with slashes; "." and empty parts
// left out, and no tail that holds "..".
std::vector<std::string> pathTails(std::string_view path);

// Where the content directory came from.
enum class ContentFrom : std::uint8_t {
  None,        // not given, and no folder at or above the scene holds a relative path of it
  Given,       // --content
  SceneFolder, // the scene's own folder
  Above,       // a folder above the scene
};
struct ContentDirectory {
  std::string path; // with slashes; empty for None
  ContentFrom from = ContentFrom::None;
};

// The content directory: the one given, else of the folders from the scene's up to the root,
// the one in which the most of the relative paths are found (the nearest of those alike).
ContentDirectory findContentDirectory(const std::string &sceneFolder, const std::string &given,
                                      const std::vector<std::string> &relativePaths);

// How a file was found.
enum class ObjectPlace : std::uint8_t {
  AsWritten,     // an absolute path, there as written
  Content,       // a relative path, in the content directory
  SceneFolder,   // a relative path, beside the scene
  ParentFolder,  // a relative path, in the scene's parent folder
  ContentByTail, // a path of another machine, by its tail in the content directory
  SceneByTail,   // ... beside the scene
  ParentByTail,  // ... in the scene's parent folder
};
std::string_view objectPlaceText(ObjectPlace place); // "in the content directory", ...

enum class ObjectOutcome : std::uint8_t {
  Loaded,     // found and read, the layer taken
  NotFound,   // in none of the places looked in
  Unreadable, // found, but not an object file that can be read, or without the layer
};

// What became of one object file a scene loads: kept with the scene's document, for the
// warnings, the run's summary, and the plan.
struct ObjectFileRecord {
  Handle object = kNoItem;
  std::size_t line = 0;   // the LoadObject line, from 0
  std::string path;       // as read, and as written back
  std::int32_t layer = 0; // the LAYR number taken
  ObjectOutcome outcome = ObjectOutcome::NotFound;
  std::optional<ObjectFormat> format; // the FORM type, once the file was read that far
  std::string foundAt;                // Loaded and Unreadable: the file taken
  ObjectPlace place = ObjectPlace::AsWritten;
  // NotFound: the names looked for (the path, or its tails) in the folders, in order; the
  // path first as written when it is absolute; everyFolderAbove when no folder up to the
  // root holds it either.
  std::vector<std::string> lookedFor, lookedIn;
  bool triedAsWritten = false, everyFolderAbove = false;
  std::string problem; // Unreadable: the file, the byte and the problem
};

// What the record says after the quoted path: "LWO3, in the content directory: /c/x.lwo",
// "not found (looked for ...)", "not readable: ...".
std::string objectFileText(const ObjectFileRecord &record);

// The words of the run's summary and of the plan: the content directory and where it came
// from ("/c/x (the scene's folder)"); how many files were loaded and left out ("3 (2 loaded,
// 1 left out)"); a record after its line, path and layer ("line 13: "x.lwo" layer 1: LWO2,
// found ..."). Bytes as read: the caller escapes them.
std::string contentDirectoryText(const ContentDirectory &content);
std::string objectFilesCount(const std::vector<ObjectFileRecord> &records);
std::string objectFileLine(const ObjectFileRecord &record);

// Where the file the path names is, looked for in the order above: the record's foundAt and
// place when it is found, else its lookedFor and lookedIn.
void locateObjectFile(ObjectFileRecord &record, const std::string &sceneFolder,
                      const ContentDirectory &content);

} // namespace standin

#endif
