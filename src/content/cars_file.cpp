// Reading cars.json: each car's look, wheels, bars and handling, checked field by field.
#include <algorithm>

#include "content/catalogue.h"
#include "content/data_reader.h"
#include "gameplay/replay.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp {
namespace {

using data::Json;
using Reader = data::DataReader;

// Bounds on what a cars file may hold, so a mistyped number is refused with a message at load.
constexpr std::size_t kMaxParts = 32;
constexpr std::size_t kMaxWheelsPerAxle = 4;
constexpr std::size_t kMaxColours = 16;
// Well below the largest 32-bit int, so ReadCar can cast a price in range to int without overflow.
constexpr double kMaxPrice = 10'000'000;
// In metres. It limits each side of a part, and how far a part or a wheel may sit from the root
// along each axis, in both directions.
constexpr float kMaxCarSize = 20;

// Each bar moves the handling it names: top speed the top speed, engine the driving force,
// acceleration the force per kilogram, grip the tyres' friction (and a little more lock), brake
// the braking force per kilogram.
VehicleHandling HandlingFrom(const CarStats& b) {
  // steerReturnSpeed and steerGripShare have no bar and keep VehicleHandling's own defaults. The
  // order matters below: the mass needs the engine force, and both brake forces need the mass.
  VehicleHandling h;
  h.topSpeed = 13.0f + 22.0f * b.topSpeed;  // 16.3 m/s for a bar of 0.15, 31.7 m/s for 0.85
  h.engineForce = 3500.0f + 7500.0f * b.engine;
  // Acceleration is force over mass: a car with a strong bar carries less weight per newton.
  const float acceleration = 3.5f + 5.0f * b.acceleration;
  // With engine and acceleration bars of 0.5, the force is 7250 N and the acceleration 6 m/s²,
  // which gives a mass of about 1208 kg. The divisor is at least 3.5 for a bar in 0..1, so it
  // cannot reach zero.
  h.mass = h.engineForce / acceleration;
  h.reverseTopSpeed = 6.0f + 4.0f * b.topSpeed;
  // Scaled by mass so that the bar sets the deceleration, 6 to 13 m/s², whatever the car weighs. A
  // bar of 0.5 asks for 9.5 m/s².
  h.brakeForce = h.mass * (6.0f + 7.0f * b.brake);
  h.handbrakeForce = h.mass * 5.0f;
  h.grip = 1.0f + 1.1f * b.grip;
  // Slow cars steer gently and forgivingly; the quick ones turn in sharper.
  h.maxSteerAngle = 30.0f + 6.0f * b.grip;
  h.steerSpeed = 3.0f + 2.0f * b.grip;
  return h;
}

// One entry of a car's palette. It lives only while that car is read; the parts keep a copy of the
// colour, not its name.
struct NamedColour {
  std::string name;
  Color colour;
};

// Fills the palette that ReadPartColour looks names up in, so it has to run before the parts are
// read.
bool ReadColours(Reader& r, const Json& car, const std::string& path,
                 std::vector<NamedColour>& out) {
  const Json* j = r.Member(car, path, "colours", true);
  const std::string here = Reader::Join(path, "colours");
  if (j == nullptr || !r.Object(*j, here)) return false;
  if (j->empty()) return r.Fail(here, "must name at least one colour");
  if (j->size() > kMaxColours)
    return r.Fail(here, "names " + std::to_string(j->size()) + " colours, at most " +
                            std::to_string(kMaxColours) + " are allowed");
  // The iterator supplies the name, and Triple then looks the same key up in the object to check
  // its three channels against 0..1. Alpha is fixed at 1; only the ghost car fades it later.
  for (auto it = j->begin(); it != j->end(); ++it) {
    Vec3 c;
    if (!r.Triple(*j, here, it.key().c_str(), 0, 1, c)) return false;
    out.push_back({it.key(), {c.x, c.y, c.z, 1}});
  }
  return true;
}

// A part's colour: the name of one of the car's colours, or [r, g, b].
bool ReadPartColour(Reader& r, const Json& part, const std::string& path,
                    const std::vector<NamedColour>& colours, Color& out) {
  const Json* j = r.Member(part, path, "colour", true);
  if (j == nullptr) return false;
  const std::string here = Reader::Join(path, "colour");
  // A string is taken as a palette name and has to match exactly, including case. Anything else
  // goes on to Triple, which reads the member from the part again and judges whether it is a
  // proper [r, g, b].
  if (j->is_string()) {
    const std::string name = j->get<std::string>();
    for (const NamedColour& c : colours)
      if (c.name == name) {
        out = c.colour;
        return true;
      }
    return r.Fail(here, "\"" + name + "\" is not one of the car's colours");
  }
  Vec3 c;
  if (!r.Triple(part, path, "colour", 0, 1, c)) return false;
  out = {c.x, c.y, c.z, 1};
  return true;
}

// Appends the parts to `out` in file order and stops at the first fault, leaving the earlier parts
// in place. That does no harm, because a car that fails is dropped by ReadCars.
bool ReadParts(Reader& r, const Json& car, const std::string& path,
               const std::vector<NamedColour>& colours, CarData& out) {
  const Json* list = r.List(car, path, "parts", kMaxParts, true);
  if (list == nullptr) return false;
  const std::string here = Reader::Join(path, "parts");
  if (list->empty()) return r.Fail(here, "must hold at least one shape");
  bool anySolid = false;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Json& j = (*list)[i];
    const std::string at = Reader::At(here, i);
    if (!r.Object(j, at) ||
        !r.OnlyKeys(j, at, {"name", "shape", "size", "offset", "rotation", "colour", "solid"}))
      return false;
    CarPart p;
    if (!r.Text(j, at, "name", p.name)) return false;
    // Part names become the names of child objects under "Body", so each may be used once per car.
    // Only earlier parts are compared, and kMaxParts keeps the search short.
    for (const CarPart& earlier : out.parts)
      if (earlier.name == p.name)
        return r.Fail(Reader::Join(at, "name"), "\"" + p.name + "\" is used twice");
    if (!r.Shape(j, at, p.shape)) return false;
    if (!r.Triple(j, at, "size", 0, kMaxCarSize, p.size)) return false;
    // The range above still lets 0 through, and a flat shape is not wanted. Written as a negated
    // "above 0", the test would turn away NaN as well.
    if (!(p.size.x > 0 && p.size.y > 0 && p.size.z > 0))
      return r.Fail(Reader::Join(at, "size"), "every side must be above 0");
    // The last argument makes rotation optional: a part without one keeps CarPart's default. The
    // offset may be negative because it is measured from the root to the shape's centre.
    if (!r.Triple(j, at, "offset", -kMaxCarSize, kMaxCarSize, p.offset) ||
        !r.Triple(j, at, "rotation", -data::kMaxAngle, data::kMaxAngle, p.rotation, false) ||
        !ReadPartColour(r, j, at, colours, p.colour))
      return false;
    // A part that says nothing about it is not solid, so it is seen but never collides.
    if (const Json* solid = r.Member(j, at, "solid", false)) {
      if (!solid->is_boolean())
        return r.Fail(Reader::Join(at, "solid"),
                      "must be true or false, found " + Reader::Describe(*solid));
      p.solid = solid->get<bool>();
    }
    // BuildShape gives a solid part a BoxCollider of the part's size, so another shape would
    // collide as a box that does not match its look.
    if (p.solid && p.shape != MeshRenderer::Shape::Box)
      return r.Fail(Reader::Join(at, "solid"), "only a box can be solid");
    anySolid = anySolid || p.solid;
    out.parts.push_back(std::move(p));
  }
  if (!anySolid) return r.Fail(here, "one part at least must be solid: the car needs a body");
  return true;
}

