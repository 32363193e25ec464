// Any bytes as a course file: the loader gives a course or a clear error, never a fault, and a
// course it accepts can be built into a scene.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "content/course_loader.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sp::CourseLoadResult result = sp::LoadCourseText(text, "fuzz.json", sp::PlainLooks());
  if (!result.ok) {
    if (result.error.empty()) std::abort();  // a refusal must say why
    return 0;
  }
  sp::Engine engine;
  engine.Instantiate(result.prefab);
  engine.RunFrameSeconds(1.0 / 60);
  sp::Log::Clear();
  return 0;
}
