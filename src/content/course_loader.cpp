#include "content/course_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "content/course_builder.h"
#include "content/course_data.h"
#include "content/data_reader.h"
#include "gameplay/replay.h"
#include "platform/engine/log.h"

namespace sp {
namespace {

using data::Json;
using Reader = data::DataReader;
using data::kMaxAngle;
using data::kMaxCoordinate;

// Bounds that keep a course small enough for the physics and the renderer.
constexpr std::size_t kMaxGeometry = 200;
constexpr std::size_t kMaxHazards = 200;
constexpr std::size_t kMaxCheckpoints = 16;
constexpr std::size_t kMaxRoutePoints = 400;
constexpr std::size_t kMaxProps = 8;
constexpr float kMaxSpeed = 60;
// The completion panel comes 4 s after the finish, so no course can be faster than that; and a
// course whose own bound passes the three-star limit of the result flow is a broken promise.
constexpr double kPanelDelaySeconds = 4;
constexpr double kThreeStarLimitSeconds = 30;

bool ReadPlacement(Reader& r, const Json& top, const char* key, bool required, Vec3& position,
                   float& yaw) {
  const Json* j = r.Member(top, "", key, required);
  if (j == nullptr) return !required;
  return r.Object(*j, key) && r.OnlyKeys(*j, key, {"position", "yawDegrees"}) &&
         r.Position(*j, key, position) && r.Yaw(*j, key, yaw, false);
}

// Optional: the height below which the car has left the course, in the course's frame. It must
// lie below the spawn point, or the car would count as off the course where it starts.
bool ReadFallHeight(Reader& r, const Json& top, CourseData& c) {
  float height = 0;
  if (top.find("fallHeight") == top.end()) return true;
  if (!r.Float(top, "", "fallHeight", -kMaxCoordinate, c.spawnPosition.y - 1, height, false))
    return false;
  c.fallHeight = height;
  return true;
}

// The look the course names, or the default look when it names none.
bool ReadLook(Reader& r, const Json& top, const LookSet& looks, CourseData& c) {
  std::string name;
  if (!r.Text(top, "", "look", name, false)) return false;
  if (name.empty()) {
    c.look = looks.Default();
    return true;
  }
  const Look* look = looks.Find(name);
  if (look == nullptr)
    return r.Fail("look", "\"" + name + "\" is not one of the looks (" + looks.Names() + ")");
  c.look = *look;
  return true;
}

bool ReadGeometry(Reader& r, const Json& top, CourseData& c) {
  const Json* list = r.List(top, "", "geometry", kMaxGeometry, true);
  if (list == nullptr) return false;
  if (list->empty()) return r.Fail("geometry", "must hold at least one piece to drive on");
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Json& g = (*list)[i];
    const std::string path = Reader::At("geometry", i);
    if (!r.Object(g, path) ||
        !r.OnlyKeys(g, path, {"kind", "size", "position", "rotation", "colour"}))
      return false;
    CoursePiece p;
    std::string kind;
    if (!r.Text(g, path, "kind", kind)) return false;
    if (kind == "box")
      p.kind = CoursePiece::Kind::Box;
    else if (kind == "ramp")
      p.kind = CoursePiece::Kind::Ramp;
    else if (kind == "bridge")
      p.kind = CoursePiece::Kind::Bridge;
    else
      return r.Fail(Reader::Join(path, "kind"),
                    "must be \"box\", \"ramp\" or \"bridge\", found \"" + kind + "\"");
    // Without a colour of its own a piece takes its look's colour for its kind.
    const Color own = p.kind == CoursePiece::Kind::Ramp     ? c.look.ramp
                      : p.kind == CoursePiece::Kind::Bridge ? c.look.bridge
                                                            : c.look.road;
    Vec3 colour{own.r, own.g, own.b};
    if (!r.Size(g, path, p.size) || !r.Position(g, path, p.position) ||
        !r.Triple(g, path, "rotation", -kMaxAngle, kMaxAngle, p.rotation, false) ||
        !r.Triple(g, path, "colour", 0, 1, colour, false))
      return false;
    p.colour = {colour.x, colour.y, colour.z, 1};
    c.geometry.push_back(p);
  }
  return true;
}

bool ReadHazards(Reader& r, const Json& top, CourseData& c) {
  const Json* list = r.List(top, "", "hazards", kMaxHazards, false);
  if (list == nullptr) return r.error().empty();
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Json& h = (*list)[i];
    const std::string path = Reader::At("hazards", i);
    if (!r.Object(h, path) || !r.OnlyKeys(h, path, {"shape", "size", "position", "rotation"}))
      return false;
    CourseHazard hz;
    std::string shape;
    if (!r.Text(h, path, "shape", shape)) return false;
    if (shape == "box")
      hz.shape = CourseHazard::Shape::Box;
    else if (shape == "cylinder")
      hz.shape = CourseHazard::Shape::Cylinder;
    else
      return r.Fail(Reader::Join(path, "shape"),
                    "must be \"box\" or \"cylinder\", found \"" + shape + "\"");
    if (!r.Size(h, path, hz.size) || !r.Position(h, path, hz.position) ||
        !r.Triple(h, path, "rotation", -kMaxAngle, kMaxAngle, hz.rotation, false))
      return false;
    c.hazards.push_back(hz);
  }
  return true;
}

