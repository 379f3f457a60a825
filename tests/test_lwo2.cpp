// LWO2 object files: real files from modelling applications, files of our own writer, and
// broken files that must be refused with the chunk and the byte named.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/basics.h"
#include "tests/support/file_fixtures.h"

namespace {

using standin::InputError;
using standin::loadObjectFile;
using standin::ObjectLayer;
using standin::Polygon;

using testkit::kBnwt;
using testkit::kBone;
using testkit::kColr;
using testkit::kFace;
using testkit::kPart;
using testkit::kSurf;

// Files written by other modelling applications (see tests/fixtures/lwo/README.md).
std::string outside(const char *name) {
  return std::string(PELLION2_SOURCE_DIR) + "/tests/fixtures/lwo/" + name;
}

// Big-endian pieces of hand-made files.
std::string u2(std::uint32_t v) {
  // The braces build a string of exactly two characters, high byte first. The cast to char keeps
  // eight bits, so anything above 0xFFFF loses its top bits: callers must pass values that fit in
  // two bytes. u2(0xFF00) gives FF 00.
  return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}
// Two halves through u2, the high one first: 70000 is 0x00011170 and becomes 00 01 11 70.
std::string u4(std::uint32_t v) {
  return u2(v >> 16) + u2(v & 0xFFFF);
}
std::string f4(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return u4(bits);
}
// The size field holds the body's own length, while an odd body is followed by a zero byte that
// the size leaves out. The body "odd" is written with size 3 and takes 4 bytes, so the next chunk
// starts at an even place.
std::string chunk(const std::string &id, const std::string &body) {
  return id + u4(static_cast<std::uint32_t>(body.size())) + body +
         (body.size() & 1 ? std::string(1, '\0') : std::string());
}
// The size counts the four bytes of the type and all the chunks, but not the eight bytes of "FORM"
// and the size itself; a form without chunks claims 4. The first chunk therefore stands at byte
// 12, from which the byte numbers expected below are counted.
std::string form(const std::string &type, const std::string &chunks) {
  return "FORM" + u4(static_cast<std::uint32_t>(chunks.size() + 4)) + type + chunks;
}
// A zero ends the text and a second one is added when the length would be odd: "A" takes 2 bytes,
// "Bee" 4, "Skin" 6, and the empty string 2. Unlike a chunk's pad byte, this one is part of the
// body and is counted in the chunk's size.
std::string s0(const std::string &text) {
  std::string s = text + '\0';
  return s.size() & 1 ? s + '\0' : s;
}
// Number, flags of 0, twelve zero bytes for the pivot point, then the name. With the name "L" the
// body is 2 + 2 + 12 + 2 = 18 bytes and the whole chunk 26.
std::string layr(std::uint32_t number, const std::string &name) {
  return chunk("LAYR", u2(number) + u2(0) + std::string(12, '\0') + s0(name));
}
// Point i is (i, 0.5, -1), so the points differ only in x and a test can tell which one it got.
// Each takes 12 bytes: two points make a chunk of 8 + 24 = 32 bytes.
std::string pnts(int count) {
  std::string body;
  for (int i = 0; i < count; ++i)
    body += f4(static_cast<float>(i)) + f4(0.5f) + f4(-1.0f);
  return chunk("PNTS", body);
}

// The bytes go through a real file because the loader takes a path. The directory object lives
// until the load has finished, and the layers come back by value.
std::vector<ObjectLayer> readBytes(const std::string &bytes, const std::string &name = "t.lwo") {
  testkit::TempDir dir;
  return loadObjectFile(dir.write(name, bytes));
}

TEST(Lwo2, ReadsBoxuv) {
  const auto layers = loadObjectFile(outside("boxuv.lwo"));
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].number, 0);
  EXPECT_EQ(layers[0].name, "");
  EXPECT_EQ(layers[0].mesh.points.size(), 24u);
  ASSERT_EQ(layers[0].mesh.polygons.size(), 6u);
  // Comparing the whole tag map also fails on a tag type that should not be there, not just on a
  // wrong surface name.
  for (const Polygon &p : layers[0].mesh.polygons) {
    EXPECT_EQ(p.type, kFace);
    EXPECT_EQ(p.points.size(), 4u);
    EXPECT_EQ(p.tags, (std::map<std::uint32_t, std::string>{{kSurf, "boxSurface"}}));
  }
}

TEST(Lwo2, ReadsRoomWithTwoTagTypes) {
  const auto layers = loadObjectFile(outside("room.lwo"));
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].name, "Graphics");
  ASSERT_EQ(layers[0].mesh.polygons.size(), 6u);
  // One polygon carries a tag of each type here, so the second PTAG chunk must add to the map that
  // the first one began and not replace it.
  EXPECT_EQ(layers[0].mesh.polygons[5].tags,
            (std::map<std::uint32_t, std::string>{{kColr, "DkBlu"}, {kSurf, "Default"}}));
}

