#include "content/course_loader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "content/course_builder.h"
#include "content/course_data.h"
#include "platform/engine/log.h"

namespace sp {
namespace {

using Json = nlohmann::json;

// Bounds that keep a course sane for the physics and the renderer, and keep a damaged or hostile
// file from making the game build millions of objects.
constexpr std::size_t kMaxFileBytes = 1 << 20;
constexpr int kMaxNesting = 16;
constexpr std::size_t kMaxGeometry = 200;
constexpr std::size_t kMaxHazards = 200;
constexpr std::size_t kMaxCheckpoints = 16;
constexpr std::size_t kMaxRoutePoints = 400;
constexpr std::size_t kMaxTextLength = 80;
constexpr float kMaxCoordinate = 5000;
constexpr float kMaxSize = 1000;
constexpr float kMaxAngle = 360;
constexpr float kMaxSpeed = 60;
// The completion panel comes 4 s after the finish, so no course can be faster than that; and a
// course whose own bound passes the three-star limit of the result flow is a broken promise.
constexpr double kPanelDelaySeconds = 4;
constexpr double kThreeStarLimitSeconds = 30;

// Deepest bracket nesting of a JSON text, ignoring brackets inside strings. Checked before
// parsing so a hostile file cannot run the parser or the destructor out of stack.
int NestingDepth(const std::string& text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char ch : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (ch == '\\')
        escaped = true;
      else if (ch == '"')
        inString = false;
      continue;
    }
    if (ch == '"') {
      inString = true;
    } else if (ch == '[' || ch == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return deepest;
}

// Reads checked values out of the parsed file. The first problem found is kept, named by the
// file and the field's path ("level07.json: hazards[3].size: ...").
class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  bool Fail(const std::string& path, const std::string& what) {
    if (error_.empty()) error_ = file_ + ": " + (path.empty() ? "" : path + ": ") + what;
    return false;
  }
  [[nodiscard]] const std::string& error() const { return error_; }

  static std::string Join(const std::string& path, const char* key) {
    return path.empty() ? std::string(key) : path + "." + key;
  }
  static std::string At(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
  }

  bool Object(const Json& j, const std::string& path) {
    return j.is_object() || Fail(path, "must be an object, found " + Describe(j));
  }