// Reads one axle's wheels as [across, along] pairs. `out.wheelRadius` must be set already, since
// each wheel's height is taken from it.
bool ReadAxle(Reader& r, const Json& wheels, const std::string& path, const char* key, bool front,
              CarData& out) {
  const Json* list = r.List(wheels, path, key, kMaxWheelsPerAxle, true);
  if (list == nullptr) return false;
  const std::string here = Reader::Join(path, key);
  if (list->empty()) return r.Fail(here, "must hold at least one wheel");
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Json& j = (*list)[i];
    const std::string at = Reader::At(here, i);
    // The size is checked before j[0] and j[1] are touched.
    if (!j.is_array() || j.size() != 2)
      return r.Fail(at, "must be [across, along] in metres, found " + Reader::Describe(j));
    double x = 0, z = 0;
    if (!r.Number(j[0], Reader::At(at, 0), -kMaxCarSize, kMaxCarSize, x) ||
        !r.Number(j[1], Reader::At(at, 1), -kMaxCarSize, kMaxCarSize, z))
      return false;
    CarWheel w;
    w.front = front;
    // The centre sits one radius above the root's level, so the tyre's lowest point is at y = 0,
    // where the car's frame has the ground.
    w.position = {static_cast<float>(x), out.wheelRadius, static_cast<float>(z)};
    // Negative x is the left side; a wheel exactly in the middle, at x = 0, is named as a right
    // one.
    w.name = std::string("Wheel ") + (front ? "F" : "R") + (x < 0 ? "L" : "R");
    // Counts by prefix so that numbered names count too: the second front left wheel becomes
    // "Wheel FL 2", and the third finds both earlier ones and becomes "Wheel FL 3". Comparing
    // whole names would find one match each time and give "Wheel FL 2" twice.
    const auto same = std::count_if(out.wheels.begin(), out.wheels.end(), [&](const CarWheel& o) {
      return o.name.rfind(w.name, 0) == 0;
    });
    if (same > 0) w.name += " " + std::to_string(same + 1);
    out.wheels.push_back(std::move(w));
  }
  return true;
}

