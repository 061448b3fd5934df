#pragma once
// The frame every fuzz target of fuzz/targets/ is written in.
//
//   #include "fuzztarget.h"
//   VOG_FUZZ_TARGET(resultxml)(const uint8_t* data, size_t size)
//   {
//       vog::fuzz::EnsureApplication();
//       ...
//       return 0;
//   }
//
// With -DVOG_FUZZ=ON (clang) each target file is a libFuzzer program of its own
// and the macro opens LLVMFuzzerTestOneInput. In the normal build the macro
// registers the function under its name instead, so that one test program
// (tst_fuzzcorpus) links every target file and replays fuzz/corpus/<name>/.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace vog::fuzz {

using TargetFunction = int (*)(const uint8_t* data, size_t size);

// Every registered target by name (the normal build; empty under libFuzzer).
const std::map<std::string, TargetFunction>& Targets();

// Registers a target while the program starts; made by VOG_FUZZ_TARGET alone.
struct Registration
{
    Registration(const char* pszName, TargetFunction function);
};

// The one-time set-up every target that touches Qt calls first: HOME and
// TMPDIR point into a temporary folder of this process (removed when it
// ends), QT_QPA_PLATFORM is offscreen, and a QApplication exists; Qt's
// messages are dropped unless VOG_FUZZ_VERBOSE is set, as every refused input
// logs its error. An application made by the caller before (the replay test's)
// is kept. Safe to call for every input.
void EnsureApplication();

// The temporary folder of this process (made by EnsureApplication): a target
// writes its files below it and nowhere else.
QString TempDir();

// The largest input a target reads; larger ones are passed over, so the
// sanitizers' time goes to inputs of sizes the readers meet.
constexpr size_t kMaxInputBytes = 1 << 20;

}  // namespace vog::fuzz

#ifdef VOG_LIBFUZZER
#define VOG_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput
#else
#define VOG_FUZZ_TARGET(name)                                                                              \
    static int VogFuzzTarget_##name(const uint8_t* data, size_t size);                                     \
    static const ::vog::fuzz::Registration g_vogFuzzRegistration_##name(#name, &VogFuzzTarget_##name);     \
    static int VogFuzzTarget_##name
#endif