  // Every key of `obj` must be one of `allowed`: a misspelt field is an error, not a silent
  // default.
  bool OnlyKeys(const Json& obj, const std::string& path,
                std::initializer_list<const char*> allowed) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool known = false;
      for (const char* a : allowed) known = known || it.key() == a;
      if (!known) return Fail(Join(path, it.key().c_str()), "is not a field of this object");
    }
    return true;
  }

  // The member `key`, or nullptr (an error when required).
  const Json* Member(const Json& obj, const std::string& path, const char* key, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) {
      if (required) Fail(Join(path, key), "is missing");
      return nullptr;
    }
    return &*it;
  }

  bool Number(const Json& j, const std::string& path, double lo, double hi, double& out) {
    if (!j.is_number()) return Fail(path, "must be a number, found " + Describe(j));
    const double d = j.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi)
      return Fail(path,
                  "must be between " + Format(lo) + " and " + Format(hi) + ", found " + Format(d));
    out = d;
    return true;
  }
  bool Float(const Json& obj, const std::string& path, const char* key, float lo, float hi,
             float& out, bool required = true) {
    const Json* j = Member(obj, path, key, required);
    if (j == nullptr) return !required;
    double d = 0;
    if (!Number(*j, Join(path, key), lo, hi, d)) return false;
    out = static_cast<float>(d);
    return true;
  }

  // Three numbers, each within lo..hi.
  bool Triple(const Json& obj, const std::string& path, const char* key, float lo, float hi,
              Vec3& out, bool required = true) {
    const Json* j = Member(obj, path, key, required);
    if (j == nullptr) return !required;
    const std::string here = Join(path, key);
    if (!j->is_array() || j->size() != 3)
      return Fail(here, "must be a list of three numbers, found " + Describe(*j));
    float v[3];
    for (std::size_t i = 0; i < 3; ++i) {
      double d = 0;
      if (!Number((*j)[i], At(here, i), lo, hi, d)) return false;
      v[i] = static_cast<float>(d);
    }
    out = {v[0], v[1], v[2]};
    return true;
  }
  bool Position(const Json& obj, const std::string& path, Vec3& out, bool required = true) {
    return Triple(obj, path, "position", -kMaxCoordinate, kMaxCoordinate, out, required);
  }
  bool Size(const Json& obj, const std::string& path, Vec3& out) {
    if (!Triple(obj, path, "size", -kMaxSize, kMaxSize, out)) return false;
    if (!(out.x > 0 && out.y > 0 && out.z > 0))
      return Fail(Join(path, "size"), "every side must be above 0");
    return true;
  }
  bool Yaw(const Json& obj, const std::string& path, float& out, bool required) {
    return Float(obj, path, "yawDegrees", -kMaxAngle, kMaxAngle, out, required);
  }

  bool Text(const Json& obj, const std::string& path, const char* key, std::string& out,
            bool required = true) {
    const Json* j = Member(obj, path, key, required);
    if (j == nullptr) return !required;
    const std::string here = Join(path, key);
    if (!j->is_string()) return Fail(here, "must be a text, found " + Describe(*j));
    out = j->get<std::string>();
    if (out.empty()) return Fail(here, "must not be empty");
    if (out.size() > kMaxTextLength)
      return Fail(here, "must be at most " + std::to_string(kMaxTextLength) + " characters");
    return true;
  }

  // The list `key` (may be absent when not required), at most `limit` entries.
  const Json* List(const Json& obj, const std::string& path, const char* key, std::size_t limit,
                   bool required) {
    const Json* j = Member(obj, path, key, required);
    if (j == nullptr) return nullptr;
    if (!j->is_array()) {
      Fail(Join(path, key), "must be a list, found " + Describe(*j));
      return nullptr;
    }
    if (j->size() > limit) {
      Fail(Join(path, key), "has " + std::to_string(j->size()) + " entries, at most " +
                                std::to_string(limit) + " are allowed");
      return nullptr;
    }
    return j;
  }

  static std::string Describe(const Json& j) {
    switch (j.type()) {
      case Json::value_t::null:
        return "null";
      case Json::value_t::boolean:
        return "a true/false value";
      case Json::value_t::string:
        return "a text";
      case Json::value_t::array:
        return "a list of " + std::to_string(j.size());
      case Json::value_t::object:
        return "an object";
      default:
        return "a number";
    }
  }
  static std::string Format(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
  }

 private:
  std::string file_;
  std::string error_;
};