TEST(Lwo2, ReadsHierarchyLayersInFileOrder) {
  const auto layers = loadObjectFile(outside("hierarchy.lwo"));
  ASSERT_EQ(layers.size(), 4u);
  // The numbers run 3, 4, 2, 1: a reader that sorted the layers by number would fail here.
  const std::vector<std::pair<int, std::string>> expected = {
      {3, "ChildOfRoot0"}, {4, "RootOfHierarchy"}, {2, "GrandChildOfRoot0"}, {1, "ChildOfRoot1"}};
  const std::vector<std::size_t> points = {8, 266, 8, 8}, polygons = {6, 288, 6, 6};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layers[i].number, expected[i].first);
    EXPECT_EQ(layers[i].name, expected[i].second);
    EXPECT_EQ(layers[i].mesh.points.size(), points[i]);
    EXPECT_EQ(layers[i].mesh.polygons.size(), polygons[i]);
    // Point indexes count within their own layer. In the layers of 8 points an index that had been
    // counted through the whole file would soon pass the limit.
    for (const Polygon &p : layers[i].mesh.polygons)
      for (std::uint32_t v : p.points)
        EXPECT_LT(v, points[i]);
  }
  // The tag strings belong to the whole file while the polygons belong to a layer, so two
  // different layers are checked for the right name.
  EXPECT_EQ(layers[1].mesh.polygons[0].tags.at(kSurf), "Default");
  EXPECT_EQ(layers[3].mesh.polygons[0].tags.at(kSurf), "RedBox");

  // The same file as a scene: one object for each layer, in the same order, with all of them
  // selected. s.objects holds places in s.items, hence the double indexing.
  const standin::Scene s = standin::sceneFromObjectFile(outside("hierarchy.lwo"));
  ASSERT_EQ(s.objects.size(), 4u);
  EXPECT_EQ(s.items[s.objects[1]].name, "RootOfHierarchy");
  EXPECT_EQ(s.items[s.objects[2]].mesh->points.size(), 8u);
  EXPECT_EQ(s.selection, s.objects);
}

// The real LWO3 file: its three layers as LWO2 holds them, its surface FORM stepped over.
TEST(Lwo2, ReadsTheLayersOfAnLwo3File) {
  // readObject gives the format found along with the layers; loadObjectFile, used by most tests
  // here, gives the layers alone.
  const standin::ObjectFile file =
      standin::readObject(outside("Cube03-ParentedLayers-PivotPoints_LWO3.lwo"));
  EXPECT_EQ(file.format, standin::ObjectFormat::Lwo3);
  ASSERT_EQ(file.layers.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ObjectLayer &layer = file.layers[i];
    // The layers count from 0 but their names from 1, so layer 0 is "Cube_1".
    EXPECT_EQ(layer.number, static_cast<std::int32_t>(i));
    EXPECT_EQ(layer.name, "Cube_" + std::to_string(i + 1));
    EXPECT_EQ(layer.mesh.points.size(), 8u);
    ASSERT_EQ(layer.mesh.polygons.size(), 6u);
    for (const Polygon &p : layer.mesh.polygons) {
      EXPECT_EQ(p.type, kFace);
      EXPECT_EQ(p.points.size(), 4u);
      EXPECT_EQ(p.tags,
                (std::map<std::uint32_t, std::string>{{kColr, "DkBlu"}, {kSurf, "Default"}}));
    }
  }
}

// The real LWOB file: one layer of points and faces, with no tags.
TEST(Lwo2, ReadsThePointsAndFacesOfAnLwobFile) {
  const standin::ObjectFile file = standin::readObject(outside("ConcavePolygon_LWOB.lwo"));
  EXPECT_EQ(file.format, standin::ObjectFormat::Lwob);
  ASSERT_EQ(file.layers.size(), 1u);
  const ObjectLayer &layer = file.layers[0];
  // This file's single layer has number 0 and an empty name, the same values the reader gives to
  // LWO2 geometry that comes before any LAYR.
  EXPECT_EQ(layer.number, 0);
  EXPECT_EQ(layer.name, "");
  EXPECT_EQ(layer.mesh.points.size(), 64u);
  ASSERT_EQ(layer.mesh.polygons.size(), 1u);
  EXPECT_EQ(layer.mesh.polygons[0].type, kFace);
  // 66 corners over 64 points means that some points are used more than once. The reader must keep
  // the repeats and must not take a count above the number of points for an error.
  EXPECT_EQ(layer.mesh.polygons[0].points.size(), 66u);
  EXPECT_TRUE(layer.mesh.polygons[0].tags.empty());
}