bool ReadFinish(Reader& r, const Json& top, CourseData& c) {
  auto it = top.find("finish");
  const Json* f = it == top.end() ? nullptr : &*it;
  if (f == nullptr) return r.Fail("finish", "is missing: every course needs a finish trigger");
  return r.Object(*f, "finish") && r.OnlyKeys(*f, "finish", {"position", "size", "yawDegrees"}) &&
         r.Position(*f, "finish", c.finish.position) && r.Size(*f, "finish", c.finish.size) &&
         r.Yaw(*f, "finish", c.finish.yawDegrees, false);
}

bool ReadCheckpoints(Reader& r, const Json& top, CourseData& c) {
  const Json* list = r.List(top, "", "checkpoints", kMaxCheckpoints, false);
  if (list == nullptr) return r.error().empty();
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Json& j = (*list)[i];
    const std::string path = Reader::At("checkpoints", i);
    if (!r.Object(j, path) ||
        !r.OnlyKeys(j, path, {"id", "position", "size", "yawDegrees", "marker", "previous"}))
      return false;
    CourseCheckpoint cp;
    if (!r.Text(j, path, "id", cp.id) || !r.Position(j, path, cp.position) ||
        !r.Size(j, path, cp.size) || !r.Yaw(j, path, cp.yawDegrees, false))
      return false;
    for (const CourseCheckpoint& earlier : c.checkpoints)
      if (earlier.id == cp.id)
        return r.Fail(Reader::Join(path, "id"), "\"" + cp.id + "\" is used twice");
    const std::string markerPath = Reader::Join(path, "marker");
    const Json* m = r.Member(j, path, "marker", true);
    if (m == nullptr || !r.Object(*m, markerPath) ||
        !r.OnlyKeys(*m, markerPath, {"position", "yawDegrees"}) ||
        !r.Position(*m, markerPath, cp.markerPosition) ||
        !r.Yaw(*m, markerPath, cp.markerYawDegrees, false))
      return false;
    std::string previous;
    if (!r.Text(j, path, "previous", previous, false)) return false;
    if (!previous.empty()) {
      for (std::size_t k = 0; k < c.checkpoints.size(); ++k)
        if (c.checkpoints[k].id == previous) cp.previous = static_cast<int>(k);
      if (cp.previous < 0)
        return r.Fail(Reader::Join(path, "previous"),
                      "\"" + previous + "\" names no checkpoint listed before this one");
    }
    c.checkpoints.push_back(cp);
  }
  return true;
}

bool Inside(const CourseFinish& f, Vec3 p) {
  const Vec3 local = Quat::AngleAxis(f.yawDegrees, {0, 1, 0}).Inverse().Rotate(p - f.position);
  return std::fabs(local.x) <= f.size.x / 2 && std::fabs(local.z) <= f.size.z / 2 &&
         std::fabs(local.y) <= f.size.y / 2 + 2;
}

