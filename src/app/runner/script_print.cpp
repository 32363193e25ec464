/*
 * Carries out the print command: it turns the present state of the game and of the runner into
 * lines of text. CmdPrint picks a report by its first argument and takes any other word as a
 * target. The reports build a list of lines and hand it to Output, which writes it as text or
 * JSON. The lists that expect commands walk through also mark where the matching cursor stands;
 * printing reads these cursors and does not move them.
 */
#include "app/runner/report_text.h"
#include "app/runner/script_runner.h"
#include "platform/ads/ad_network.h"
#include "platform/ads/toast.h"
#include "platform/engine/ui.h"
#include "platform/notify/notification_service.h"

namespace sp {
namespace {

// What a widget shows, in a few words: "Button", "Text \"Play\"", "Toggle on" ...
std::string DescribeWidgets(const GameObject& o) {
  std::string s;
  auto add = [&](const std::string& part) { s += (s.empty() ? "" : " ") + part; };
  for (auto& c : o.components()) {
    // Disabled and dead components add nothing, so the result describes only what is in use. It
    // can be empty.
    if (!c->IsAlive() || !c->enabled()) continue;
    if (auto* b = dynamic_cast<Button*>(c.get())) {
      add(b->interactable ? "[Button]" : "[Button, not interactable]");
    } else if (auto* t = dynamic_cast<Toggle*>(c.get())) {
      add(std::string("[Toggle ") + (t->isOn ? "on" : "off") + "]");
    } else if (auto* tx = dynamic_cast<Text*>(c.get())) {
      add("Text " + Quoted(tx->text));
    } else if (auto* im = dynamic_cast<Image*>(c.get())) {
      // A picture is mentioned only when it is partly filled, as with a progress bar at 0.4; a
      // full one would add noise to the list.
      if (im->fillAmount < 1) add("[Image fill " + FormatNumber(im->fillAmount) + "]");
    }
  }
  return s;
}

// Counts disabled widgets too, unlike DescribeWidgets. An object whose only widget is disabled
// therefore still gets a line in ListScreen, with its name alone.
bool HasWidget(const GameObject& o) {
  for (auto& c : o.components())
    if (c->IsAlive() && dynamic_cast<Widget*>(c.get()) != nullptr) return true;
  return false;
}

// Lists active UI below `o`: objects with a widget, indented by their depth among widgets.
void ListScreen(const GameObject& o, int depth, std::vector<std::string>& out) {
  // An inactive object ends the walk here, since nothing below it can be active in the hierarchy
  // either.
  if (o.destroyed() || !o.activeInHierarchy()) return;
  // An object without a widget gives no line and no indent. With a plain parent holding a Panel
  // image that holds a Play button, Panel is printed at depth 0 and Play at depth 1, two spaces
  // in.
  int childDepth = depth;
  if (HasWidget(o)) {
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += o.name();
    if (std::string w = DescribeWidgets(o); !w.empty()) line += "  " + w;
    out.push_back(std::move(line));
    childDepth = depth + 1;
  }
  for (auto& ch : o.children()) ListScreen(*ch, childDepth, out);
}

std::string ValueText(const PrefsValue& v) {
  // A whole number is printed bare and a text goes through Quoted, so the number 5 and the text 5
  // can be told apart.
  if (const auto* n = std::get_if<std::int32_t>(&v)) return std::to_string(*n);
  return Quoted(std::get<std::string>(v));
}

std::string ColourText(const Color& c) {
  return FormatNumber(c.r) + " " + FormatNumber(c.g) + " " + FormatNumber(c.b) + " " +
         FormatNumber(c.a);
}

void DescribeObjectState(const GameObject& o, std::vector<std::string>& out) {
  // An object can be switched on itself and still be off because of a parent. The two cases are
  // worded apart, since switching on the object would not help in the second.
  out.push_back(o.Path() + (o.activeInHierarchy() ? "  active"
                            : o.activeSelf()      ? "  inactive (a parent is inactive)"
                                                  : "  inactive"));
  // Disabled components are listed here with a mark, while the screen list leaves them out: a
  // target is printed to find out why something does not work.
  for (auto& c : o.components()) {
    if (!c->IsAlive()) continue;
    std::string line = std::string("  ") + c->ClassName() + (c->enabled() ? "" : " (disabled)");
    if (auto* b = dynamic_cast<Button*>(c.get()))
      line += b->interactable ? " interactable" : " not interactable";
    else if (auto* t = dynamic_cast<Toggle*>(c.get()))
      line += t->isOn ? " on" : " off";
    else if (auto* tx = dynamic_cast<Text*>(c.get()))
      line += " " + Quoted(tx->text) + " colour " + ColourText(tx->color);
    else if (auto* im = dynamic_cast<Image*>(c.get()))
      line += " picture " + Quoted(im->sprite) + " fill " + FormatNumber(im->fillAmount) +
              " colour " + ColourText(im->color);
    out.push_back(std::move(line));
  }
  const Transform& t = o.transform();
  Vec3 p = t.position(), s = t.localScale();
  Quat q = t.rotation();
  out.push_back("  position " + FormatNumber(p.x) + " " + FormatNumber(p.y) + " " +
                FormatNumber(p.z) + ", rotation (w x y z) " + FormatNumber(q.w) + " " +
                FormatNumber(q.x) + " " + FormatNumber(q.y) + " " + FormatNumber(q.z) + ", scale " +
                FormatNumber(s.x) + " " + FormatNumber(s.y) + " " + FormatNumber(s.z));
}

}  // namespace

// The fixed names are tested before targets, so an object that is called "store" or "log" cannot
// be reached by that bare word. There is no check for a game that has quit, so its last state can
// still be printed.
void ScriptRunner::CmdPrint(const ScriptLine& line) {
  if (!Arity(line, 1, 1,
             "print screen|store|events|ads|log|notifications|toasts|links|consent|TARGET"))
    return;
  const std::string& what = line.words[1];
  if (what == "screen") return PrintScreen(line);
  if (what == "store") return PrintStore(line);
  if (what == "events") return PrintEvents(line);
  if (what == "ads") return PrintAds(line);
  if (what == "log") return PrintLog(line);
  if (what == "notifications") return PrintNotifications(line);
  if (what == "toasts") return PrintToasts(line);
  if (what == "links") return PrintLinks(line);
  if (what == "consent") return PrintConsent(line);
  PrintTarget(line);
}

void ScriptRunner::PrintScreen(const ScriptLine& line) {
  Engine& e = host_.engine();
  std::vector<std::string> out;
  // The scene line is there even when no widget is active, so this report needs no placeholder for
  // an empty list.
  out.push_back("scene " + std::to_string(e.activeSceneIndex()) + " (" + e.activeSceneName() +
                "), time scale " + FormatNumber(e.timeScale));
  for (auto& r : e.roots()) ListScreen(*r, 0, out);
  Output(line, "screen", out);
}

void ScriptRunner::PrintStore(const ScriptLine& line) {
  std::vector<std::string> out;
  for (auto& [key, value] : host_.engine().prefs().entries())
    out.push_back(key + " = " + ValueText(value));
  if (out.empty()) out.push_back("(empty)");
  Output(line, "store", out);
}

void ScriptRunner::PrintEvents(const ScriptLine& line) {
  std::vector<std::string> out;
  // The marker goes on the entry at the cursor: with eventCursor_ at 2, the third line has it. A
  // cursor past the last entry marks no line, which means that only a later event can match.
  for (std::size_t i = 0; i < events_.size(); ++i) {
    const SeenEvent& ev = events_[i];
    std::string s = FormatNumber(ev.time) + (ev.custom ? " custom " : " event ") + Quoted(ev.name);
    // The value is shown only together with a parameter; a parameter without a value is printed
    // with an empty text.
    if (ev.param) s += " " + Quoted(*ev.param) + " " + Quoted(ev.value.value_or(""));
    if (i == eventCursor_) s += "   <- next expect event looks from here";
    out.push_back(std::move(s));
  }
  if (out.empty()) out.push_back("(no event)");
  Output(line, "events", out);
}

void ScriptRunner::PrintAds(const ScriptLine& line) {
  Engine& e = host_.engine();
  AdNetwork& ads = AdNetwork::Of(e);
  std::vector<std::string> out;
  // placementName may be unset, in which case the placement's number is printed.
  auto name = [&](int p) { return ads.placementName ? ads.placementName(p) : std::to_string(p); };
  out.push_back(std::string("network ") + (ads.initialised() ? "initialised" : "not initialised") +
                ", fill " +
                (ads.settings.fill == AdNetworkSettings::Fill::Always  ? "always"
                 : ads.settings.fill == AdNetworkSettings::Fill::Never ? "never"
                                                                       : "seeded") +
                ", interstitial " + (ads.interstitialLoaded() ? "ready" : "not ready") +
                ", rewarded " + (ads.rewardedVideoLoaded() ? "ready" : "not ready") + ", cap " +
                FormatNumber(ads.settings.interstitialCapSeconds) + " s (" +
                FormatNumber(ads.interstitialCapRemaining()) + " s left)");
  out.push_back(ads.banner() ? "banner on screen: " + name(ads.banner()->placement)
                             : std::string("no banner on screen"));
  if (auto s = ads.onScreen())
    out.push_back(std::string("on screen: ") + AdKindName(s->kind) + " " + name(s->placement));
  for (auto& h : ads.history()) out.push_back(ads.Describe(h));
  // The toast service is looked up with FindService, which may give null; the toast lines are then
  // left out.
  if (auto* toast = e.FindService<Toast>())
    for (auto& t : toast->shown()) out.push_back(FormatNumber(t.time) + " toast " + Quoted(t.text));
  Output(line, "ads", out);
}

void ScriptRunner::PrintLog(const ScriptLine& line) {
  std::vector<std::string> out;
  // log_ holds what Collect has taken over. Execute collects before it dispatches, so lines logged
  // before this command are included.
  for (auto& l : log_) out.push_back((l.error ? "[error] " : "[info] ") + l.text);
  if (out.empty()) out.push_back("(no log line)");
  Output(line, "log", out);
}

void ScriptRunner::PrintNotifications(const ScriptLine& line) {
  NotificationService& n = NotificationService::Of(host_.engine());
  std::vector<std::string> out;
  for (auto& c : n.channels()) out.push_back("channel " + Quoted(c.id) + " " + Quoted(c.name));
  for (auto& p : n.pending())
    out.push_back("pending #" + std::to_string(p.id) + " " +
                  DescribeNotification(p.channelId, p.notification));
  for (auto& d : n.delivered())
    out.push_back("delivered #" + std::to_string(d.id) + " " +
                  DescribeNotification(d.channelId, d.notification) + ", delivered " +
                  FormatLocalTime(d.deliveredAt));
  // scheduledCursor_ is an index into this list alone, so pending and delivered lines have no
  // marker. A notification can be printed more than once if it stands in several lists.
  const auto& scheduled = n.scheduled();
  for (std::size_t i = 0; i < scheduled.size(); ++i)
    out.push_back("scheduled #" + std::to_string(scheduled[i].id) + " " +
                  DescribeNotification(scheduled[i].channelId, scheduled[i].notification) +
                  (i == scheduledCursor_ ? "   <- next expect notification looks from here" : ""));
  // Reached with an empty list only if the channels and all three notification lists are empty.
  if (out.empty()) out.push_back("(no channel, nothing pending or delivered)");
  Output(line, "notifications", out);
}

void ScriptRunner::PrintToasts(const ScriptLine& line) {
  std::vector<std::string> out;
  const auto& shown = Toast::Of(host_.engine()).shown();
  // toastCursor_ marks the next toast in the same way as the event cursor. The ads report also
  // prints toasts, but without this marker.
  for (std::size_t i = 0; i < shown.size(); ++i)
    out.push_back(FormatNumber(shown[i].time) + " toast " + Quoted(shown[i].text) +
                  (i == toastCursor_ ? "   <- next expect toast looks from here" : ""));
  if (out.empty()) out.push_back("(no toast)");
  Output(line, "toasts", out);
}

void ScriptRunner::PrintLinks(const ScriptLine& line) {
  std::vector<std::string> out;
  const auto& links = host_.engine().openedLinks;
  for (std::size_t i = 0; i < links.size(); ++i)
    out.push_back(links[i] + (i == linkCursor_ ? "   <- next expect link looks from here" : ""));
  if (out.empty()) out.push_back("(no link opened)");
  Output(line, "links", out);
}

void ScriptRunner::PrintConsent(const ScriptLine& line) {
  const AdNetwork& ads = AdNetwork::Of(host_.engine());
  // There are three answers, not two: consent is reported only once the network was asked to
  // start, because before that there is no start for it to belong to.
  std::string s = !ads.initialiseRequested() ? std::string("the ad network was not started")
                                             : std::string("the ad network started with consent ") +
                                                   (ads.userConsent() ? "true" : "false");
  Output(line, "consent", {s});
}

void ScriptRunner::PrintTarget(const ScriptLine& line) {
  auto t = Resolve(line, line.words[1]);
  // Resolve has already reported the error and stopped the script, so nothing is printed here.
  if (!t) return;
  std::vector<std::string> out;
  if (t->isField) {
    std::string v = t->field.get();
    out.push_back(line.words[1] + " = " + v);
    // size is set only for a field with elements to list. With three elements the value line is
    // followed by [0], [1] and [2]; an empty list leaves the value line alone.
    if (t->field.size)
      for (std::size_t i = 0; i < t->field.size(); ++i)
        out.push_back("  [" + std::to_string(i) + "] " + t->field.at(i).get());
  }
  // A field target may hold an object as well; its state then follows the field's value.
  if (t->object != nullptr) DescribeObjectState(*t->object, out);
  Output(line, line.words[1], out);
}

}  // namespace sp
