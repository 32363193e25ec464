/*
 * Turns a target word into the object, component or field it names in the loaded scene.
 * ResolveTarget chooses by the first character: '/' is a path, '#' a name, and the rest is split
 * at a dot into a component part for FindNamedComponent and a field for FindField. Class lookups
 * walk the trees under the engine's roots and pass over destroyed objects with all below them. A
 * failure comes back as a text in `error` with `ok` unset. The results are raw pointers into the
 * scene, which owns what they point to.
 */
#include "app/runner/targets.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/engine/game_object.h"

namespace sp {
namespace {

// Depth first: an object's own components come before its children's. With `live`, an inactive
// object ends the search of its whole branch, since nothing below it can be active in the
// hierarchy. `className` must end in a NUL, as strcmp reads past the view's length.
Component* FindIn(const GameObject& o, std::string_view className, bool live) {
  if (o.destroyed()) return nullptr;
  if (live && !o.activeInHierarchy()) return nullptr;
  for (auto& c : o.components())
    if (std::strcmp(c->ClassName(), className.data()) == 0 && c->IsAlive() &&
        (!live || c->isActiveAndEnabled()))
      return c.get();
  for (auto& ch : o.children())
    if (Component* c = FindIn(*ch, className, live)) return c;
  return nullptr;
}

// A null reference leaves the target as it was. A component also brings its object along, so
// callers can rely on `object` in both cases.
void SetObject(Target& t, Object* o) {
  if (o == nullptr) return;
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    t.object = go;
  } else if (auto* c = dynamic_cast<Component*>(o)) {
    t.component = c;
    t.object = &c->gameObject();
  }
}

// Reads "Class", "Class[N]" or "Class@/Path" (the part of a target before its field) into the
// component it names; sets `error` when it names none.
Component* FindNamedComponent(const Engine& engine, std::string_view named, std::string& error) {
  // '@' is looked for before '[', so a bracket in an object's name, as in Button@/Menu/Item[2],
  // stays part of the path.
  if (std::size_t atSign = named.find('@'); atSign != std::string_view::npos) {
    std::string_view className = named.substr(0, atSign);
    std::string_view path = named.substr(atSign + 1);
    if (className.empty() || path.empty() || path.front() != '/') {
      error = "'" + std::string(named) + "': write Class@/Path/To/Object";
      return nullptr;
    }
    GameObject* o = engine.FindByPath(path);
    if (o == nullptr) {
      error = "no object at " + std::string(path);
      return nullptr;
    }
    for (auto& c : o->components())
      if (c->IsAlive() && c->ClassName() == className) return c.get();
    error = std::string(path) + " has no " + std::string(className);
    return nullptr;
  }
  if (std::size_t open = named.find('['); open != std::string_view::npos) {
    std::string_view className = named.substr(0, open);
    std::string_view rest = named.substr(open + 1);
    std::size_t n = 0;
    // Two characters are the least that fit, a digit and the bracket, so Class[] is refused here.
    if (className.empty() || rest.size() < 2 || rest.back() != ']') {
      error = "'" + std::string(named) + "': write Class[N]";
      return nullptr;
    }
    rest.remove_suffix(1);
    auto res = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    // from_chars stops at the first character it cannot use, so only the end pointer shows that
    // "2x" was not read whole. A number too large for size_t sets the error code.
    if (res.ec != std::errc() || res.ptr != rest.data() + rest.size()) {
      error = "'" + std::string(named) + "': the number in [N] is not a whole number";
      return nullptr;
    }
    std::vector<Component*> all = ComponentsOfClass(engine, className);
    // N counts inactive components too: with three Buttons, [2] is the last one created and [3] is
    // out of range.
    if (n >= all.size()) {
      error = std::string(named) + " is out of range: the loaded scene has " +
              std::to_string(all.size()) + " " + std::string(className) + " (counted from 0)";
      return nullptr;
    }
    return all[n];
  }
  // A bare class name prefers an active component in tree order, so it may name another one than
  // Class[0], the first created.
  Component* c = FindComponentByClass(engine, named);
  if (c == nullptr) error = "no component " + std::string(named) + " in the loaded scene";
  return c;
}

// Goes on after a match, so that the caller can tell a unique name from an ambiguous one. Inactive
// objects are included.
void CollectNamed(GameObject& o, std::string_view name, std::vector<GameObject*>& out) {
  if (o.destroyed()) return;
  if (o.name() == name) out.push_back(&o);
  for (auto& ch : o.children()) CollectNamed(*ch, name, out);
}

}  // namespace

// Appends to `out` without clearing it, in tree order and with inactive components included.
void CollectComponentsOfClass(GameObject& o, std::string_view className,
                              std::vector<Component*>& out) {
  if (o.destroyed()) return;
  for (auto& c : o.components())
    if (c->IsAlive() && c->ClassName() == className) out.push_back(c.get());
  for (auto& ch : o.children()) CollectComponentsOfClass(*ch, className, out);
}

// The whole scene is searched for an active component before an inactive one is accepted, so an
// active one under the last root wins over an inactive one under the first.
Component* FindComponentByClass(const Engine& engine, std::string_view className) {
  std::string name(className);  // FindIn compares with strcmp
  for (bool live : {true, false})
    for (auto& r : engine.roots())
      if (Component* c = FindIn(*r, name, live)) return c;
  return nullptr;
}