// LWOB and LWLO as LightWave 5 writes them: two-byte indexes, a surface number after each
// face (a negative one followed by a count of detail polygons, which are read as faces), no
// tags read; LWLO's layers of number, flags and name.
TEST(Lwo2, ReadsLwobAndLwloFilesOfEveryShape) {
  // The second face ends with 0xFFFE, which is -2 as a signed number, so the next word, 1, counts
  // its detail polygons; the detail itself is 2 points, 2 and 0, and surface 2. A reader that
  // missed the sign would take that 1 for the point count of a new face. PTAG and TAGS are there
  // to show that they leave no tags in these formats.
  const std::string faces = chunk("SRFS", s0("A") + s0("B")) +
                            chunk("POLS", u2(3) + u2(0) + u2(1) + u2(2) + u2(1) + // a face
                                              u2(2) + u2(1) + u2(2) + u2(0xFFFE) + u2(1) + u2(2) +
                                              u2(2) + u2(0) + u2(2)) + // one detail
                            chunk("PTAG", "SURF" + u2(0) + u2(0)) +
                            chunk("TAGS", s0("T"));
  // The LAYR after the geometry must not start a second layer in an LWOB file, hence one layer
  // below.
  const auto lwob = readBytes(form("LWOB", pnts(3) + faces + layr(4, "ignored")));
  ASSERT_EQ(lwob.size(), 1u);
  ASSERT_EQ(lwob[0].mesh.polygons.size(), 3u);
  EXPECT_EQ(lwob[0].mesh.polygons[1].points, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(lwob[0].mesh.polygons[2].points, (std::vector<std::uint32_t>{2, 0}));
  for (const Polygon &p : lwob[0].mesh.polygons) {
    EXPECT_EQ(p.type, kFace);
    EXPECT_TRUE(p.tags.empty());
  }
  // LWLO's LAYR has no pivot point between flags and name, so layr() cannot be used: its twelve
  // zero bytes would be read as an empty name.
  const auto layer = [](std::uint32_t number, const std::string &name) {
    return chunk("LAYR", u2(number) + u2(0) + s0(name));
  };
  const auto lwlo =
      readBytes(form("LWLO", layer(1, "Base") + pnts(3) + faces + layer(2, "Top") + pnts(1)));
  ASSERT_EQ(lwlo.size(), 2u);
  EXPECT_EQ(lwlo[0].number, 1);
  EXPECT_EQ(lwlo[0].name, "Base");
  EXPECT_EQ(lwlo[0].mesh.polygons.size(), 3u);
  EXPECT_EQ(lwlo[1].number, 2);
  EXPECT_EQ(lwlo[1].name, "Top");
  EXPECT_EQ(lwlo[1].mesh.points.size(), 1u);
}

// LWO3 lays out the geometry as LWO2 does, with surfaces, clips and envelopes in nested FORMs
// whose sub-chunks have four-byte sizes: those are stepped over by their size.
TEST(Lwo2, ReadsLwo3AsLwo2AroundItsNestedForms) {
  // The 70000 bytes of NODS do not fit a two-byte size, so a reader that went into the surface
  // with LWO2's short sub-chunk sizes would lose its place. The nested FORM inside shows that the
  // outer size alone decides where the next chunk starts.
  const std::string nested = chunk("FORM", "SURF" + chunk("    ", s0("Skin") + s0("")) +
                                               chunk("NODS", std::string(70000, 'x')) +
                                               chunk("FORM", "NODS" + chunk("VERS", u4(1))));
  // One surface form stands between PNTS and POLS and another form comes last, so geometry must be
  // picked up again after a form and the file must also end properly on one. PTAG names tag 1,
  // "Arm", and not the first string, so an index that is ignored shows up.
  const std::string body = chunk("TAGS", s0("Skin") + s0("Arm")) + layr(0, "Body") + pnts(3) +
                           chunk("BBOX", std::string(24, '\0')) + nested +
                           chunk("POLS", "BONE" + u2(2) + u2(0) + u2(1)) +
                           chunk("PTAG", "PART" + u2(0) + u2(1)) +
                           chunk("FORM", "CLIP" + chunk("    ", u4(1)));
  const auto three = readBytes(form("LWO3", body));
  // The same body under the LWO2 type serves as the reference: the points and indexes of both
  // readings must agree.
  const auto two = readBytes(form("LWO2", body));
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0].name, "Body");
  ASSERT_EQ(three[0].mesh.polygons.size(), 1u);
  EXPECT_EQ(three[0].mesh.polygons[0].type, kBone);
  EXPECT_EQ(three[0].mesh.polygons[0].tags.at(kPart), "Arm");
  EXPECT_EQ(three[0].mesh.points, two[0].mesh.points);
  EXPECT_EQ(three[0].mesh.polygons[0].points, two[0].mesh.polygons[0].points);
}