bool ReadRoute(Reader& r, const Json& top, CourseData& c) {
  const Json* list = r.List(top, "", "route", kMaxRoutePoints, true);
  if (list == nullptr) return false;
  if (list->size() < 2) return r.Fail("route", "must hold at least two points");
  bool anySpeed = false;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Json& j = (*list)[i];
    const std::string path = Reader::At("route", i);
    if (!r.Object(j, path) || !r.OnlyKeys(j, path, {"position", "speed"})) return false;
    Vec3 p;
    float speed = 0;
    if (!r.Position(j, path, p)) return false;
    if (j.contains("speed")) {
      if (!r.Float(j, path, "speed", 0, kMaxSpeed, speed)) return false;
      if (!(speed > 0)) return r.Fail(Reader::Join(path, "speed"), "must be above 0");
      anySpeed = true;
    }
    c.route.push_back(p);
    c.routeSpeed.push_back(speed);
  }
  if (!anySpeed) {
    c.routeSpeed.clear();
  } else {
    // A point without a speed keeps the speed of the point before it.
    float carried = c.routeSpeed.front() > 0 ? c.routeSpeed.front() : 10.0f;
    for (float& s : c.routeSpeed) s = s > 0 ? (carried = s) : carried;
  }
  if (!Inside(c.finish, c.route.back()))
    return r.Fail(Reader::At("route", c.route.size() - 1),
                  "the last point must lie inside the finish trigger");
  return true;
}

// The scene props the course shows at its start, each named once.
bool ReadProps(Reader& r, const Json& top, CourseData& c) {
  const Json* list = r.List(top, "", "props", kMaxProps, false);
  if (list == nullptr) return r.error().empty();
  for (std::size_t i = 0; i < list->size(); ++i) {
    const std::string path = Reader::At("props", i);
    const Json& j = (*list)[i];
    if (!j.is_string()) return r.Fail(path, "must be a text, found " + Reader::Describe(j));
    const std::string name = j.get<std::string>();
    bool known = false;
    std::string names;
    for (const char* prop : kCourseProps) {
      known = known || name == prop;
      names += std::string(names.empty() ? "\"" : ", \"") + prop + "\"";
    }
    if (!known)
      return r.Fail(path, "\"" + name + "\" is not a prop of the gameplay scene (" + names + ")");
    for (const std::string& earlier : c.props)
      if (earlier == name) return r.Fail(path, "\"" + name + "\" is listed twice");
    c.props.push_back(name);
  }
  return true;
}

bool ReadBound(Reader& r, const Json& top, double& bound) {
  const Json* j = r.Member(top, "", "threeStarSeconds", true);
  return j != nullptr && r.Number(*j, "threeStarSeconds", 0, kThreeStarLimitSeconds, bound);
}

// ---- The road: where a car can drive, for the checks of the route, the finish and the
// checkpoints. Heights are those of a piece's top at a point of the ground plane. ----

// A car's half width: the route keeps this much road to either side of it.
constexpr float kCarHalfWidth = 0.9f;
// The longest stretch of a route over nothing, and only straight after a ramp: a jump.
constexpr float kMaxJumpMetres = 12;
constexpr float kRouteStepMetres = 0.5f;

struct Ground {
  bool under = false;  // some piece lies under the point
  bool lip = false;    // the highest piece there is a ramp, and this is its top metre
  float top = -1e30f;  // the highest top there
};

Ground GroundAt(const CourseData& c, float x, float z) {
  Ground g;
  for (const CoursePiece& p : c.geometry) {
    const Quat turn = Quat::Euler(p.rotation.x, p.rotation.y, p.rotation.z);
    // The piece's own frame, taken at the height of its middle: its footprint and its top there.
    Vec3 local = turn.Inverse().Rotate(Vec3{x, p.position.y, z} - p.position);
    constexpr float kEdge = 0.01f;
    if (std::fabs(local.x) > p.size.x / 2 + kEdge || std::fabs(local.z) > p.size.z / 2 + kEdge)
      continue;
    // A box is flat on top; a ramp rises along its +Z from its foot to its full height.
    local.y = p.kind == CoursePiece::Kind::Ramp
                  ? -p.size.y / 2 + p.size.y * std::clamp(local.z / p.size.z + 0.5f, 0.0f, 1.0f)
                  : p.size.y / 2;
    const float top = (p.position + turn.Rotate(local)).y;
    if (!g.under || top > g.top) {
      g.top = top;
      g.lip = p.kind == CoursePiece::Kind::Ramp && local.z >= p.size.z / 2 - 1;
    }
    g.under = true;
  }
  return g;
}

