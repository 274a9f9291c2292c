# Compiler settings shared by every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers and the build date would otherwise defeat the cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# lld links the large sanitized library and the many test programs several
# times faster than the default linker (libtavorin: 7 s of CPU instead of 16,
# 11 s instead of 47 on a loaded machine).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TAVORIN_HAS_LLD)
if(TAVORIN_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra)
# Log lines name their source relative to the source root. A compiler
# cache may hand the compiler paths relative to the build directory instead,
# so the parent prefixes are mapped too (the last matching map wins).
add_compile_options("-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=" "-fmacro-prefix-map=../="
                    "-fmacro-prefix-map=../../=" "-fmacro-prefix-map=../../../=")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-semantic-interposition)
endif()

# The null and alignment checks instrument every member access and cost
# two fifths of the sanitized library's compile time. The address checker
# already stops at a null or misaligned access that faults, and the fuzz
# build below keeps both checks.
if(TAVORIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TAVORIN_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TAVORIN_FUZZ needs clang (configure with CXX=clang++)")
endif()
if(TAVORIN_FUZZ)
  # Every object is instrumented for coverage; only the fuzz targets link the driver.
  # Undefined behaviour stops the run with an input kept, as an address fault does.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