// The chain stops at the first failure and its order matters: the radius is read before the axles
// that use it. Front wheels come before rear ones in `out.wheels`.
bool ReadWheels(Reader& r, const Json& car, const std::string& path, CarData& out) {
  const Json* j = r.Member(car, path, "wheels", true);
  const std::string here = Reader::Join(path, "wheels");
  return j != nullptr && r.Object(*j, here) &&
         r.OnlyKeys(*j, here, {"radius", "width", "front", "rear"}) &&
         r.Float(*j, here, "radius", 0.1f, 3, out.wheelRadius) &&
         r.Float(*j, here, "width", 0.05f, 2, out.wheelWidth) &&
         ReadAxle(r, *j, here, "front", true, out) && ReadAxle(r, *j, here, "rear", false, out);
}

// All five bars are read within 0..1, the range HandlingFrom's formulas are laid out for.
bool ReadStats(Reader& r, const Json& car, const std::string& path, CarStats& s) {
  const Json* j = r.Member(car, path, "stats", true);
  const std::string here = Reader::Join(path, "stats");
  return j != nullptr && r.Object(*j, here) &&
         r.OnlyKeys(*j, here, {"topSpeed", "engine", "acceleration", "grip", "brake"}) &&
         r.Float(*j, here, "topSpeed", 0, 1, s.topSpeed) &&
         r.Float(*j, here, "engine", 0, 1, s.engine) &&
         r.Float(*j, here, "acceleration", 0, 1, s.acceleration) &&
         r.Float(*j, here, "grip", 0, 1, s.grip) && r.Float(*j, here, "brake", 0, 1, s.brake);
}

