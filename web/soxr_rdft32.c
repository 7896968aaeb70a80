/* libsoxr's real-DFT callbacks for its single-precision resampler (the table its rdft_t.h calls
 * through), each function of the type that it is called as. The library's own table, in
 * fft4g32.c, casts functions of other types into it, which C on a PC tolerates and WebAssembly
 * does not: there an indirect call traps unless the callee's type is the caller's. The web build
 * compiles fft4g32.c for its transforms alone and takes this table instead. */
#include <stddef.h>
#include <stdlib.h>

void _soxr_safe_rdft_f(int len, int type, float* d);
void _soxr_ordered_convolve_f(int n, void* not_used, float* a, const float* b);
void _soxr_ordered_partial_convolve_f(int n, float* a, const float* b);

typedef void (*fn_t)(void);

/* The transforms keep no set-up and need no scratch space: */
static void* no_setup(int length) {
  (void)length;
  return NULL;
}
static void no_delete(void* setup) {
  (void)setup;
}
static void forward(int length, void* setup, void* data, void* scratch) {
  (void)setup;
  (void)scratch;
  _soxr_safe_rdft_f(length, 1, data);
}
static void backward(int length, void* setup, void* data, void* scratch) {
  (void)setup;
  (void)scratch;
  _soxr_safe_rdft_f(length, -1, data);
}
static void convolve(int length, void* setup, void* a, const void* b) {
  _soxr_ordered_convolve_f(length, setup, a, b);
}
static void convolve_portion(int length, void* a, const void* b) {
  _soxr_ordered_partial_convolve_f(length, a, b);
}
static int multiplier(void) {
  return 2;
}
/* Their output is in order already. */
static void no_reorder(int length, void* setup, void* a, void* b) {
  (void)length;
  (void)setup;
  (void)a;
  (void)b;
}
static void* allocate(size_t size) {
  return malloc(size);
}
static void* allocate_zeroed(size_t count, size_t size) {
  return calloc(count, size);
}
static void release(void* block) {
  free(block);
}
static int flags(void) {
  return 0;
}

/* In rdft_t.h's order. */
fn_t _soxr_rdft32_cb[] = {
    (fn_t)no_setup,   (fn_t)no_setup,   (fn_t)no_delete,        (fn_t)forward,
    (fn_t)forward,    (fn_t)backward,   (fn_t)backward,         (fn_t)convolve,
    (fn_t)convolve_portion, (fn_t)multiplier, (fn_t)no_reorder, (fn_t)allocate,
    (fn_t)allocate_zeroed,  (fn_t)release,    (fn_t)flags,
};
