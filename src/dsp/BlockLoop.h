#pragma once

// A loop over a block's samples built twice, in AVX lanes for processors that have them and in SSE2 lanes
// otherwise; the loader picks one. Each sample meets the same operations in the same order either way, so
// the results agree bit for bit. A function so marked is never inlined.
//
// The loader picks through an indirect function, which runs before a sanitizer's runtime is set up (under
// ThreadSanitizer it crashes there): sanitized builds keep the one SSE2 loop.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define BRAMBLEWAY_BLOCK_LOOP
#else
#define BRAMBLEWAY_BLOCK_LOOP __attribute__((target_clones("avx", "default")))
#endif
