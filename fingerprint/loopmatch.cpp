// The fingerprint service library: four entry points kept for the programs
// that load it. None of them reads its arguments or does any work.
#include <cstdint>

#if defined(__i386__)
#define LOOPMATCH_API __attribute__((stdcall))
#else
#define LOOPMATCH_API  // the Windows calling convention exists only on 32-bit x86
#endif

#define LOOPMATCH_EXPORT extern "C" __attribute__((visibility("default"))) int32_t LOOPMATCH_API

LOOPMATCH_EXPORT LOOPSCANExtractFromBMPFile(int32_t, int32_t) { return 0; }
LOOPMATCH_EXPORT LOOPSCANExtractFromBMPFileEx(int32_t, int32_t) { return 0; }
LOOPMATCH_EXPORT LOOPSCANExtractFromMemoryDIB(int32_t, int32_t) { return 0; }
LOOPMATCH_EXPORT LOOPSCANCompareFingerprintFiles(int32_t, int32_t) { return 0; }
