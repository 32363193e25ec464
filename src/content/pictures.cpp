/*
 * Draws the pictures of the game's widgets in code and puts them into the engine's PictureBook by
 * name. Each painter is given the widget's width and height and scales its shapes from them, with
 * y growing downwards and later shapes covering earlier ones. White parts are left for the
 * widget's tint to colour, while coins and small marks bring colours of their own. The helpers at
 * the top hold the shapes that several pictures share.
 */
#include "content/pictures.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/engine/picture.h"

namespace sp {
namespace {

constexpr float kPi = Painter::kPi;
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kDark{0.25f, 0.22f, 0.2f, 1};
constexpr Color kShadow{0, 0, 0, 0.35f};
// Coins are gold whatever the widget's tint is, as long as the tint is white.
constexpr Color kGold{1.0f, 0.8f, 0.25f, 1};
constexpr Color kGoldEdge{0.7f, 0.56f, 0.18f, 1};

// The edge disc sits 0.12 r below the face and gives the coin its thickness, so the whole coin
// reaches 1.12 r below c. Callers have to leave room for that.
void Coin(Painter& p, Vec2 c, float r) {
  p.Circle({c.x, c.y + r * 0.12f}, r, kGoldEdge);
  p.Circle(c, r, kGold);
  p.Ring(c, r * 0.72f, r * 0.84f, kGoldEdge);
  p.Box(c.x - r * 0.12f, c.y - r * 0.45f, r * 0.24f, r * 0.9f, kGoldEdge);
}

// Fits a square of side s whose top left corner is x, y. The two strokes overlap at the elbow,
// around 0.4 and 0.8 of s, so they join without a gap.
void Tick(Painter& p, float x, float y, float s, Color shade) {
  p.Line({x + s * 0.12f, y + s * 0.52f}, {x + s * 0.4f, y + s * 0.8f}, s * 0.18f, shade);
  p.Line({x + s * 0.36f, y + s * 0.82f}, {x + s * 0.9f, y + s * 0.2f}, s * 0.18f, shade);
}

// The bottom 3 units are kept for the shadow, so the face is h - 3 tall, and its upper part is 12%
// brighter. The corner radius follows the shorter side up to 14: a 100 by 40 button gets 12.
void ButtonFace(Painter& p, float w, float h, Color face) {
  const float r = std::min(14.0f, std::min(w, h) * 0.3f);
  p.RoundBox(0, 3, w, h - 3, r, kShadow);
  p.RoundBox(0, 0, w, h - 3, r, face);
  p.RoundBox(3, 3, w - 6, (h - 3) * 0.45f, r * 0.8f,
             {face.r * 1.12f, face.g * 1.12f, face.b * 1.12f, face.a});
}

// "coins3" is a pile of three; a name without a number in 1..7 is one coin.
int CoinsCount(std::string_view name) {
  // The prefix "coins" is five characters long, so a name must be longer to hold a number, and
  // substr(5) below stays in range.
  if (name.size() <= 5) return 1;
  int n = 0;
  for (char ch : name.substr(5)) {
    if (ch < '0' || ch > '9') return 1;
    n = n * 10 + (ch - '0');
    // Stopping past 99 keeps a long row of digits from overflowing n; the clamp turns such a
    // number into 7 anyway.
    if (n > 99) break;
  }
  // So 0 gives one coin and 12 gives seven.
  return std::clamp(n, 1, 7);
}

// A pile that grows with the day's reward.
void CoinPile(Painter& p, std::string_view name, float w, float h) {
  const int n = CoinsCount(name);
  const float s = std::min(w, h);
  const int columns = std::min(n, 3), rows = (n + 2) / 3;
  // The largest radius at which the pile fits: it is 2 r wide plus 1.2 r for each further column,
  // and 2.12 r high plus 0.7 r for each further row. Seven coins in 100 by 100 make three columns
  // and three rows, so the width decides: 100 / 4.4 - 0.5, about 22.2.
  const float r = std::min({w / (2.0f + 1.2f * static_cast<float>(columns - 1)) - 0.5f,
                            h / (2.12f + 0.7f * static_cast<float>(rows - 1)) - 0.5f, s * 0.4f});
  for (int i = 0; i < n; ++i) {
    const int column = i % 3, row = i / 3;
    const int inRow = std::min(n - row * 3, 3);
    // Centres each row by its own count: with four coins, the single one of the second row stands
    // at w / 2, above the middle coin of the first.
    const float x =
        w / 2 + (static_cast<float>(column) - static_cast<float>(inRow - 1) / 2) * r * 1.2f;
    // Rows are drawn from the bottom up, so a higher row overlaps the one below. The 1.12 r lets
    // the lowest coin's edge end exactly at h.
    Coin(p, {x, h - r * 1.12f - static_cast<float>(row) * r * 0.7f}, r);
  }
}

void FullStar(Painter& p, float w, float h) {
  const float s = std::min(w, h);
  const Vec2 c{w / 2, h / 2};
  p.Star({c.x, c.y + s * 0.04f}, s * 0.48f, s * 0.2f, kShadow);
  p.Star(c, s * 0.48f, s * 0.2f, kWhite);
}

}  // namespace

void RegisterGamePictures(Engine& engine) {
  PictureBook& book = PictureBook::Of(engine);
  // "star" stands for the whole set here, so it has to remain among the names added below.
  if (book.Find("star") != nullptr) return;  // already there (a second registration of scenes)
  const auto plainButton = [](Painter& p, std::string_view, float w, float h) {
    ButtonFace(p, w, h, kWhite);
  };
  for (const char* name : {"button", "select", "gear_drive", "gear_reverse"})
    book.Add(name, plainButton);
  // A control-scheme button has a face of its own colour; the content's tint picks how strongly
  // it shows (the chosen scheme opaque, the others faded).
  book.Add("control", [](Painter& p, std::string_view, float w, float h) {
    ButtonFace(p, w, h, {0.22f, 0.5f, 0.95f, 1});
  });
  book.Add("selected", [](Painter& p, std::string_view, float w, float h) {
    const float s = std::min(w, h);
    ButtonFace(p, w, h, kWhite);
    Tick(p, 8, (h - s * 0.6f) / 2, s * 0.6f, {0.2f, 0.9f, 0.3f, 1});
  });
  book.Add("Buy", [](Painter& p, std::string_view, float w, float h) {
    const float s = std::min(w, h);
    ButtonFace(p, w, h, kWhite);
    // The coin's left edge is just over 8 units in, and its centre is a little above h / 2 because
    // the face ends 3 units short of the bottom.
    Coin(p, {8 + s * 0.28f, h / 2 - 1}, s * 0.26f);
  });
  book.Add("toggle", [](Painter& p, std::string_view, float w, float h) {
    p.RoundBox(0, 0, w, h, std::min(12.0f, std::min(w, h) * 0.3f), kWhite);
  });
  book.Add("coin", [](Painter& p, std::string_view, float w, float h) {
    // At 0.44 of the shorter side the coin's lower edge reaches 1.12 * 0.44, about 0.49, and stays
    // inside the picture.
    Coin(p, {w / 2, h / 2}, std::min(w, h) * 0.44f);
  });
  book.AddFamily("coins", CoinPile);
  book.Add("star", [](Painter& p, std::string_view, float w, float h) { FullStar(p, w, h); });
  book.Add("star_full", [](Painter& p, std::string_view, float w, float h) { FullStar(p, w, h); });
  book.Add("star_empty", [](Painter& p, std::string_view, float w, float h) {
    const float s = std::min(w, h);
    const Vec2 c{w / 2, h / 2};
    p.Star(c, s * 0.48f, s * 0.2f, kWhite);
    // The inner star is 0.75 of the outer in both radii, so it has the same shape and leaves a
    // white outline.
    p.Star(c, s * 0.36f, s * 0.15f, {0.2f, 0.2f, 0.22f, 1});
  });
  book.Add("lock", [](Painter& p, std::string_view, float w, float h) {
    const float s = std::min(w, h);
    const Vec2 c{w / 2, h / 2};
    // The half turn from pi to 2 pi is the upper half, as y grows downwards. The two boxes below
    // carry on the ring's ends, 0.18 s to 0.28 s from the middle, down to the body.
    p.Ring({c.x, c.y - s * 0.08f}, s * 0.18f, s * 0.28f, kWhite, kPi, 2 * kPi);
    p.Box(c.x - s * 0.28f, c.y - s * 0.1f, s * 0.1f, s * 0.1f, kWhite);
    p.Box(c.x + s * 0.18f, c.y - s * 0.1f, s * 0.1f, s * 0.1f, kWhite);
    p.RoundBox(c.x - s * 0.36f, c.y, s * 0.72f, s * 0.46f, s * 0.06f, kWhite);
    p.Circle({c.x, c.y + s * 0.18f}, s * 0.07f, {0.5f, 0.5f, 0.5f, 1});
  });
  book.Add("steering_wheel", [](Painter& p, std::string_view, float w, float h) {
    const Vec2 c{w / 2, h / 2};
    const float r = std::min(w, h) * 0.48f;
    p.Ring(c, r * 0.8f, r, kWhite);
    p.Circle(c, r * 0.22f, kWhite);
    // One spoke points straight down, the other two left and right and slightly up. They end at
    // 0.85 r, inside the rim that starts at 0.8 r.
    for (float a : {kPi * 0.5f, kPi * 1.1f, kPi * 1.9f})
      p.Line(c, {c.x + r * 0.85f * std::cos(a), c.y + r * 0.85f * std::sin(a)}, r * 0.14f, kWhite);
    p.Box(c.x - r * 0.06f, c.y - r, r * 0.12f, r * 0.2f, {1, 0.3f, 0.2f, 1});
  });
  book.Add("tick", [](Painter& p, std::string_view, float w, float h) {
    const float s = std::min(w, h);
    Tick(p, (w - s) / 2, (h - s) / 2, s, kWhite);
  });
  book.Add("hand", [](Painter& p, std::string_view, float w, float h) {
    p.RoundBox(w * 0.38f, 0, w * 0.24f, h * 0.55f, w * 0.12f, kWhite);
    p.RoundBox(w * 0.15f, h * 0.38f, w * 0.7f, h * 0.6f, w * 0.2f, kWhite);
  });
  book.Add("ripple", [](Painter& p, std::string_view, float w, float h) {
    const float s = std::min(w, h);
    p.Ring({w / 2, h / 2}, s * 0.36f, s * 0.48f, kWhite);
    p.Circle({w / 2, h / 2}, s * 0.22f, {1, 1, 1, 0.5f});
  });
  // The border is 5% of the shorter side but at least 3, so it does not vanish on small tiles: 5
  // at 200 by 100, 3 at 40 by 40.
  const auto frame = [](Painter& p, std::string_view, float w, float h) {
    p.Frame(0, 0, w, h, std::max(3.0f, std::min(w, h) * 0.05f), kWhite);
  };
  book.Add("highlight", frame);
  book.Add("tile_select", frame);
  book.Add("pricetag", [](Painter& p, std::string_view, float w, float h) {
    const float s = std::min(w, h);
    p.RoundBox(0, 0, w, h, std::min(10.0f, s * 0.25f), kWhite);
    p.Circle({w - s * 0.2f, h / 2}, s * 0.08f, {0.3f, 0.3f, 0.3f, 1});
  });
  book.Add("car", [](Painter& p, std::string_view, float w, float h) {
    p.RoundBox(0, h * 0.35f, w, h * 0.4f, h * 0.12f, kWhite);
    // The cab's lower corners at 0.36 h lie just inside the body, which starts at 0.35 h, so the
    // two meet.
    p.Fan({w * 0.5f, h * 0.3f},
          {{w * 0.25f, h * 0.36f},
           {w * 0.35f, h * 0.08f},
           {w * 0.65f, h * 0.08f},
           {w * 0.78f, h * 0.36f}},
          kWhite);
    // Limited by both sides, the wheels stay in the picture: they reach down to 0.96 h at most and
    // no nearer to the left edge than 0.04 w.
    const float wheel = std::min(h * 0.2f, w * 0.2f);
    p.Circle({w * 0.24f, h * 0.76f}, wheel, kDark);
    p.Circle({w * 0.76f, h * 0.76f}, wheel, kDark);
  });
  // The showroom's stat bars and their tracks.
  book.Add("bar", [](Painter& p, std::string_view, float w, float h) {
    p.RoundBox(0, 0, w, h, h / 2, kWhite);
  });
  // A day's tile of the reward calendar, under its see-through tint.
  book.Add("reward_tile", [](Painter& p, std::string_view, float w, float h) {
    p.RoundBox(0, 0, w, h, std::min(12.0f, std::min(w, h) * 0.25f), kWhite);
  });
  book.Add("claimed_shade",
           [](Painter& p, std::string_view, float w, float h) { p.Box(0, 0, w, h, kWhite); });
}

}  // namespace sp