TEST(Lwo2, WriterOutputReadsBack) {
  std::vector<ObjectLayer> layers(2);
  layers[0].number = 7;
  // The name holds a byte above 0x7F, which must come back as it was. The letter after it is
  // written as \x65 because a plain e would be taken as one more hex digit of \x83.
  layers[0].name = "Skeleton \x83\x65";
  layers[0].mesh.points = {{0, 0, 0}, {0, 1.5f, 0}, {0.1f, 2, -3}, {1e-30f, -0.0f, 4}};
  // Faces and bones alternate in the runs face, two bones, face, bone, so a writer that gathered
  // the polygons by type would change their order. "Skin" and "Thigh" each serve two tag types,
  // and one face has no tags at all, which must read back as an empty map.
  layers[0].mesh.polygons = {
      {kFace, {0, 1, 2}, {{kSurf, "Skin"}}},
      {kBone, {0, 1}, {{kPart, "Thigh"}, {kBnwt, "Thigh"}}},
      {kBone, {1, 2}, {{kPart, "Shin_G"}}},
      {kFace, {1, 2, 3}, {}},
      {kBone, {2, 3}, {{kPart, "Skin"}, {kBnwt, "Foot"}}},
  };
  layers[1].number = 0; // a layer with nothing in it
  const std::string bytes = standin::writeObjectFile(layers);
  EXPECT_EQ(bytes.size() % 2, 0u);
  const auto back = readBytes(bytes);
  ASSERT_EQ(back.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back[i].number, layers[i].number);
    EXPECT_EQ(back[i].name, layers[i].name);
    // Floats are compared exactly: they are stored as their bits, so 0.1f and 1e-30f must not
    // change at all. Note that == takes -0.0f and 0.0f as equal.
    EXPECT_EQ(back[i].mesh.points, layers[i].mesh.points);
    ASSERT_EQ(back[i].mesh.polygons.size(), layers[i].mesh.polygons.size());
    for (std::size_t p = 0; p < layers[i].mesh.polygons.size(); ++p) {
      EXPECT_EQ(back[i].mesh.polygons[p].type, layers[i].mesh.polygons[p].type) << p;
      EXPECT_EQ(back[i].mesh.polygons[p].points, layers[i].mesh.polygons[p].points) << p;
      EXPECT_EQ(back[i].mesh.polygons[p].tags, layers[i].mesh.polygons[p].tags) << p;
    }
  }
}

// A point index below 0xFF00 is stored in two bytes; from 0xFF00 on it takes four, of which the
// first is 0xFF. The indexes here lie on both sides of that limit.
TEST(Lwo2, LargeIndexesTakeTheLongForm) {
  std::vector<ObjectLayer> layers(1);
  // 0xFF05 points make 0xFF04 the highest valid index, which the last bone uses.
  layers[0].mesh.points.resize(0xFF05);
  for (std::size_t i = 0; i < layers[0].mesh.points.size(); ++i)
    layers[0].mesh.points[i] = {static_cast<float>(i), 0, 0};
  // Six bones, starting at 0xFEFE to 0xFF03: the first has two short indexes, the second one of
  // each form (0xFEFF, 0xFF00), the others two long ones. Each has its start as its tag, so a
  // polygon out of place is noticed.
  for (std::uint32_t i = 0xFEFE; i < 0xFF04; ++i)
    layers[0].mesh.polygons.push_back({kBone, {i, i + 1}, {{kPart, std::to_string(i)}}});
  const auto back = readBytes(standin::writeObjectFile(layers));
  ASSERT_EQ(back[0].mesh.polygons.size(), 6u);
  EXPECT_EQ(back[0].mesh.polygons[5].points, (std::vector<std::uint32_t>{0xFF03, 0xFF04}));
  EXPECT_EQ(back[0].mesh.polygons[2].tags.at(kPart), std::to_string(0xFF00));
}

