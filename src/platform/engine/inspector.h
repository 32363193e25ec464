#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace sp {

struct Prefab;

// Type-erased access to one authored field, for tools (the headless runner, tests, a debug
// overlay). Lists give their elements; references give their target.
struct FieldAccess {
  std::function<std::string()> get;
  std::function<bool(std::string_view)> set;  // null when the field cannot be set from text
  std::function<Object*()> object;            // set for references
  std::function<std::size_t()> size;          // set for lists
  std::function<FieldAccess(std::size_t)> at;
};

// Describes an object reference for printing: its scene path, or "none".
std::string DescribeObject(Object* o);
std::string FormatNumber(double v);

template <class T>
FieldAccess MakeFieldAccess(T& v);

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
bool ParseNumber(std::string_view s, T& out) {
  if constexpr (std::is_floating_point_v<T>) {
    try {
      std::size_t used = 0;
      double d = std::stod(std::string(s), &used);
      if (used != s.size()) return false;
      out = static_cast<T>(d);
      return true;
    } catch (...) {
      return false;
    }
  } else {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
  }
}
}  // namespace detail

template <class T>
FieldAccess MakeFieldAccess(T& v) {
  FieldAccess a;
  T* p = &v;
  if constexpr (std::is_same_v<T, bool>) {
    a.get = [p] { return std::string(*p ? "true" : "false"); };
    a.set = [p](std::string_view s) {
      if (s == "true" || s == "1") return *p = true, true;
      if (s == "false" || s == "0") return *p = false, true;
      return false;
    };
  } else if constexpr (std::is_enum_v<T>) {
    a.get = [p] { return std::to_string(static_cast<long long>(*p)); };
    a.set = [p](std::string_view s) {
      long long n = 0;
      if (!detail::ParseNumber(s, n)) return false;
      *p = static_cast<T>(n);
      return true;
    };
  } else if constexpr (std::is_arithmetic_v<T>) {
    a.get = [p] {
      if constexpr (std::is_floating_point_v<T>)
        return FormatNumber(*p);
      else
        return std::to_string(*p);
    };
    a.set = [p](std::string_view s) { return detail::ParseNumber(s, *p); };
  } else if constexpr (std::is_same_v<T, std::string>) {
    a.get = [p] { return *p; };
    a.set = [p](std::string_view s) { return *p = std::string(s), true; };
  } else if constexpr (std::is_base_of_v<RefBase, T>) {
    a.get = [p] { return DescribeObject(p->object()); };
    a.object = [p] { return p->object(); };
  } else if constexpr (std::is_same_v<T, Vec3>) {
    a.get = [p] {
      return FormatNumber(p->x) + "," + FormatNumber(p->y) + "," + FormatNumber(p->z);
    };
  } else if constexpr (std::is_same_v<T, Color>) {
    a.get = [p] {
      return FormatNumber(p->r) + "," + FormatNumber(p->g) + "," + FormatNumber(p->b) + "," +
             FormatNumber(p->a);
    };
  } else if constexpr (detail::IsVector<T>::value) {
    a.size = [p] { return p->size(); };
    a.at = [p](std::size_t i) { return MakeFieldAccess((*p)[i]); };
    a.get = [p] { return "[" + std::to_string(p->size()) + " entries]"; };
  } else if constexpr (requires {
                         v.name;
                         v.build;
                       }) {  // templates
    a.get = [p] { return p->name; };
  } else {
    a.get = [] { return std::string("?"); };
  }
  return a;
}

// Receives a component's authored fields in declaration order.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Visit(std::string_view name, FieldAccess access) = 0;
  template <class T>
  void Field(std::string_view name, T& value) {
    Visit(name, MakeFieldAccess(value));
  }
};

// In Inspect(): SP_FIELD(v, levelSelect) lists the member `levelSelect` under its own name.
#define SP_FIELD(visitor, member) (visitor).Field(#member, member)

// Finds one field of a component by name (nullopt-like empty access when absent).
struct FoundField {
  bool found = false;
  FieldAccess access;
};
class Component;
FoundField FindField(Component& c, std::string_view name);
std::vector<std::string> FieldNames(Component& c);

}  // namespace sp
