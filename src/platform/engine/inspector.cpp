/*
 * Turns numbers and object references into text, and looks up component fields by running Inspect
 * with a small visitor that keeps either one match or every name.
 */
#include "platform/engine/inspector.h"

#include <cstdio>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace sp {

// Six significant digits: 0.5 prints as "0.5", 1234567 as "1.23457e+06".
std::string FormatNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string DescribeObject(Object* o) {
  if (o == nullptr) return "none";
  if (auto* g = dynamic_cast<GameObject*>(o)) return g->Path();
  if (auto* c = dynamic_cast<Component*>(o))
    return c->gameObject().Path() + " (" + c->ClassName() + ")";
  return "?";
}

namespace {

class Finder final : public FieldVisitor {
 public:
  explicit Finder(std::string_view name) : name_(name) {}
  void Visit(std::string_view name, FieldAccess access) override {
    // Inspect visits every field regardless, so the found flag makes the first match win over
    // later duplicates.
    if (!result.found && name == name_) {
      result.found = true;
      result.access = std::move(access);
    }
  }
  FoundField result;

 private:
  std::string_view name_;
};

class Lister final : public FieldVisitor {
 public:
  void Visit(std::string_view name, FieldAccess) override { names.emplace_back(name); }
  std::vector<std::string> names;
};

}  // namespace

FoundField FindField(Component& c, std::string_view name) {
  Finder f(name);
  c.Inspect(f);
  // A member of a local is not moved implicitly; without std::move the accessors would be copied.
  return std::move(f.result);
}

std::vector<std::string> FieldNames(Component& c) {
  Lister l;
  c.Inspect(l);
  return std::move(l.names);
}

}  // namespace sp
