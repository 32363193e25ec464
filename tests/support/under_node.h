#pragma once

// The browser build's test programs run under node: one process that cannot fork, start or kill
// programs, take file locks another program would see, live under resource limits, or act as
// another user. A test of those things skips there; the native builds run it.
#if defined(__EMSCRIPTEN__)
#define SP_SKIP_UNDER_NODE(why) GTEST_SKIP() << "not under node: " << (why)
#else
#define SP_SKIP_UNDER_NODE(why) static_cast<void>(why)
#endif
