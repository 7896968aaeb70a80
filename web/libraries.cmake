# The libraries of the web build, compiled to WebAssembly from Debian's source packages, which
# scripts/fetch-web-sources puts in FMNOISE_WEB_SOURCES. Each is made under the name of the
# imported target that the native build finds on the system (PkgConfig::ADPLUG, fmt::fmt, ...),
# so that the rooms link them unchanged. They are other people's code: compiled without our
# warnings, their headers seen as the system's are.
set(FMNOISE_WEB_SOURCES "${PROJECT_BINARY_DIR}/sources" CACHE PATH
    "Where scripts/fetch-web-sources unpacked the source packages")
set(sources ${FMNOISE_WEB_SOURCES})
foreach(package adplug fmtlib kissfft libpng1.6 libsoxr zlib)
  if(NOT EXISTS ${sources}/${package}/.unpacked)
    message(FATAL_ERROR "${sources}/${package}: not fetched (scripts/fetch-web-sources ${sources})")
  endif()
endforeach()

function(fmnoise_web_library name alias)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE -w)
  add_library(${alias} ALIAS ${name})
endfunction()

# AdPlug: the mame and woody OPL cores and their wrappers, seen as <adplug/...> as on the
# system. (The default core, the emulated YM3812, is our own.)
set(adplug ${sources}/adplug/src)
fmnoise_web_library(web_adplug PkgConfig::ADPLUG
  ${adplug}/temuopl.cpp ${adplug}/fmopl.c
  ${adplug}/woodyopl.cpp)
set(adplug_view ${PROJECT_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${adplug_view})
file(CREATE_LINK ${adplug} ${adplug_view}/adplug SYMBOLIC)
target_include_directories(web_adplug SYSTEM PUBLIC ${adplug_view} PRIVATE ${adplug})

# fmt, compiled as its own library does.
fmnoise_web_library(web_fmt fmt::fmt ${sources}/fmtlib/src/format.cc)
target_include_directories(web_fmt SYSTEM PUBLIC ${sources}/fmtlib/include)
# With a fixed thousands separator fmt never asks for std::locale, and the module links none of
# the C++ library's locales and their facets (a third of its code), which nothing else uses.
target_compile_definitions(web_fmt PUBLIC "FMT_STATIC_THOUSANDS_SEPARATOR=','")

# zlib, for libpng.
set(zlib ${sources}/zlib)
fmnoise_web_library(web_zlib PkgConfig::ZLIB
  ${zlib}/adler32.c ${zlib}/compress.c ${zlib}/crc32.c ${zlib}/deflate.c ${zlib}/gzclose.c
  ${zlib}/gzlib.c ${zlib}/gzread.c ${zlib}/gzwrite.c ${zlib}/infback.c ${zlib}/inffast.c
  ${zlib}/inflate.c ${zlib}/inftrees.c ${zlib}/trees.c ${zlib}/uncompr.c ${zlib}/zutil.c)
target_include_directories(web_zlib SYSTEM PUBLIC ${zlib})
# What zlib's configure finds on a POSIX system (without it, lseek is left undeclared).
target_compile_definitions(web_zlib PRIVATE Z_HAVE_UNISTD_H HAVE_STDARG_H)

# libpng with its default configuration.
set(png ${sources}/libpng1.6)
set(png_config ${PROJECT_BINARY_DIR}/libpng-config)
configure_file(${png}/scripts/pnglibconf.h.prebuilt ${png_config}/pnglibconf.h COPYONLY)
fmnoise_web_library(web_png PkgConfig::PNG
  ${png}/png.c ${png}/pngerror.c ${png}/pngget.c ${png}/pngmem.c ${png}/pngpread.c
  ${png}/pngread.c ${png}/pngrio.c ${png}/pngrtran.c ${png}/pngrutil.c ${png}/pngset.c
  ${png}/pngtrans.c ${png}/pngwio.c ${png}/pngwrite.c ${png}/pngwtran.c ${png}/pngwutil.c)
target_include_directories(web_png SYSTEM PUBLIC ${png} ${png_config})
target_link_libraries(web_png PUBLIC web_zlib)

# libsoxr: its constant-rate resampler in single precision, which its high quality (the run's)
# uses, without SIMD (a WebAssembly build has none of the x86 kinds it knows). Its real-DFT
# callback table is our own (soxr_rdft32.c says why): fft4g32.c is compiled with a configuration
# that leaves its table out.
set(soxr ${sources}/libsoxr/src)
set(HAVE_FENV_H 1)
set(HAVE_STDBOOL_H 1)
set(HAVE_STDINT_H 1)
set(HAVE_LRINT 1)
set(WITH_CR32 1)
configure_file(${sources}/libsoxr/soxr-config.h.in ${PROJECT_BINARY_DIR}/soxr-config/soxr-config.h)
set(WITH_CR32 0)
configure_file(${sources}/libsoxr/soxr-config.h.in
               ${PROJECT_BINARY_DIR}/soxr-transforms-config/soxr-config.h)
add_library(web_soxr_transforms OBJECT ${soxr}/fft4g32.c)
target_compile_options(web_soxr_transforms PRIVATE -w)
target_compile_definitions(web_soxr_transforms PRIVATE SOXR_LIB)
target_include_directories(web_soxr_transforms PRIVATE
  ${PROJECT_BINARY_DIR}/soxr-transforms-config ${soxr})
fmnoise_web_library(web_soxr PkgConfig::SOXR
  ${soxr}/soxr.c ${soxr}/data-io.c ${soxr}/dbesi0.c ${soxr}/filter.c ${soxr}/cr.c
  ${soxr}/cr32.c ${soxr}/fft4g64.c ${CMAKE_CURRENT_LIST_DIR}/soxr_rdft32.c
  $<TARGET_OBJECTS:web_soxr_transforms>)
target_compile_definitions(web_soxr PRIVATE SOXR_LIB)
target_include_directories(web_soxr SYSTEM PUBLIC ${soxr} PRIVATE ${PROJECT_BINARY_DIR}/soxr-config)

# KissFFT in single precision, as Debian's kissfft-float is, for the inspector's spectra.
set(kissfft ${sources}/kissfft)
fmnoise_web_library(web_kissfft PkgConfig::KISSFFT ${kissfft}/kiss_fft.c ${kissfft}/kiss_fftr.c)
target_compile_definitions(web_kissfft PUBLIC kiss_fft_scalar=float)
target_include_directories(web_kissfft SYSTEM PUBLIC ${kissfft})
