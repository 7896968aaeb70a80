// Preloaded into the window by bench/latency: stamps every block that SDL's disk audio driver
// writes to its file (SDL_DISKAUDIOFILE), as the driver hands it to the C library, and appends
// "seconds bytes" to the file named by FMNOISE_DEVICE_WRITES. The driver itself is not slowed:
// a stamp is one clock reading and one write to an already open file.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

FILE* device_file = nullptr;
int stamps = -1;

FILE* Watch(FILE* file, const char* path) {
  const char* device = std::getenv("SDL_DISKAUDIOFILE");
  const char* log = std::getenv("FMNOISE_DEVICE_WRITES");
  if (file != nullptr && device != nullptr && log != nullptr && std::strcmp(path, device) == 0) {
    device_file = file;
    stamps = open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  return file;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" FILE* fopen(const char* path, const char* mode) {
  static const auto real = Next<FILE* (*)(const char*, const char*)>("fopen");
  return Watch(real(path, mode), path);
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
  static const auto real = Next<FILE* (*)(const char*, const char*)>("fopen64");
  return Watch(real(path, mode), path);
}

extern "C" size_t fwrite(const void* data, size_t size, size_t count, FILE* file) {
  static const auto real = Next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  if (file == device_file && stamps >= 0) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%lld.%09ld %zu\n",
                                     static_cast<long long>(now.tv_sec), now.tv_nsec, size * count);
    if (write(stamps, line, static_cast<size_t>(length)) < 0) {
      stamps = -1;
    }
  }
  return real(data, size, count, file);
}
