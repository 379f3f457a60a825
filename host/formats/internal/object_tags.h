// Where an object file keeps its polygon tags: the TAGS strings and every PTAG entry, by
// byte, as the reader met them. What a rewrite of the names needs to change those bytes and
// no other.
#ifndef PELLION2_HOST_FORMATS_INTERNAL_OBJECT_TAGS_H
#define PELLION2_HOST_FORMATS_INTERNAL_OBJECT_TAGS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct TagsChunkPlace {
  std::size_t at = 0;       // the chunk's header
  std::size_t size = 0;     // its body's size, as the header gives it
  std::size_t firstTag = 0; // its first string's index among all the file's strings
};

struct TagStringPlace {
  std::string text;
  std::size_t begin = 0, end = 0; // its bytes, terminating zero and pad included
};

struct PolygonTagPlace {
  std::size_t layer = 0;   // index among the layers read, in file order
  std::size_t polygon = 0; // index among its layer's polygons
  std::uint32_t type = 0;  // the tag type (PART, SURF, ...)
  std::uint32_t tag = 0;   // the index of its string
  std::size_t at = 0;      // the byte of its two-byte tag index
};

struct ObjectTagPlaces {
  std::vector<TagsChunkPlace> tagChunks;
  std::vector<TagStringPlace> tags;
  std::vector<PolygonTagPlace> polygonTags;
  std::vector<std::string> surfaces; // the names of the surfaces the file describes
};

// The places of a file that the reader takes (throws InputError as readObject does).
ObjectTagPlaces readObjectTagPlaces(const std::string &bytes, const std::string &path);

} // namespace standin

#endif
