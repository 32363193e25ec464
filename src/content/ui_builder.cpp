#include "content/ui_builder.h"

namespace sp::ui {

GameObject& Canvas(Engine& engine, std::string name) {
  GameObject& root = engine.CreateObject(std::move(name));
  root.AddComponent<sp::Panel>().rect = {0, 0, 1280, 720};
  return root;
}

GameObject& Panel(GameObject& parent, std::string name, Rect rect, Color background) {
  GameObject& o = parent.CreateChild(std::move(name));
  if (background.a > 0) {
    Image& img = o.AddComponent<Image>();
    img.rect = rect;
    img.color = background;
    img.sprite = "panel";
  } else {
    o.AddComponent<sp::Panel>().rect = rect;
  }
  return o;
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
  if (!label.empty()) Label(o, "Label", {0, 0, rect.w, rect.h}, std::move(label), 24);
  return t;
}

}  // namespace sp::ui
