#pragma once

// Checked reading of the game's data files (courses, cars): every problem is reported once, as
// "file: field: reason", and nothing of a bad file is used.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/math.h"
#include "platform/engine/mesh_renderer.h"

namespace sp::data {

using Json = nlohmann::json;

// Bounds that keep the data sane for the physics and the renderer, and keep a damaged or hostile
// file from making the game build millions of objects.
inline constexpr std::size_t kMaxFileBytes = 1 << 20;
inline constexpr int kMaxNesting = 16;
inline constexpr std::size_t kMaxTextLength = 80;
inline constexpr float kMaxCoordinate = 5000;
inline constexpr float kMaxSize = 1000;
inline constexpr float kMaxAngle = 360;

// Deepest bracket nesting of a JSON text, ignoring brackets inside strings. Checked before
// parsing so a hostile file cannot run the parser or the destructor out of stack.
inline int NestingDepth(const std::string& text) {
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
class DataReader {
 public:
  explicit DataReader(std::string file) : file_(std::move(file)) {}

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

  // One of the renderer's shapes, by its name in the file ("box", "cylinder", "wedge", "sphere").
  bool Shape(const Json& obj, const std::string& path, MeshRenderer::Shape& out) {
    std::string name;
    if (!Text(obj, path, "shape", name)) return false;
    if (name == "box")
      out = MeshRenderer::Shape::Box;
    else if (name == "cylinder")
      out = MeshRenderer::Shape::Cylinder;
    else if (name == "wedge")
      out = MeshRenderer::Shape::Wedge;
    else if (name == "sphere")
      out = MeshRenderer::Shape::Sphere;
    else
      return Fail(Join(path, "shape"),
                  "must be \"box\", \"cylinder\", \"wedge\" or \"sphere\", found \"" + name + "\"");
    return true;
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

// Parses `text` into `out` after the size and nesting checks; gives false with the reason kept
// in `r`.
bool ParseText(DataReader& r, const std::string& text, Json& out);

// Reads a whole file of at most kMaxFileBytes; gives false with `error` set ("name: cannot
// read ...").
bool ReadFileText(const std::filesystem::path& file, const std::string& name, std::string& text,
                  std::string& error);

}  // namespace sp::data
