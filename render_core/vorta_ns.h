#pragma once

// The render core is compiled twice; this macro names the build's namespace. The GUI
// program compiles a few of its transform and sampling routines a third time, as its own.
#if defined(VORTA_BUILD_AVX)
#define VORTA_NS vorta_avx
#elif defined(VORTA_BUILD_APP)
#define VORTA_NS vorta_app
#else
#define VORTA_NS vorta_sse2
#endif
