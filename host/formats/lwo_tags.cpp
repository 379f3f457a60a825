// Polygon tags renamed in an object file, every other byte kept: the TAGS strings the
// renamed tags alone use are rewritten where they stand, and new strings are added for tags
// that share theirs with others, their PTAG entries pointed at them.
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "host/formats/internal/object_tags.h"
#include "host/formats/lwo2.h"
#include "host/model/fourcc.h"

namespace standin {
namespace {

void putU2(std::string &out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<char>((v >> 8) & 0xFF);
  out[at + 1] = static_cast<char>(v & 0xFF);
}

void appendU4(std::string &out, std::uint64_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((v >> shift) & 0xFF);
}

std::uint64_t u4(const std::string &bytes, std::size_t at) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

void appendS0(std::string &out, const std::string &text) {
  out += text;
  out += '\0';
  if ((text.size() + 1) & 1)
    out += '\0';
}

using TagKey = std::tuple<std::size_t, std::size_t, std::uint32_t>; // layer, polygon, type

} // namespace

std::string renamePolygonTags(const std::string &bytes, const std::string &path,
                              const std::vector<PolygonTagRename> &renames) {
  const ObjectTagPlaces places = readObjectTagPlaces(bytes, path);
  std::map<TagKey, std::string> wanted;
  for (const PolygonTagRename &r : renames) {
    if (r.text.find('\0') != std::string::npos)
      throw InputError(path + ": the new " + fourCCText(r.type) + " name of polygon " +
                       std::to_string(r.polygon) + " holds a zero byte");
    wanted[{r.layer, r.polygon, r.type}] = r.text;
  }

  // The new text of each PTAG entry renamed, and of each string only renamed entries use.
  const std::vector<PolygonTagPlace> &entries = places.polygonTags;
  std::vector<const std::string *> entryText(entries.size(), nullptr);
  std::map<TagKey, bool> found;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PolygonTagPlace &e = entries[i];
    const auto it = wanted.find({e.layer, e.polygon, e.type});
    if (it != wanted.end()) {
      entryText[i] = &it->second;
      found[it->first] = true;
    }
  }
  for (const auto &[key, text] : wanted)
    if (!found.count(key))
      throw InputError(path + ": polygon " + std::to_string(std::get<1>(key)) + " of layer " +
                       std::to_string(std::get<0>(key) + 1) + " has no " +
                       fourCCText(std::get<2>(key)) + " tag to rename");

  const std::size_t stringCount = places.tags.size();
  std::vector<const std::string *> inPlace(stringCount, nullptr);
  std::vector<char> shared(stringCount, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint32_t t = entries[i].tag;
    if (entryText[i] == nullptr)
      shared[t] = 1;
    else if (inPlace[t] == nullptr)
      inPlace[t] = entryText[i];
    else if (*inPlace[t] != *entryText[i])
      shared[t] = 1;
  }
  // A surface is known by its name among the strings, not by an index: its string stays.
  for (std::size_t t = 0; t < stringCount; ++t)
    for (const std::string &surface : places.surfaces)
      if (places.tags[t].text == surface)
        shared[t] = 1;

  // Entries whose string others use too point at a string of their own, added at the end.
  std::string source = bytes;
  std::vector<std::string> added;
  std::map<std::string, std::size_t> addedIndex;
  std::size_t earliestRepointed = std::string::npos;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entryText[i] == nullptr || !shared[entries[i].tag])
      continue;
    const auto [it, fresh] = addedIndex.emplace(*entryText[i], stringCount + added.size());
    if (fresh)
      added.push_back(*entryText[i]);
    if (it->second > 0xFFFF)
      throw InputError(path + ": renaming needs more than 65536 tag strings, which PTAG's "
                              "two-byte indexes cannot reach");
    putU2(source, entries[i].at, static_cast<std::uint32_t>(it->second));
    earliestRepointed = std::min(earliestRepointed, entries[i].at);
  }
  for (std::size_t t = 0; t < stringCount; ++t)
    if (shared[t])
      inPlace[t] = nullptr;

  const std::vector<TagsChunkPlace> &chunks = places.tagChunks;
  if (!added.empty() && !chunks.empty() && chunks.back().at > earliestRepointed)
    throw InputError(path + ": the TAGS chunk at byte " + std::to_string(chunks.back().at) +
                     " comes after polygon tags that would name the strings added to it");

  std::string out;
  out.reserve(bytes.size() + 64);
  std::size_t copied = 0;
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    const TagsChunkPlace &c = chunks[k];
    const std::size_t last = k + 1 < chunks.size() ? chunks[k + 1].firstTag : stringCount;
    std::string body;
    for (std::size_t t = c.firstTag; t < last; ++t) {
      const TagStringPlace &s = places.tags[t];
      if (inPlace[t] != nullptr)
        appendS0(body, *inPlace[t]);
      else
        body.append(source, s.begin, s.end - s.begin);
    }
    if (k + 1 == chunks.size())
      for (const std::string &text : added)
        appendS0(body, text);
    out.append(source, copied, c.at - copied);
    out += "TAGS";
    appendU4(out, body.size());
    out += body;
    if (body.size() & 1)
      out += '\0';
    copied = c.at + 8 + c.size + (c.size & 1);
  }
  out.append(source, copied, std::string::npos);

  // The FORM grows or shrinks by what the TAGS chunks did; bytes past it stay.
  const std::uint64_t form = u4(bytes, 4) + std::uint64_t{out.size()} - bytes.size();
  if (form > 0xFFFFFFFFu)
    throw InputError(path + ": the renamed object would pass the 4 GiB a FORM can hold");
  std::string size;
  appendU4(size, form);
  out.replace(4, 4, size);
  return out;
}

} // namespace standin