TEST(Lwo2, HandMadeFilesOfUnusualShape) {
  // Geometry before any LAYR, an odd-sized unknown chunk, two POLS in one layer whose tags
  // each index their own chunk, and a long-form point index below 0xFF00.
  const std::string body =
      chunk("TAGS", s0("A") + s0("Bee")) + pnts(3) + chunk("ZZZZ", "odd") +
      chunk("POLS", "FACE" + u2(3) + u2(0) + u2(1) + u2(2)) +
      chunk("PTAG", "SURF" + u2(0) + u2(1)) +
      chunk("POLS", "BONE" + u2(2) + u4(0xFF000001) + u2(2) + u2(2) + u2(0) + u2(1)) +
      chunk("PTAG", "PART" + u2(1) + u2(0)) + layr(9, "Second") + pnts(1);
  // The geometry before LAYR must open a layer of its own with number 0, and the later LAYR must
  // start a second one and not rename the first.
  const auto layers = readBytes(form("LWO2", body));
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].number, 0);
  EXPECT_EQ(layers[0].mesh.points.size(), 3u);
  EXPECT_EQ(layers[0].mesh.points[2], (std::array<float, 3>{2.0f, 0.5f, -1.0f}));
  ASSERT_EQ(layers[0].mesh.polygons.size(), 3u);
  EXPECT_EQ(layers[0].mesh.polygons[0].tags.at(kSurf), "Bee");
  // The long form FF 00 00 01 is index 1, although two bytes would have held it: the first byte
  // decides the form, not the size of the value.
  EXPECT_EQ(layers[0].mesh.polygons[1].points, (std::vector<std::uint32_t>{1, 2}));
  // The second PTAG gives polygon 1 the tag 0. Counted from the POLS just before it, that is the
  // layer's third polygon, so "A" lands there; counted from the start of the layer it would have
  // landed on this one.
  EXPECT_TRUE(layers[0].mesh.polygons[1].tags.empty());
  EXPECT_EQ(layers[0].mesh.polygons[2].tags.at(kPart), "A");
  EXPECT_EQ(layers[0].mesh.polygons[2].type, kBone);
  EXPECT_EQ(layers[1].number, 9);
  EXPECT_EQ(layers[1].name, "Second");

  // A layer without a name takes the file's base name as an object.
  testkit::TempDir dir;
  const standin::Scene s =
      standin::sceneFromObjectFile(dir.write("Robot Arm.lwo", form("LWO2", layr(0, "") + pnts(2))));
  ASSERT_EQ(s.objects.size(), 1u);
  EXPECT_EQ(s.items[s.objects[0]].name, "Robot Arm");
}

// One file that must be refused. The pieces are looked for separately, so a message may be
// reworded around them.
struct Broken {
  const char *what;
  std::string bytes;
  std::vector<std::string> named; // pieces the message must hold besides the file name
};

