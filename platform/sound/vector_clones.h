#pragma once
// VECTOR_CLONES before a function builds it twice on x86-64: for processors with AVX2 and FMA
// (x86-64-v3) and for the rest; the loader picks one at start. ThreadSanitizer's runtime is not
// up yet when the loader runs the clones' resolvers (ifunc), so a ThreadSanitizer build keeps
// the one plain build.
#if defined(__SANITIZE_THREAD__)
#define VEMO_NO_CLONES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEMO_NO_CLONES 1
#endif
#endif
#if defined(__x86_64__) && !defined(VEMO_NO_CLONES)
#define VECTOR_CLONES [[gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define VECTOR_CLONES
#endif