// Sorting by creation makes the N of Class[N] independent of where the objects sit in the tree.
std::vector<Component*> ComponentsOfClass(const Engine& engine, std::string_view className) {
  std::vector<Component*> all;
  for (auto& r : engine.roots()) CollectComponentsOfClass(*r, className, all);
  std::sort(all.begin(), all.end(), [](const Component* a, const Component* b) {
    return a->creationOrder() < b->creationOrder();
  });
  return all;
}

ResolvedTarget ResolveTarget(const Engine& engine, std::string_view text) {
  ResolvedTarget r;
  r.target.text = std::string(text);
  if (text.empty()) {
    r.error = "an empty target";
    return r;
  }
  if (text.front() == '/') {
    GameObject* o = engine.FindByPath(text);
    if (o == nullptr) {
      r.error = "no object at " + std::string(text);
      return r;
    }
    r.target.object = o;
    r.ok = true;
    return r;
  }
  if (text.front() == '#') {
    std::string_view name = text.substr(1);
    if (name.empty()) {
      r.error = "'#' names no object (write #name)";
      return r;
    }
    // The scenes give the objects that tools look for names that start with '#' themselves, so
    // "#PlayButton" finds an object called "PlayButton" or, failing that, "#PlayButton".
    std::vector<GameObject*> found;
    for (auto& root : engine.roots()) CollectNamed(*root, name, found);
    if (found.empty()) {
      for (auto& root : engine.roots()) CollectNamed(*root, text, found);
    }
    if (found.empty()) {
      r.error = "no object named " + std::string(name);
      return r;
    }
    // A name shared by several objects is refused instead of taking the first; two of their paths
    // are shown to choose from.
    if (found.size() > 1) {
      r.error = std::to_string(found.size()) + " objects are named " + std::string(name) + " (" +
                found[0]->Path() + ", " + found[1]->Path() + (found.size() > 2 ? ", ..." : "") +
                "); use a path";
      return r;
    }
    r.target.object = found[0];
    r.ok = true;
    return r;
  }
  // The component part ends at the field's dot: after the path of Class@/Path (whose object
  // names may hold dots), else at the first dot.
  std::size_t dot = std::string_view::npos;
  // In Car@/Track.1/Body.speed the search starts at the slash before Body, so the dot in Track.1
  // is skipped and the field is "speed".
  if (std::size_t atSign = text.find('@'); atSign != std::string_view::npos) {
    std::size_t lastSlash = text.rfind('/');
    if (lastSlash != std::string_view::npos && lastSlash > atSign) dot = text.find('.', lastSlash);
    // An object whose own name holds a dot: the whole path names it.
    std::string ignored;
    // A trial lookup: its error is dropped, because a failure only means that the dot does start a
    // field.
    if (dot != std::string_view::npos && FindNamedComponent(engine, text, ignored) != nullptr)
      dot = std::string_view::npos;
  } else {
    dot = text.find('.');
  }
  // A bare Class without a field is not accepted as a target; it falls through to the error below.
  const bool componentOnly =
      dot == std::string_view::npos &&
      (text.find('[') != std::string_view::npos || text.find('@') != std::string_view::npos);
  if (componentOnly) {
    Component* c = FindNamedComponent(engine, text, r.error);
    if (c == nullptr) return r;
    r.target.owner = c;
    r.target.component = c;
    r.target.object = &c->gameObject();
    r.ok = true;
    return r;
  }
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size()) {
    r.error = "'" + std::string(text) +
              "' is not a target (Class.field, Class.field[i], Class[N].field, "
              "Class@/Path.field, /Path or #name)";
    return r;
  }
  // Car[1].wheels[3] splits into "Car[1]" and "wheels[3]"; the second part then gives the field
  // "wheels" and index 3.
  std::string_view className = text.substr(0, dot);
  std::string_view field = text.substr(dot + 1);
  bool indexed = false;
  std::size_t index = 0;
  if (std::size_t open = field.find('['); open != std::string_view::npos) {
    std::string_view rest = field.substr(open + 1);
    if (rest.empty() || rest.back() != ']') {
      r.error = "'" + std::string(text) + "': an index must be written [i]";
      return r;
    }
    rest.remove_suffix(1);
    auto res = std::from_chars(rest.data(), rest.data() + rest.size(), index);
    if (rest.empty() || res.ec != std::errc() || res.ptr != rest.data() + rest.size()) {
      r.error = "'" + std::string(text) + "': the index is not a whole number";
      return r;
    }
    indexed = true;
    field = field.substr(0, open);
  }
  Component* c = FindNamedComponent(engine, className, r.error);
  if (c == nullptr) return r;
  // From here messages name the class alone, without the [N] or @/Path that was written.
  className = c->ClassName();
  FoundField f = FindField(*c, field);
  if (!f.found) {
    r.error = std::string(className) + " has no field " + std::string(field);
    return r;
  }
  FieldAccess access = std::move(f.access);
  if (indexed) {
    // Only a list's access has `size` set, which is how a list is told from a single value.
    if (!access.size) {
      r.error = std::string(className) + "." + std::string(field) + " is not a list";
      return r;
    }
    std::size_t n = access.size();
    if (index >= n) {
      r.error =
          std::string(text) + " is out of range (the list has " + std::to_string(n) + " entries)";
      return r;
    }
    // The entry's access replaces the list's, so the steps below treat an entry like a plain
    // field.
    access = access.at(index);
  }
  r.target.owner = c;
  r.target.isField = true;
  // For a field that refers to an object or component, the target becomes what it refers to, while
  // `owner` stays the component holding the field. This must come before the move below empties
  // `access`.
  if (access.object) SetObject(r.target, access.object());
  r.target.field = std::move(access);
  r.ok = true;
  return r;
}

}  // namespace sp