bool ReadPlacement(Reader& r, const Json& top, const char* key, bool required, Vec3& position,
                   float& yaw) {
  const Json* j = r.Member(top, "", key, required);
  if (j == nullptr) return !required;
  return r.Object(*j, key) && r.OnlyKeys(*j, key, {"position", "yawDegrees"}) &&
         r.Position(*j, key, position) && r.Yaw(*j, key, yaw, false);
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
    Vec3 colour{0.55f, 0.56f, 0.6f};
    if (p.kind == CoursePiece::Kind::Ramp) colour = {0.85f, 0.6f, 0.2f};
    if (p.kind == CoursePiece::Kind::Bridge) colour = {0.45f, 0.35f, 0.25f};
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

bool ReadBound(Reader& r, const Json& top, double& bound) {
  const Json* j = r.Member(top, "", "threeStarSeconds", true);
  return j != nullptr && r.Number(*j, "threeStarSeconds", 0, kThreeStarLimitSeconds, bound);
}

std::optional<CourseData> Parse(Reader& r, const std::string& text, const std::string& name) {
  if (text.size() > kMaxFileBytes) {
    r.Fail("", "the file is larger than " + std::to_string(kMaxFileBytes) + " bytes");
    return std::nullopt;
  }
  if (NestingDepth(text) > kMaxNesting) {
    r.Fail("", "nested deeper than " + std::to_string(kMaxNesting) + " levels");
    return std::nullopt;
  }
  Json top;
  try {
    top = Json::parse(text);
  } catch (const Json::exception& e) {
    // The parser's own account says where it went wrong ("parse error at line 3, column 5").
    std::string what = e.what();
    if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
    r.Fail("", "not valid JSON: " + what);
    return std::nullopt;
  }
  if (!top.is_object()) {
    r.Fail("", "the file must hold one object, found " + Reader::Describe(top));
    return std::nullopt;
  }
  CourseData c;
  c.name = name;
  double bound = 0;
  const bool ok =
      r.OnlyKeys(top, "",
                 {"title", "threeStarSeconds", "placement", "spawn", "geometry", "hazards",
                  "finish", "checkpoints", "route"}) &&
      r.Text(top, "", "title", c.title) && ReadBound(r, top, bound) &&
      (bound > kPanelDelaySeconds ||
       r.Fail("threeStarSeconds", "must be above " + Reader::Format(kPanelDelaySeconds) +
                                      ": the completion panel comes 4 s after the finish")) &&
      ReadPlacement(r, top, "placement", false, c.placementPosition, c.placementYawDegrees) &&
      ReadPlacement(r, top, "spawn", true, c.spawnPosition, c.spawnYawDegrees) &&
      ReadGeometry(r, top, c) && ReadHazards(r, top, c) && ReadFinish(r, top, c) &&
      ReadCheckpoints(r, top, c) && ReadRoute(r, top, c);
  if (!ok) return std::nullopt;
  c.threeStarSeconds = bound;
  return c;
}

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
  return info;
}

}  // namespace

CourseLoadResult LoadCourseText(const std::string& json, const std::string& fileName) {
  CourseLoadResult result;
  result.info.file = fileName;
  try {
    Reader reader(fileName);
    std::optional<CourseData> course = Parse(reader, json, StemOf(fileName));
    if (!course) {
      result.error = reader.error().empty() ? fileName + ": unreadable course" : reader.error();
      return result;
    }
    result.info = InfoOf(*course, fileName);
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

CourseLoadResult LoadCourseFile(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  CourseLoadResult result;
  result.info.file = name;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    result.error = name + ": cannot read " + file.string() + " (" + ec.message() + ")";
    return result;
  }
  if (size > kMaxFileBytes) {
    result.error = name + ": the file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return result;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) {
    result.error = name + ": cannot read " + file.string();
    return result;
  }
  return LoadCourseText(text.str(), name);
}

std::filesystem::path DataDirectory() {
  if (const char* env = std::getenv("STUNTPARK_DATA"); env != nullptr && *env != '\0') return env;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return STUNTPARK_INSTALLED_DATA;
  const fs::path installed = (program.parent_path() / STUNTPARK_INSTALLED_DATA).lexically_normal();
  for (const fs::path& folder :
       {installed, (program.parent_path() / STUNTPARK_BUILD_DATA).lexically_normal()}) {
    if (fs::is_directory(folder / "courses", ec)) return folder;
  }
  return installed;
}

std::string MissingDataError() {
  const std::filesystem::path folder = DataDirectory();
  std::error_code ec;
  if (std::filesystem::is_directory(folder / "courses", ec)) return {};
  return "cannot find the game's courses in " + (folder / "courses").string() +
         "; set STUNTPARK_DATA to the folder that holds courses/";
}

const CourseSet& ShippedCourses() {
  static const CourseSet set = [] {
    CourseSet s;
    constexpr int kCourses = 18;
    for (int n = 1; n <= kCourses; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "level%02d.json", n);
      CourseLoadResult r = LoadCourseFile(DataDirectory() / "courses" / name);
      if (!r.ok) Log::Error("course", r.error);
      s.prefabs.push_back(r.ok ? std::move(r.prefab) : Prefab{});
      s.infos.push_back(std::move(r.info));
    }
    return s;
  }();
  return set;
}

}  // namespace sp
