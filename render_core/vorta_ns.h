#pragma once

// The render core is compiled twice; this macro names the build's namespace.
#if defined(VORTA_BUILD_AVX)
#define VORTA_NS vorta_avx
#else
#define VORTA_NS vorta_sse2
#endif
