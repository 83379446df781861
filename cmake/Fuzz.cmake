# Settings of the fuzz build (-DSONGTAO_FUZZ=ON, configured by scripts/fuzz): every
# library in it is instrumented for coverage and checked by AddressSanitizer and
# UndefinedBehaviorSanitizer; tests/fuzz links the fuzzer's own main into each target.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "libFuzzer needs clang: configure the fuzz build through scripts/fuzz")
endif()

find_package(Qt6 REQUIRED COMPONENTS Core)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
# The pure code holds no QObject and no resource.
set(CMAKE_AUTOMOC OFF)
set(CMAKE_AUTORCC OFF)

set(SONGTAO_FUZZ_SANITIZERS address,undefined)
add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=all
  -fsanitize=fuzzer-no-link,${SONGTAO_FUZZ_SANITIZERS})