// The expected bytes follow from the sizes of the helpers. In an LWOB file with two points PNTS
// takes 12 to 44, so POLS is at 44 and its body at 52; after the count at 52 and index 0 at 54,
// the bad index is at 56. In LWO2 the body starts with a four-byte type: POLS at 84, type at 92,
// count at 96, and the third index at 102. A change to a helper's layout moves these numbers.
std::vector<Broken> brokenFiles() {
  const std::string tags = chunk("TAGS", s0("Skin"));
  const std::string start = tags + layr(0, "L") + pnts(2); // TAGS 12..26, LAYR 26..52, PNTS 52..84
  return {
      {"empty", "", {"not an IFF file"}},
      {"RIFF", "RIFF" + u4(4) + "WAVE", {"not an IFF file"}},
      {"other FORM", form("ILBM", ""), {"not a LightWave object file", "'ILBM'", "byte 8"}},
      {"LWOB point index out of range",
       form("LWOB", pnts(2) + chunk("POLS", u2(2) + u2(0) + u2(2) + u2(1))),
       {"chunk POLS at byte 44", "point index 2 is out of range (the object has 2 points)",
        "byte 56"}},
      {"LWOB face without its surface",
       form("LWOB", pnts(2) + chunk("POLS", u2(2) + u2(0) + u2(1))),
       {"chunk POLS at byte 44", "cut short", "byte 58"}},
      {"LWOB detail count missing",
       form("LWOB", pnts(2) + chunk("POLS", u2(1) + u2(0) + u2(0xFFFF))),
       {"chunk POLS at byte 44", "cut short", "byte 58"}},
      {"LWLO layer name not ended",
       form("LWLO", chunk("LAYR", u2(1) + u2(0) + "Top")),
       {"chunk LAYR at byte 12", "zero byte"}},
      {"LWO3 cut short",
       form("LWO3", tags + "PNTS" + u4(24) + std::string(12, '\0')),
       {"chunk PNTS at byte 26", "cut short"}},
      {"FORM past the end", "FORM" + u4(100) + "LWO2" + tags, {"cut short", "FORM"}},
      {"chunk past the end",
       form("LWO2", tags + "PNTS" + u4(24) + std::string(12, '\0')),
       {"chunk PNTS at byte 26", "cut short"}},
      {"half a chunk header", form("LWO2", tags + "PNT"), {"cut short", "byte 26"}},
      {"unknown chunk past the end",
       form("LWO2", tags + "VMAP" + u4(1000) + "WGHT" + u2(1) + s0("Thigh")),
       {"chunk VMAP at byte 26", "claims 1000 bytes, past the end of the file"}},
      {"PNTS not a multiple of 12",
       form("LWO2", tags + chunk("PNTS", std::string(10, '\0'))),
       {"chunk PNTS at byte 26", "multiple of 12"}},
      {"unterminated tag",
       form("LWO2", chunk("TAGS", "Skin")),
       {"chunk TAGS at byte 12", "zero byte"}},
      {"point index out of range",
       form("LWO2", start + chunk("POLS", "FACE" + u2(3) + u2(0) + u2(1) + u2(2))),
       {"chunk POLS at byte 84", "point index 2 is out of range", "byte 102"}},
      {"long point index out of range",
       form("LWO2", start + chunk("POLS", "BONE" + u2(2) + u2(0) + u4(0xFF010000))),
       {"chunk POLS at byte 84", "point index 65536"}},
      {"polygon cut short",
       form("LWO2", start + chunk("POLS", "FACE" + u2(3) + u2(0) + u2(1))),
       {"chunk POLS at byte 84", "cut short", "byte 102"}},
      {"bad polygon type",
       form("LWO2", start + chunk("POLS", std::string("FA\x01E", 4))),
       {"chunk POLS at byte 84", "four-character code"}},
      {"PTAG before POLS",
       form("LWO2", start + chunk("PTAG", "SURF" + u2(0) + u2(0))),
       {"chunk PTAG at byte 84", "before any POLS"}},
      {"PTAG before the new layer's POLS",
       form("LWO2", start + chunk("POLS", "FACE" + u2(2) + u2(0) + u2(1)) + layr(1, "M") + pnts(2) +
                        chunk("PTAG", "SURF" + u2(0) + u2(0))),
       {"chunk PTAG", "before any POLS"}},
      {"polygon index out of range",
       form("LWO2", start + chunk("POLS", "FACE" + u2(2) + u2(0) + u2(1)) +
                        chunk("PTAG", "SURF" + u2(0) + u2(0) + u2(1) + u2(0))),
       {"chunk PTAG at byte 102", "polygon index 1 is out of range", "byte 118"}},
      {"tag index out of range",
       form("LWO2", start + chunk("POLS", "FACE" + u2(2) + u2(0) + u2(1)) +
                        chunk("PTAG", "SURF" + u2(0) + u2(1))),
       {"chunk PTAG at byte 102", "tag index 1 is out of range", "byte 116"}},
  };
}

TEST(Lwo2, RefusesBrokenFilesNamingChunkAndByte) {
  testkit::TempDir dir;
  for (const Broken &b : brokenFiles()) {
    SCOPED_TRACE(b.what);
    const std::string path = dir.write("broken.lwo", b.bytes);
    // Only InputError is caught: an exception of another type leaves the test and fails it.
    try {
      loadObjectFile(path);
      ADD_FAILURE() << "accepted";
    } catch (const InputError &e) {
      const std::string m = e.what();
      // rfind with position 0 can match only at the start, so this checks that the message begins
      // with the path.
      EXPECT_EQ(m.rfind(path + ": ", 0), 0u) << m;
      for (const std::string &piece : b.named)
        EXPECT_NE(m.find(piece), std::string::npos) << "'" << piece << "' not in: " << m;
    }
  }
  // A file that cannot be opened has no chunk or byte to name, so it is checked apart from the
  // list.
  try {
    loadObjectFile(dir.file("missing.lwo"));
    ADD_FAILURE() << "missing file accepted";
  } catch (const InputError &e) {
    EXPECT_NE(std::string(e.what()).find("missing.lwo: cannot open"), std::string::npos);
  }
}

// A file of our own writer, 176 bytes: FORM, TAGS at 12, LAYR at 32, PNTS at 62, POLS (FACE)
// at 106, PTAG at 126, POLS (BONE) at 142, PTAG at 160.
std::string truthfulFile() {
  // The offsets above come from these values. The strings "Skin" and "Thigh" take 6 bytes each, so
  // TAGS is 8 + 12 = 20 bytes, 12 to 32; LAYR is 8 + 16 + 6 = 30, PNTS 8 + 36 = 44, POLS of the
  // face 8 + 4 + 8 = 20, its PTAG 16, POLS of the bone 18 and its PTAG 16, which ends at 176.
  // Changing a name, a point or a polygon here moves the places used in lies().
  std::vector<ObjectLayer> layers(1);
  layers[0].number = 1;
  layers[0].name = "Body";
  layers[0].mesh.points = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  layers[0].mesh.polygons = {{kFace, {0, 1, 2}, {{kSurf, "Skin"}}},
                             {kBone, {0, 1}, {{kPart, "Thigh"}}}};
  return standin::writeObjectFile(layers);
}

