// Reading looks.json: each look's colours and props, checked field by field.
#include "content/looks.h"

#include <cmath>

#include "content/data_reader.h"

namespace sp {
namespace {

using data::Json;
using Reader = data::DataReader;

constexpr std::size_t kMaxLooks = 16;
constexpr std::size_t kMaxPropsPerLook = 8;
constexpr float kMinPropSize = 0.1f;
constexpr float kMaxPropSize = 8;
// A hazard must not melt into what it stands on: the sum of its channels' differences from the
// road, ramp and bridge colours must be at least this.
constexpr float kHazardContrast = 0.45f;

// Channels must lie from 0 to 1; alpha is not read and is set to 1. On failure out keeps its old
// value.
bool ReadColour(Reader& r, const Json& j, const std::string& path, const char* key, Color& out) {
  Vec3 c;
  if (!r.Triple(j, path, key, 0, 1, c)) return false;
  out = {c.x, c.y, c.z, 1};
  return true;
}

// Alpha is ignored. With channels from 0 to 1 the result runs from 0 to 3.
float Difference(Color a, Color b) {
  return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

bool ReadProps(Reader& r, const Json& j, const std::string& path, Look& look) {
  const Json* list = r.List(j, path, "props", kMaxPropsPerLook, false);
  // Props are optional: a null list with no error means there are none, and a null list with an
  // error fails the look.
  if (list == nullptr) return r.error().empty();
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Json& p = (*list)[i];
    const std::string here = Reader::At(Reader::Join(path, "props"), i);
    if (!r.Object(p, here) || !r.OnlyKeys(p, here, {"name", "shape", "size", "colour"}))
      return false;
    LookProp prop;
    if (!r.Text(p, here, "name", prop.name) || !r.Shape(p, here, prop.shape)) return false;
    if (!r.Triple(p, here, "size", kMinPropSize, kMaxPropSize, prop.size) ||
        !ReadColour(r, p, here, "colour", prop.colour))
      return false;
    look.props.push_back(prop);
  }
  return true;
}

bool ReadLook(Reader& r, const Json& j, const std::string& path, Look& look) {
  // The chain stops at the first failure, so look may be half filled when this returns false; the
  // caller then drops it.
  if (!r.Object(j, path) ||
      !r.OnlyKeys(j, path,
                  {"name", "sky", "horizon", "ground", "road", "ramp", "bridge", "hazard", "block",
                   "props"}) ||
      !r.Text(j, path, "name", look.name) || !ReadColour(r, j, path, "sky", look.skyTop) ||
      !ReadColour(r, j, path, "horizon", look.skyHorizon) ||
      !ReadColour(r, j, path, "ground", look.ground) ||
      !ReadColour(r, j, path, "road", look.road) || !ReadColour(r, j, path, "ramp", look.ramp) ||
      !ReadColour(r, j, path, "bridge", look.bridge) ||
      !ReadColour(r, j, path, "hazard", look.hazard) ||
      !ReadColour(r, j, path, "block", look.block) || !ReadProps(r, j, path, look))
    return false;
  const std::pair<const char*, Color> under[] = {
      {"road", look.road}, {"ramp", look.ramp}, {"bridge", look.bridge}};
  // A hazard of 0.5, 0.4, 0.4 on a road of 0.3, 0.3, 0.3 differs by 0.2 + 0.1 + 0.1 = 0.4, below
  // 0.45, and is refused. The ground and block colours are not compared.
  for (const auto& [name, colour] : under)
    if (Difference(look.hazard, colour) < kHazardContrast)
      return r.Fail(Reader::Join(path, "hazard"),
                    std::string("is too close to the ") + name +
                        " colour: a hazard must stand out from what it stands on");
  return true;
}

}  // namespace

// The pointer leads into the looks vector, so adding a look can invalidate it.
const Look* LookSet::Find(std::string_view name) const {
  for (const Look& l : looks)
    if (l.name == name) return &l;
  return nullptr;
}

// at() throws on an empty set; LoadLooksText refuses an empty list, so a set it fills has a look
// here.
const Look& LookSet::Default() const { return looks.at(fallback); }

std::string LookSet::Names() const {
  std::string names;
  for (const Look& l : looks) names += (names.empty() ? "\"" : ", \"") + l.name + "\"";
  return names;
}

// Apart from its name, the one look keeps Look's default values. It is built on the first call and
// shared after that.
const LookSet& PlainLooks() {
  static const LookSet plain = [] {
    LookSet set;
    set.looks.push_back({});
    set.looks.back().name = "plain";
    return set;
  }();
  return plain;
}

bool LoadLooksText(const std::string& json, const std::string& fileName, LookSet& looks,
                   std::string& error) {
  Reader r(fileName);
  Json top;
  // Everything is gathered in read, so a failed load leaves the caller's looks as they were.
  LookSet read;
  std::string fallback;
  const Json* list = nullptr;
  if (data::ParseText(r, json, top) && r.OnlyKeys(top, "", {"default", "looks"}) &&
      r.Text(top, "", "default", fallback, false))
    list = r.List(top, "", "looks", kMaxLooks, true);
  if (list != nullptr && list->empty()) r.Fail("looks", "must hold at least one look");
  for (std::size_t i = 0; list != nullptr && r.error().empty() && i < list->size(); ++i) {
    Look look;
    const std::string path = Reader::At("looks", i);
    if (!ReadLook(r, (*list)[i], path, look)) break;
    // Names must be unique because Find returns the first match, which would leave a second look
    // out of reach by name.
    if (read.Find(look.name) != nullptr) {
      r.Fail(Reader::Join(path, "name"), "\"" + look.name + "\" is used twice");
      break;
    }
    read.looks.push_back(std::move(look));
  }
  // Checked after the loop so that the default can name a look anywhere in the list. It is stored
  // as an index: the third look gives 2. With no default given, read.fallback keeps its initial
  // value.
  if (r.error().empty() && !fallback.empty()) {
    const Look* named = read.Find(fallback);
    if (named == nullptr)
      r.Fail("default", "\"" + fallback + "\" is not one of the looks (" + read.Names() + ")");
    else
      read.fallback = static_cast<std::size_t>(named - read.looks.data());
  }
  if (!r.error().empty()) {
    error = r.error();
    return false;
  }
  looks = std::move(read);
  return true;
}

}  // namespace sp
