/*
 * Builds the widgets of a screen in code: each helper creates an object, adds its components and
 * fills in their fields. What it returns belongs to the new object, so callers can nest further
 * widgets under it or adjust it afterwards. Buttons and toggles also get a child label when their
 * text is not empty.
 */
#include "content/ui_builder.h"

namespace sp::ui {

namespace {

constexpr Rect kWholeScreen{0, 0, 1280, 720};

}  // namespace

GameObject& Canvas(Engine& engine, std::string name) {
  GameObject& root = engine.CreateObject(std::move(name));
  auto& panel = root.AddComponent<sp::Panel>();
  panel.rect = kWholeScreen;
  panel.anchor = kAnchorFill;
  return root;
}

GameObject& Panel(GameObject& parent, std::string name, Rect rect, Color background) {
  GameObject& o = parent.CreateChild(std::move(name));
  Widget* w = nullptr;
  // Only a positive alpha gets an Image; a fully transparent panel is a plain grouping widget, so
  // looking for an Image on it finds none.
  if (background.a > 0) {
    Image& img = o.AddComponent<Image>();
    img.color = background;
    img.sprite = "panel";
    w = &img;
  } else {
    w = &o.AddComponent<sp::Panel>();
  }
  w->rect = rect;
  // A backdrop, a fade or a screen's group covers the whole screen, whatever its shape.
  if (rect == kWholeScreen) w->anchor = kAnchorFill;
  return o;
}

GameObject& Anchored(GameObject& object, Anchor anchor) {
  // Only the object's own components are visited: a child, such as a button's label, keeps its own
  // anchor.
  for (const auto& c : object.components())
    if (auto* w = dynamic_cast<Widget*>(c.get())) w->anchor = anchor;
  return object;
}

Text& Label(GameObject& parent, std::string name, Rect rect, std::string text, float fontSize,
            Color color) {
  GameObject& o = parent.CreateChild(std::move(name));
  Text& t = o.AddComponent<Text>();
  t.rect = rect;
  t.text = std::move(text);
  t.fontSize = fontSize;
  t.color = color;
  return t;
}

Image& Picture(GameObject& parent, std::string name, Rect rect, std::string sprite, Color color) {
  GameObject& o = parent.CreateChild(std::move(name));
  Image& img = o.AddComponent<Image>();
  img.rect = rect;
  img.sprite = std::move(sprite);
  img.color = color;
  return img;
}

Button& MakeButton(GameObject& parent, std::string name, Rect rect, std::string label,
                   std::function<void()> onClick, Color color) {
  GameObject& o = parent.CreateChild(std::move(name));
  Image& look = o.AddComponent<Image>();
  look.rect = rect;
  look.color = color;
  look.sprite = "button";
  Button& b = o.AddComponent<Button>();
  b.rect = rect;
  // An empty function is left out, since calling an empty std::function throws.
  if (onClick) b.onClick.push_back(std::move(onClick));
  if (!label.empty()) Label(o, "Label", {0, 0, rect.w, rect.h}, std::move(label), 26);
  return b;
}

Toggle& MakeToggle(GameObject& parent, std::string name, Rect rect, std::string label, bool isOn,
                   std::function<void(bool)> onChanged) {
  GameObject& o = parent.CreateChild(std::move(name));
  Image& look = o.AddComponent<Image>();
  look.rect = rect;
  look.sprite = "toggle";
  look.color = {0.15f, 0.15f, 0.2f, 0.9f};
  Toggle& t = o.AddComponent<Toggle>();
  t.rect = rect;
  t.isOn = isOn;
  if (onChanged) t.onValueChanged.push_back(std::move(onChanged));
  if (!label.empty()) {
    // The switch is measured in the toggle's own coordinates. With mark.x at 300, the label starts
    // at 14 and is 272 wide, ending at 286, 14 short of the switch.
    const Rect mark = ToggleSwitchRect({0, 0, rect.w, rect.h});
    constexpr float kInset = 14;
    Label(o, "Label", {kInset, 0, mark.x - 2 * kInset, rect.h}, std::move(label), 24).align =
        Text::Align::Left;
  }
  return t;
}

}  // namespace sp::ui