// The handling is derived from the bars; a car's "handling" object replaces any of its values.
bool ReadHandling(Reader& r, const Json& car, const std::string& path, CarData& out) {
  // Needs the bars to be read first. Values given in the file are laid over this result and
  // nothing is derived again: a car that gives only its mass keeps the brake force worked out from
  // the derived mass.
  out.handling = HandlingFrom(out.stats);
  const Json* j = r.Member(car, path, "handling", false);
  if (j == nullptr) return true;
  const std::string here = Reader::Join(path, "handling");
  VehicleHandling& h = out.handling;
  // Ties a key of the file to the handling value it replaces and to the largest number accepted
  // for it.
  struct Field {
    const char* key;
    float* value;
    float hi;
  };
  const Field fields[] = {{"mass", &h.mass, 100'000},
                          {"engineForce", &h.engineForce, 1'000'000},
                          {"topSpeed", &h.topSpeed, 200},
                          {"reverseTopSpeed", &h.reverseTopSpeed, 100},
                          {"brakeForce", &h.brakeForce, 10'000'000},
                          {"handbrakeForce", &h.handbrakeForce, 10'000'000},
                          {"grip", &h.grip, 10}};
  // The steering's bounds are the vehicle's own (a car it would refuse to drive is refused
  // here, at load, rather than when a level spawns it): read wide, then checked by them.
  const Field steering[] = {{"maxSteerAngle", &h.maxSteerAngle, 1e6f},
                            {"steerSpeed", &h.steerSpeed, 1e6f},
                            {"steerReturnSpeed", &h.steerReturnSpeed, 1e6f},
                            {"steerGripShare", &h.steerGripShare, 1e6f}};
  if (!r.Object(*j, here) || !r.OnlyKeys(*j, here,
                                         {"mass", "engineForce", "topSpeed", "reverseTopSpeed",
                                          "brakeForce", "handbrakeForce", "grip", "maxSteerAngle",
                                          "steerSpeed", "steerReturnSpeed", "steerGripShare"}))
    return false;
  for (const Field& f : fields) {
    // The value is optional, so a key that is left out keeps the derived number in place.
    if (!r.Float(*j, here, f.key, 0, f.hi, *f.value, false)) return false;
    // The range includes 0, which is refused here. Derived values pass through this test too, and
    // bars within 0..1 keep them above 0.
    if (!(*f.value > 0)) return r.Fail(Reader::Join(here, f.key), "must be above 0");
  }
  for (const Field& f : steering)
    if (!r.Float(*j, here, f.key, -f.hi, f.hi, *f.value, false)) return false;
  return true;
}

// Checked once the whole car is read, whether its steering was given or derived from its bars.
bool CheckSteering(Reader& r, const std::string& path, const CarData& car) {
  // An empty field name means that no fault was found.
  const SteeringFault fault = FindSteeringFault(car.handling);
  if (fault.field.empty()) return true;
  return r.Fail(
      Reader::Join(Reader::Join(path, "handling"), fault.field.c_str()),
      fault.reason + ", found " + Reader::Format(fault.value) + " (car \"" + car.name + "\")");
}

// The order of the reads matters: colours before the parts that name them, stats before the
// handling derived from them, and the steering check last, on the final values. The name comes
// early so that later messages can quote it.
bool ReadCar(Reader& r, const Json& j, const std::string& path, CarData& car) {
  std::vector<NamedColour> colours;
  double price = 0;
  if (!r.Object(j, path) ||
      !r.OnlyKeys(j, path, {"name", "price", "colours", "parts", "wheels", "stats", "handling"}) ||
      !r.Text(j, path, "name", car.name))
    return false;
  const Json* p = r.Member(j, path, "price", true);
  if (p == nullptr || !r.Number(*p, Reader::Join(path, "price"), 0, kMaxPrice, price)) return false;
  // The cast drops any fraction, so 1200.5 becomes 1200, no longer equals what was read and is
  // refused. The range check above has to come first to keep the cast defined.
  if (price != static_cast<double>(static_cast<int>(price)))
    return r.Fail(Reader::Join(path, "price"), "must be a whole number of coins");
  car.price = static_cast<int>(price);
  return ReadColours(r, j, path, colours) && ReadParts(r, j, path, colours, car) &&
         ReadWheels(r, j, path, car) && ReadStats(r, j, path, car.stats) &&
         ReadHandling(r, j, path, car) && CheckSteering(r, path, car);
}

// Adds each car only after it has passed every check, and stops at the first fault. The cars
// before it stay in the list until LoadCarsText clears it.
bool ReadCars(Reader& r, const std::string& text, std::vector<CarData>& cars) {
  Json top;
  if (!data::ParseText(r, text, top) || !r.OnlyKeys(top, "", {"cars"})) return false;
  const Json* list = r.Member(top, "", "cars", true);
  if (list == nullptr) return false;
  if (!list->is_array()) return r.Fail("cars", "must be a list, found " + Reader::Describe(*list));
  if (list->empty()) return r.Fail("cars", "must hold at least one car");
  if (list->size() > kMaxCars)
    return r.Fail("cars", "has " + std::to_string(list->size()) + " cars, at most " +
                              std::to_string(kMaxCars) +
                              " are allowed: the store records each owned car as one digit");
  for (std::size_t i = 0; i < list->size(); ++i) {
    CarData car;
    const std::string path = Reader::At("cars", i);
    if (!ReadCar(r, (*list)[i], path, car)) return false;
    // Hashes the parsed entry written out again, so spacing and line breaks in the file do not
    // count, while every value does, even the price.
    car.contentHash = ContentHash((*list)[i].dump());
    for (const CarData& earlier : cars)
      if (earlier.name == car.name)
        return r.Fail(Reader::Join(path, "name"), "\"" + car.name + "\" is used twice");
    cars.push_back(std::move(car));
  }
  return true;
}

}  // namespace

// The caller gets the whole list or an empty one. `error` is written only on failure.
bool LoadCarsText(const std::string& json, const std::string& fileName, std::vector<CarData>& cars,
                  std::string& error) {
  cars.clear();
  try {
    // The reader keeps the fault's text while the functions above only pass false upwards.
    // Exceptions, such as those a JSON library throws, are turned into the same kind of one-line
    // error.
    Reader r(fileName);
    if (ReadCars(r, json, cars)) return true;
    error = r.error().empty() ? fileName + ": unreadable cars file" : r.error();
  } catch (const std::exception& e) {
    error = fileName + ": " + e.what();
  }
  // Drops the cars read before the fault, so a partial list is never taken for the showroom.
  cars.clear();
  return false;
}

}  // namespace sp