// The same file with a size made to lie: the FORM's, a chunk's, or a record's inside a chunk.
struct Lie {
  const char *what;
  std::size_t at;      // where the bytes are replaced
  // Written over as many bytes of the file, so its length and all other offsets stay as they were.
  std::string bytes;   // what they are replaced with
  const char *chunk;   // the chunk named, at its header's byte; null for the FORM
  std::size_t chunkAt; // the header's byte
  std::string reason;  // a piece of the message
  // Zero can stand for "none" because byte 0 belongs to the FORM header and no entry expects it in
  // this form.
  std::size_t byte;    // the byte named at the end, or 0 for none
};

// Each number can be traced in the 176 bytes. A FORM of 164 ends at 8 + 164 = 172, but the last
// PTAG, at 160, runs from 168 to 176. A chunk size of 4294967280 added to 70 in 32 bits would wrap
// to 54 and seem to fit, so the reader's check must not overflow. The count 0xFFFF at 154 has 1023
// in its low ten bits, but only two indexes follow before the chunk ends at 160.
const std::vector<Lie> &lies() {
  static const std::vector<Lie> list = {
      {"FORM past the end of the file", 4, u4(170), nullptr, 0,
       "cut short: the FORM at byte 0 claims 170 bytes but the file holds only 168", 0},
      {"FORM of 2^32 - 1 bytes", 4, u4(0xFFFFFFFF), nullptr, 0,
       "cut short: the FORM at byte 0 claims 4294967295 bytes", 0},
      {"FORM of no bytes", 4, u4(0), nullptr, 0, "the FORM at byte 0 claims 0 bytes, too few", 0},
      {"FORM ending inside its last chunk", 4, u4(164), "PTAG", 160,
       "claims 8 bytes, past the end of the FORM at byte 172", 168},
      {"FORM ending inside a chunk header", 4, u4(156), nullptr, 0,
       "cut short: a chunk header at byte 160 runs past the end of the FORM", 0},
      {"chunk of 2^32 - 16 bytes", 66, u4(0xFFFFFFF0), "PNTS", 62,
       "claims 4294967280 bytes, past the end of the file", 70},
      {"odd PNTS size", 66, u4(35), "PNTS", 62, "the size 35 is not a multiple of 12", 70},
      {"TAGS ending inside its second string", 16, u4(9), "TAGS", 12, "no terminating zero", 26},
      {"LAYR of no bytes", 36, u4(0), "LAYR", 32, "cut short", 40},
      {"LAYR ending inside its name", 36, u4(18), "LAYR", 32, "no terminating zero", 56},
      {"POLS of no bytes", 110, u4(0), "POLS", 106, "cut short", 114},
      {"POLS ending inside a polygon", 110, u4(10), "POLS", 106, "cut short", 124},
      {"vertex count past the end of the chunk", 118, u2(4), "POLS", 106, "cut short", 126},
      {"vertex count of 1023 with every flag", 154, u2(0xFFFF), "POLS", 142, "cut short", 160},
      {"PTAG entry without its tag", 130, u4(6), "PTAG", 126, "cut short", 140},
      {"odd PTAG size", 130, u4(7), "PTAG", 126, "cut short", 140},
      {"long polygon index past the end of the PTAG", 130, u4(6) + "SURF" + u2(0xFF00), "PTAG", 126,
       "cut short", 138},
  };
  return list;
}