std::string PointText(float x, float z) {
  return "(" + Reader::Format(std::round(x * 10) / 10) + ", " +
         Reader::Format(std::round(z * 10) / 10) + ")";
}

// The route from the spawn point through every point keeps the car's width on the road; it may
// leave the ground only where a ramp's lip throws it over a gap no longer than a jump.
bool CheckRouteOnRoad(Reader& r, const CourseData& c) {
  Vec3 from = c.spawnPosition;
  bool fromLip = false;
  float flying = 0;
  for (std::size_t i = 0; i < c.route.size(); ++i) {
    const Vec3 to = c.route[i];
    const Vec3 leg{to.x - from.x, 0, to.z - from.z};
    const float length = leg.Magnitude();
    const Vec3 across = length > 1e-4f ? Vec3{leg.z, 0, -leg.x} * (kCarHalfWidth / length) : Vec3{};
    const int steps = std::max(1, static_cast<int>(std::ceil(length / kRouteStepMetres)));
    for (int k = 0; k <= steps; ++k) {
      const Vec3 at = from + leg * (static_cast<float>(k) / static_cast<float>(steps));
      const Ground middle = GroundAt(c, at.x, at.z);
      const bool sides = GroundAt(c, at.x + across.x, at.z + across.z).under &&
                         GroundAt(c, at.x - across.x, at.z - across.z).under;
      if (middle.under && sides) {
        fromLip = middle.lip;
        flying = 0;
        continue;
      }
      flying += length / static_cast<float>(steps);
      if (!fromLip || flying > kMaxJumpMetres)
        return r.Fail(Reader::At("route", i), "leaves its road at " + PointText(at.x, at.z) +
                                                  (fromLip ? ": a gap longer than a jump" : ""));
    }
    from = to;
  }
  return true;
}

// A trigger the car can drive into: some road under its footprint (turned by `yaw`) with its top
// inside the trigger's height (a little below its floor counts: the car's body stands above the
// road).
bool OnRoadWithin(const CourseData& c, Vec3 middle, Vec3 size, float yaw) {
  const Quat turn = Quat::AngleAxis(yaw, {0, 1, 0});
  const int across = std::max(1, static_cast<int>(size.x / kRouteStepMetres));
  const int along = std::max(1, static_cast<int>(size.z / kRouteStepMetres));
  for (int i = 0; i <= across; ++i)
    for (int k = 0; k <= along; ++k) {
      const Vec3 at = middle + turn.Rotate({size.x * (static_cast<float>(i) / across - 0.5f), 0,
                                            size.z * (static_cast<float>(k) / along - 0.5f)});
      const Ground g = GroundAt(c, at.x, at.z);
      if (g.under && g.top >= middle.y - size.y / 2 - 0.5f && g.top <= middle.y + size.y / 2)
        return true;
    }
  return false;
}

bool CheckFinishAndCheckpoints(Reader& r, const CourseData& c) {
  if (!OnRoadWithin(c, c.finish.position, c.finish.size, c.finish.yawDegrees))
    return r.Fail("finish", "cannot be reached: no road under it at " +
                                PointText(c.finish.position.x, c.finish.position.z) +
                                " within its height");
  for (std::size_t i = 0; i < c.checkpoints.size(); ++i) {
    const CourseCheckpoint& cp = c.checkpoints[i];
    const std::string path = Reader::At("checkpoints", i);
    if (!OnRoadWithin(c, cp.position, cp.size, cp.yawDegrees))
      return r.Fail(path, "\"" + cp.id + "\" is not on the road: no road under it at " +
                              PointText(cp.position.x, cp.position.z) + " within its height");
    // The marker is where a revive puts the car: on the road, just above its top.
    const Ground g = GroundAt(c, cp.markerPosition.x, cp.markerPosition.z);
    if (!g.under || cp.markerPosition.y < g.top - 0.5f || cp.markerPosition.y > g.top + 1.5f)
      return r.Fail(Reader::Join(path, "marker"),
                    "\"" + cp.id + "\" puts the car off the road at " +
                        PointText(cp.markerPosition.x, cp.markerPosition.z));
  }
  return true;
}

