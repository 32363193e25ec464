/*
 * Runs the `expect` lines of a script. CmdExpect reads the word after `expect` or `expect no` and
 * passes the line to the handler for that subject. The handlers here judge the state at the moment
 * the line runs: they check the word count, resolve the target where there is one, read the live
 * value and end in Check with a wanted and a found text. A line that cannot be judged, such as one
 * with a bad number or a target without the right widget, goes to Error instead. They keep no
 * place between lines, unlike the handlers for things that happened earlier.
 */
#include <charconv>
#include <cmath>

#include "app/runner/report_text.h"
#include "app/runner/script_runner.h"
#include "platform/engine/ui.h"

namespace sp {
namespace {

// Numbers compare by value (1 and 1.0 are equal; tiny float noise is ignored), booleans by
// meaning (true, false, 1 or 0), anything else as text.
bool SameValue(const std::string& found, const std::string& expected) {
  auto a = ReadNumber(found), b = ReadNumber(expected);
  // The slack grows with the expected value but never drops below 0.0001: expecting 50000 accepts
  // a difference of 5, expecting 0.5 accepts 0.0001.
  if (a && b) return std::fabs(*a - *b) <= 1e-4 * std::max(1.0, std::fabs(*b));
  auto boolean = [](const std::string& s) -> std::optional<bool> {
    if (s == "true") return true;
    if (s == "false") return false;
    return std::nullopt;
  };
  auto x = boolean(found), y = boolean(expected);
  if (x && y) return *x == *y;
  // A boolean field also reads as 1 or 0.
  if (x && b && (*b == 0 || *b == 1)) return *x == (*b == 1);
  // The mirror case: the field reads 1 or 0 and the script wrote true or false. Any other number,
  // as in "true" against "2", falls through to the text comparison.
  if (y && a && (*a == 0 || *a == 1)) return *y == (*a == 1);
  return found == expected;
}

// Joins the values with single spaces; the first gets none because the text is still empty then.
std::string Numbers(const std::vector<double>& v) {
  std::string s;
  for (double x : v) s += (s.empty() ? "" : " ") + FormatNumber(x);
  return s;
}

// Euler angles in degrees in the engine's order (Z, then X, then Y), each in -180..180.
Vec3 EulerDegrees(Quat q) {
  // The formulas below hold for a unit quaternion, so any drift in length is removed first.
  q = q.Normalized();
  constexpr double kToDeg = 180.0 / 3.14159265358979323846;
  double sinX = 2.0 * (q.w * q.x - q.y * q.z);
  // Rounding can push the sine a hair past 1 when the object points straight up or down, and asin
  // would then return NaN.
  sinX = std::clamp(sinX, -1.0, 1.0);
  double x = std::asin(sinX);
  double y = std::atan2(2.0 * (q.w * q.y + q.x * q.z), 1.0 - 2.0 * (q.x * q.x + q.y * q.y));
  double z = std::atan2(2.0 * (q.w * q.z + q.x * q.y), 1.0 - 2.0 * (q.x * q.x + q.z * q.z));
  return {static_cast<float>(x * kToDeg), static_cast<float>(y * kToDeg),
          static_cast<float>(z * kToDeg)};
}

}  // namespace

// Only the subjects that look back over what happened accept `no`. They are tried first and
// receive the index of their first argument, since `no` shifts it by one: `expect log X` gives 2,
// `expect no log X` gives 3.
void ScriptRunner::CmdExpect(const ScriptLine& line) {
  const bool negative = line.words.size() > 1 && line.words[1] == "no";
  const std::size_t k = negative ? 2 : 1;  // the word that says what is expected
  if (line.words.size() <= k) return Error(line, "usage: expect [no] WHAT ... (see --help)");
  const std::string& what = line.words[k];
  const std::size_t at = k + 1;
  if (what == "event") return ExpectEvent(line, at, negative, false);
  if (what == "custom-event") return ExpectEvent(line, at, negative, true);
  if (what == "log") return ExpectLog(line, at, negative);
  if (what == "ad") return ExpectAd(line, at, negative);
  if (what == "notification") return ExpectNotification(line, at, negative);
  if (what == "toast") return ExpectToast(line, at, negative);
  if (what == "link") return ExpectLink(line, at, negative);
  // This must stay ahead of the handlers below, which read the target or value from fixed
  // positions and would be misled by the extra word.
  if (negative)
    return Error(line,
                 "'expect no' takes event, custom-event, log, ad, notification, toast or link");
  if (what == "scene") return ExpectScene(line);
  // The two flags are the wanted state and whether to look at the object's own switch instead of
  // the hierarchy.
  if (what == "active" || what == "active-in-hierarchy") return ExpectActive(line, true, false);
  if (what == "inactive" || what == "inactive-in-hierarchy")
    return ExpectActive(line, false, false);
  if (what == "active-self") return ExpectActive(line, true, true);
  if (what == "inactive-self") return ExpectActive(line, false, true);
  if (what == "text") return ExpectText(line);
  if (what == "store") return ExpectStore(line);
  if (what == "consent-passed") return ExpectConsentPassed(line, at);
  if (what == "timescale") return ExpectTimescale(line);
  if (what == "field") return ExpectField(line);
  if (what == "colour" || what == "color") return ExpectColour(line);
  if (what == "fill") return ExpectFill(line);
  if (what == "picture") return ExpectPicture(line);
  if (what == "position" || what == "rotation" || what == "scale") return ExpectTransform(line);
  Error(line, "unknown expect '" + what +
                  "' (scene, active, inactive, active-self, inactive-self, text, store, event, "
                  "custom-event, log, ad, notification, toast, link, consent-passed, timescale, "
                  "field, colour, fill, picture, position, rotation, scale; or expect no ...)");
}

void ScriptRunner::ExpectScene(const ScriptLine& line) {
  if (!Arity(line, 2, 2, "expect scene NAME|INDEX")) return;
  Engine& e = host_.engine();
  const std::string& want = line.words[2];
  std::string found = std::to_string(e.activeSceneIndex()) + " (" + e.activeSceneName() + ")";
  // A word that is a number from start to end is taken as an index, anything else as a name. "2"
  // asks for index 2, while "2b" stops at the b and is compared with the scene's name.
  int index = 0;
  auto r = std::from_chars(want.data(), want.data() + want.size(), index);
  bool isIndex = r.ec == std::errc() && r.ptr == want.data() + want.size();
  bool ok = isIndex ? e.activeSceneIndex() == index : e.activeSceneName() == want;
  Check(line, ok, "scene " + want, "scene " + found);
}

// An empty reference counts as not active, so `expect inactive` passes on it and `expect active`
// fails with a found text saying the reference is empty.
void ScriptRunner::ExpectActive(const ScriptLine& line, bool active, bool self) {
  std::string usage = "expect " + line.words[1] + " TARGET";
  if (!Arity(line, 2, 2, usage.c_str())) return;
  auto t = Resolve(line, line.words[2]);
  if (!t) return;
  // In the hierarchy: the object and every parent are active. Self: the object's own flag.
  bool isActive =
      t->object != nullptr && (self ? t->object->activeSelf() : t->object->activeInHierarchy());
  // The found text describes the full state whichever flag was asked about, so a failure shows
  // when a parent is the cause.
  std::string found;
  if (t->object == nullptr)
    found = "none (the reference is empty)";
  else if (t->object->activeInHierarchy())
    found = "active";
  else
    found = t->object->activeSelf()
                ? "active itself, inactive in the hierarchy (a parent is inactive)"
                : "inactive";
  std::string expected = std::string(active ? "active" : "inactive") + (self ? " itself" : "");
  Check(line, isActive == active, expected, found);
}

// Looks for a text in three steps: the target's own text widget, then one among the object's
// children, then the value of a plain field. The comparison is exact, including case and spaces.
void ScriptRunner::ExpectText(const ScriptLine& line) {
  if (!Arity(line, 3, 3, "expect text TARGET \"TEXT\"")) return;
  auto t = Resolve(line, line.words[2]);
  if (!t) return;
  Text* text = TargetComponent<Text>(*t);
  if (text == nullptr && t->object != nullptr) text = t->object->GetComponentInChildren<Text>(true);
  if (text == nullptr) {
    // A field that leads to an object or has a size is not a plain value, so it ends in the error
    // below. Unlike `expect field`, this compares characters, so "1" and "1.0" differ.
    if (t->isField && !t->field.object && !t->field.size) {
      // A text field of a component.
      std::string v = t->field.get();
      return Check(line, v == line.words[3], Quoted(line.words[3]), Quoted(v));
    }
    return Error(line, line.words[2] + (t->object ? " has no text widget" : " reads none"));
  }
  Check(line, text->text == line.words[3], Quoted(line.words[3]), Quoted(text->text));
}

// A stored entry is either a 32-bit integer or a string, and the stored type decides the
// comparison. With the integer 5 stored, "5" passes but "5.0" fails, because parsing stops at the
// point. A missing key passes only against the word none.
void ScriptRunner::ExpectStore(const ScriptLine& line) {
  if (!Arity(line, 3, 3, "expect store KEY VALUE | expect store KEY none")) return;
  const std::string& key = line.words[2];
  const std::string& want = line.words[3];
  const PrefsMap& entries = host_.engine().prefs().entries();
  auto it = entries.find(key);
  std::string found = "none";
  bool ok = false;
  if (it != entries.end()) {
    if (const auto* n = std::get_if<std::int32_t>(&it->second)) {
      found = std::to_string(*n);
      std::int32_t w = 0;
      auto r = std::from_chars(want.data(), want.data() + want.size(), w);
      ok = r.ec == std::errc() && r.ptr == want.data() + want.size() && w == *n;
    } else {
      // std::get throws if the entry holds something else, so a further value type in PrefsMap
      // would need its own branch here.
      const std::string& s = std::get<std::string>(it->second);
      found = Quoted(s);
      ok = s == want;
    }
  } else {
    ok = want == "none";
  }
  Check(line, ok, key + " = " + want, key + " = " + found);
}

void ScriptRunner::ExpectTimescale(const ScriptLine& line) {
  if (!Arity(line, 2, 2, "expect timescale X")) return;
  auto want = ReadNumber(line.words[2]);
  if (!want) return Error(line, "'" + line.words[2] + "' is not a number");
  double found = host_.engine().timeScale;
  // The slack covers rounding only; 0.999 does not pass for 1.
  Check(line, std::fabs(found - *want) <= 1e-9, FormatNumber(*want), FormatNumber(found));
}

void ScriptRunner::ExpectField(const ScriptLine& line) {
  if (!Arity(line, 3, 3, "expect field Class.field VALUE")) return;
  auto t = Resolve(line, line.words[2]);
  if (!t) return;
  if (!t->isField) return Error(line, line.words[2] + " is not a field (Class.field)");
  std::string found = t->field.get();
  // SameValue lets a script write true for a field that reads 1, or 1.0 for one that reads 1.
  Check(line, SameValue(found, line.words[3]), line.words[3], found);
}

// ---- what a widget or an object shows ----

bool ScriptRunner::ReadNumbers(const ScriptLine& line, std::size_t from, std::size_t minCount,
                               std::size_t maxCount, double defaultTolerance,
                               std::vector<double>& values, double& tolerance, const char* usage) {
  // Reads the words from `from` to the end of the line as numbers, taking a last word such as
  // ±0.01 as the tolerance. On failure it has already reported the error, so callers just return;
  // `values` may then be partly filled.
  std::size_t end = line.words.size();
  tolerance = defaultTolerance;
  // Checking `end > from` keeps the words before the numbers, such as the target, from being taken
  // for a tolerance.
  if (end > from && IsToleranceWord(line.words[end - 1])) {
    auto tol = ReadTolerance(line.words[end - 1]);
    if (!tol) {
      Error(line, "'" + line.words[end - 1] + "' is not a tolerance like ±0.01");
      return false;
    }
    tolerance = *tol;
    --end;
  }
  // Taking the smaller of the two keeps the unsigned subtraction from wrapping on a line that ends
  // before `from`; the count is then 0.
  std::size_t n = end - std::min(end, from);
  if (n < minCount || n > maxCount) {
    Error(line, std::string("usage: ") + usage);
    return false;
  }
  values.clear();
  for (std::size_t i = from; i < end; ++i) {
    auto v = ReadNumber(line.words[i]);
    if (!v) {
      Error(line, "'" + line.words[i] + "' is not a number");
      return false;
    }
    values.push_back(*v);
  }
  return true;
}

// The numbers are parsed before the target is resolved, so a badly written line is reported as
// such whatever the scene holds. An image is tried before a text widget and wins if the target
// offers both.
void ScriptRunner::ExpectColour(const ScriptLine& line) {
  const char* usage = "expect colour TARGET R G B [A] [±TOL]";
  if (line.words.size() < 3) return Error(line, std::string("usage: ") + usage);
  std::vector<double> want;
  double tol = 0;
  if (!ReadNumbers(line, 3, 3, 4, 0.01, want, tol, usage)) return;
  auto t = Resolve(line, line.words[2]);
  if (!t) return;
  Color c;
  if (Image* im = TargetComponent<Image>(*t)) {
    c = im->color;
  } else if (Text* tx = TargetComponent<Text>(*t)) {
    c = tx->color;
  } else {
    return Error(line,
                 line.words[2] + (t->object ? " has no image or text widget" : " reads none"));
  }
  std::vector<double> found = {c.r, c.g, c.b, c.a};
  // Drops the alpha when the script gave three numbers, so it is neither compared nor shown.
  found.resize(want.size());
  bool ok = true;
  // Each channel must be within the tolerance by itself; differences are not added up.
  for (std::size_t i = 0; i < want.size(); ++i) ok = ok && std::fabs(found[i] - want[i]) <= tol;
  Check(line, ok, Numbers(want) + " ±" + FormatNumber(tol), Numbers(found));
}

// The default tolerance of 0.001 lets a rounded amount pass: 0.333 matches a fill of one third,
// which is about 0.00033 away.
void ScriptRunner::ExpectFill(const ScriptLine& line) {
  const char* usage = "expect fill TARGET AMOUNT [±TOL]";
  if (line.words.size() < 3) return Error(line, std::string("usage: ") + usage);
  std::vector<double> want;
  double tol = 0;
  if (!ReadNumbers(line, 3, 1, 1, 0.001, want, tol, usage)) return;
  auto t = Resolve(line, line.words[2]);
  if (!t) return;
  Image* im = TargetComponent<Image>(*t);
  if (im == nullptr)
    return Error(line, line.words[2] + (t->object ? " has no image" : " reads none"));
  Check(line, std::fabs(im->fillAmount - want[0]) <= tol,
        "fill " + FormatNumber(want[0]) + " ±" + FormatNumber(tol),
        "fill " + FormatNumber(im->fillAmount));
}

void ScriptRunner::ExpectPicture(const ScriptLine& line) {
  if (!Arity(line, 3, 3, "expect picture TARGET NAME")) return;
  auto t = Resolve(line, line.words[2]);
  if (!t) return;
  Image* im = TargetComponent<Image>(*t);
  if (im == nullptr)
    return Error(line, line.words[2] + (t->object ? " has no image" : " reads none"));
  Check(line, im->sprite == line.words[3], "picture " + Quoted(line.words[3]),
        "picture " + Quoted(im->sprite));
}

void ScriptRunner::ExpectTransform(const ScriptLine& line) {
  const std::string& what = line.words[1];
  std::string usage = what == "scale" ? "expect scale TARGET S | X Y Z [±TOL]"
                                      : "expect " + what + " TARGET X Y Z [±TOL]";
  if (line.words.size() < 3) return Error(line, "usage: " + usage);
  std::vector<double> want;
  double tol = 0;
  // The defaults are in the unit of what is compared: degrees for a rotation, world units for a
  // position, a plain factor for a scale.
  const double defaultTol = what == "rotation" ? 0.5 : what == "position" ? 0.01 : 0.001;
  if (!ReadNumbers(line, 3, what == "scale" ? 1 : 3, 3, defaultTol, want, tol, usage.c_str()))
    return;
  // A scale allows one to three numbers in ReadNumbers, so two would get through; they are refused
  // here because they do not say which axis is left out.
  if (want.size() == 2) return Error(line, "usage: " + usage);
  auto t = Resolve(line, line.words[2]);
  if (!t) return;
  if (t->object == nullptr)
    return Error(line, line.words[2] + (t->isField ? " names no scene object" : " reads none"));
  const Transform& tr = t->object->transform();
  std::string tolText = " ±" + FormatNumber(tol);
  if (what == "rotation") {
    // The same orientation can be written with different angles, so the test uses the single angle
    // between the two rotations. The tolerance therefore limits the whole turn, not each axis, and
    // the Euler angles of the found rotation serve only the report.
    Quat wantQ = Quat::Euler(static_cast<float>(want[0]), static_cast<float>(want[1]),
                             static_cast<float>(want[2]));
    Vec3 e = EulerDegrees(tr.rotation());
    double apart = Quat::Angle(tr.rotation(), wantQ);
    return Check(
        line, apart <= tol, "rotation " + Numbers(want) + tolText + " degrees",
        "rotation " + Numbers({e.x, e.y, e.z}) + " (" + FormatNumber(apart) + " degrees away)");
  }
  // Position is where the object stands in the world; scale is its own, as a press sets it.
  Vec3 v = what == "position" ? tr.position() : tr.localScale();
  // One number stands for a uniform scale: `2` becomes 2 2 2, so all three axes are tested and the
  // report shows them. Only a scale can arrive here with one number.
  if (want.size() == 1) want = {want[0], want[0], want[0]};
  std::vector<double> found = {v.x, v.y, v.z};
  bool ok = true;
  for (std::size_t i = 0; i < 3; ++i) ok = ok && std::fabs(found[i] - want[i]) <= tol;
  Check(line, ok, what + " " + Numbers(want) + tolText, what + " " + Numbers(found));
}

}  // namespace sp