TEST(Lwo2, RefusesFilesWhoseSizesLie) {
  testkit::TempDir dir;
  const std::string truthful = truthfulFile();
  // The offsets in lies() are fixed numbers, so a writer that lays the file out differently must
  // stop the test here and not produce misleading failures below.
  ASSERT_EQ(truthful.size(), 176u);
  // The unchanged file must be readable, or the refusals below would prove nothing about the
  // changed size.
  ASSERT_EQ(readBytes(truthful).size(), 1u);
  for (const Lie &lie : lies()) {
    SCOPED_TRACE(lie.what);
    std::string bytes = truthful;
    bytes.replace(lie.at, lie.bytes.size(), lie.bytes);
    const std::string path = dir.write("lying.lwo", bytes);
    try {
      loadObjectFile(path);
      ADD_FAILURE() << "accepted";
    } catch (const InputError &e) {
      const std::string m = e.what();
      // With a chunk to name, the message must begin with path, chunk and header byte, such as
      // "chunk PNTS at byte 62"; for the FORM only the path is required at the start, and the
      // reason holds the rest.
      std::string expected = path + ": ";
      if (lie.chunk != nullptr)
        expected += "chunk " + std::string(lie.chunk) + " at byte " + std::to_string(lie.chunkAt);
      EXPECT_EQ(m.rfind(expected, 0), 0u) << m;
      EXPECT_NE(m.find(lie.reason), std::string::npos) << m;
      if (lie.byte != 0) {
        EXPECT_NE(m.find("(byte " + std::to_string(lie.byte) + ")"), std::string::npos) << m;
      }
    }
  }
}

TEST(Lwo2, WriterRefusesWhatTheFormatCannotHold) {
  std::vector<ObjectLayer> layers(1);
  layers[0].mesh.points = {{0, 0, 0}};
  // The point count shares its two bytes with six flag bits, which leaves ten bits for it: 1023 is
  // the most a polygon can hold and 1024 the first count refused. The indexes are all 0 and valid,
  // so nothing else is wrong.
  layers[0].mesh.polygons = {{kBone, std::vector<std::uint32_t>(1024, 0), {}}};
  EXPECT_THROW(standin::writeObjectFile(layers), InputError);
  // The layer has one point, so index 1 is the first that does not exist.
  layers[0].mesh.polygons = {{kBone, {0, 1}, {}}};
  EXPECT_THROW(standin::writeObjectFile(layers), InputError);
  // A tag is stored up to its zero byte, so "a\0b" would read back as "a". The length 3 is given
  // because a string made from the literal alone would stop at that zero. Both indexes are 0,
  // which keeps the polygon itself valid.
  layers[0].mesh.polygons = {{kBone, {0, 0}, {{kPart, std::string("a\0b", 3)}}}};
  EXPECT_THROW(standin::writeObjectFile(layers), InputError);
  // The bad polygon goes first, so that the layer number is the only reason left to refuse:
  // 0x10000 needs more than the two bytes LAYR has for it.
  layers[0].mesh.polygons.clear();
  layers[0].number = 0x10000;
  EXPECT_THROW(standin::writeObjectFile(layers), InputError);
}

} // namespace

namespace {

// Cut at every length (with the FORM size made to fit) and with bytes changed here and
// there, a real file is read or refused with InputError, never anything worse.
TEST(Lwo2, DamagedFilesAreReadOrRefusedCleanly) {
  const std::string good = testkit::readFile(outside("hierarchy.lwo"));
  // Below, places are taken modulo the size less 12, which would divide by zero for a file of
  // exactly 12 bytes and wrap for a shorter one.
  ASSERT_GT(good.size(), 12u);
  testkit::TempDir dir;
  const std::string path = dir.file("damaged.lwo");
  // Both outcomes, read or refused, pass; another kind of exception, or a crash, fails the test.
  const auto attempt = [&](const std::string &bytes) {
    {
      // The inner block closes the stream, so all bytes are in the file before the loader opens
      // it. The same path is used each time and trunc clears what a longer file left there.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    try {
      loadObjectFile(path);
    } catch (const InputError &) {
    }
  };
  // Lengths 12, 19, 26 and so on, odd and even alike, so that cuts fall in headers, in the middle
  // of numbers and in names.
  for (std::size_t n = 12; n < good.size(); n += 7) {
    std::string cut = good.substr(0, n);
    // The FORM's size leaves out its first 8 bytes: a cut at 12 gets 4, just the type. Without
    // this, the check of the FORM against the file's length would refuse each cut, and the reading
    // of the chunks would not be tried.
    const std::string size = u4(static_cast<std::uint32_t>(n - 8));
    cut.replace(4, 4, size);
    attempt(cut);
  }
  // The fixed seed gives the same damage on every run, so a failure can be repeated.
  testkit::SeededNumbers numbers{12345};
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    for (int k = 0; k < 4; ++k) {
      // One number gives both place and value: the low eight bits are the new byte, the bits above
      // choose where it goes. The 12 is added so that "FORM", its size and the type stay intact
      // and the damage reaches the chunks. Four draws may hit the same place or write the byte
      // already there, so a round changes at most four bytes.
      const std::uint32_t r = numbers.next();
      const std::size_t at = 12 + (r >> 8) % (bytes.size() - 12);
      bytes[at] = static_cast<char>(r & 0xFF);
    }
    attempt(bytes);
  }
}

} // namespace