std::optional<CourseData> Parse(Reader& r, const std::string& text, const std::string& name,
                                const LookSet& looks) {
  Json top;
  if (!data::ParseText(r, text, top)) return std::nullopt;
  CourseData c;
  c.name = name;
  double bound = 0;
  const bool ok =
      r.OnlyKeys(top, "",
                 {"title", "threeStarSeconds", "placement", "spawn", "fallHeight", "geometry",
                  "hazards", "finish", "checkpoints", "route", "props", "look"}) &&
      r.Text(top, "", "title", c.title) && ReadLook(r, top, looks, c) && ReadBound(r, top, bound) &&
      (bound > kPanelDelaySeconds ||
       r.Fail("threeStarSeconds", "must be above " + Reader::Format(kPanelDelaySeconds) +
                                      ": the completion panel comes 4 s after the finish")) &&
      ReadPlacement(r, top, "placement", false, c.placementPosition, c.placementYawDegrees) &&
      ReadPlacement(r, top, "spawn", true, c.spawnPosition, c.spawnYawDegrees) &&
      ReadFallHeight(r, top, c) && ReadGeometry(r, top, c) && ReadHazards(r, top, c) &&
      ReadFinish(r, top, c) && ReadCheckpoints(r, top, c) && ReadRoute(r, top, c) &&
      ReadProps(r, top, c) && CheckRouteOnRoad(r, c) && CheckFinishAndCheckpoints(r, c);
  if (!ok) return std::nullopt;
  c.threeStarSeconds = bound;
  return c;
}

// How far below the lowest road surface a car counts as off the course when the file names no
// fall height of its own.
constexpr float kFallMargin = 3;

std::string StemOf(const std::string& fileName) {
  std::string stem = std::filesystem::path(fileName).stem().string();
  return stem.empty() ? fileName : stem;
}

CourseInfo InfoOf(const CourseData& c, const std::string& fileName) {
  const Quat place = Quat::AngleAxis(c.placementYawDegrees, {0, 1, 0});
  auto world = [&](Vec3 local) { return c.placementPosition + place.Rotate(local); };
  CourseInfo info;
  info.file = fileName;
  info.title = c.title;
  info.spawnPosition = world(c.spawnPosition);
  info.spawnRotation = place * Quat::AngleAxis(c.spawnYawDegrees, {0, 1, 0});
  for (Vec3 p : c.route) info.route.push_back(world(p));
  info.routeSpeed = c.routeSpeed;
  info.threeStarSeconds = c.threeStarSeconds;
  info.hasRevive = !c.checkpoints.empty();
  info.props = c.props;
  info.look = c.look.name;
  float fall = 0;
  if (c.fallHeight) {
    fall = *c.fallHeight;
  } else {
    fall = c.spawnPosition.y;
    for (const CoursePiece& p : c.geometry) fall = std::min(fall, p.position.y + p.size.y / 2);
    fall -= kFallMargin;
  }
  info.fallHeight = c.placementPosition.y + fall;
  return info;
}

}  // namespace

CourseLoadResult LoadCourseText(const std::string& json, const std::string& fileName,
                                const LookSet& looks) {
  CourseLoadResult result;
  result.info.file = fileName;
  try {
    Reader reader(fileName);
    std::optional<CourseData> course = Parse(reader, json, StemOf(fileName), looks);
    if (!course) {
      result.error = reader.error().empty() ? fileName + ": unreadable course" : reader.error();
      return result;
    }
    result.info = InfoOf(*course, fileName);
    result.info.contentHash = ContentHash(json);
    result.prefab = MakeCoursePrefab(std::make_shared<const CourseData>(std::move(*course)));
    result.ok = true;
  } catch (const std::exception& e) {
    // Only memory exhaustion can land here; the course is unusable, the game goes on.
    result = {};
    result.info.file = fileName;
    result.error = fileName + ": " + e.what();
  }
  return result;
}

CourseLoadResult LoadCourseFile(const std::filesystem::path& file, const LookSet& looks) {
  const std::string name = file.filename().string();
  std::string text;
  CourseLoadResult result;
  result.info.file = name;
  if (!data::ReadFileText(file, name, text, result.error)) return result;
  return LoadCourseText(text, name, looks);
}

}  // namespace sp
