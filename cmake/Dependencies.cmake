# Every dependency comes from Debian's packages (scripts/install-deps.sh).

# iostreams: the gzip, bzip2 and zlib filters of the compressed log files.
find_package(Boost 1.74 REQUIRED COMPONENTS program_options serialization iostreams thread)
# Read directly for compressed logs, so that a damaged end loses nothing.
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(Threads REQUIRED)
# Matrices of the Kalman orientation filter; kept out of the public headers.
find_package(Eigen3 3.3 REQUIRED NO_MODULE)

# The MAT export; found through its pkg-config file and linked privately.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MATIO REQUIRED IMPORTED_TARGET matio)

if(TAVORIN_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TAVORIN_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Loki's object factory picks the transform of each FFT size; kept out of the
# public headers and linked privately.
find_path(LOKI_INCLUDE_DIR loki/Factory.h REQUIRED)
find_library(LOKI_LIBRARY loki REQUIRED)
if(NOT TARGET Loki::Loki)
  add_library(Loki::Loki UNKNOWN IMPORTED)
  set_target_properties(Loki::Loki PROPERTIES
    IMPORTED_LOCATION "${LOKI_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${LOKI_INCLUDE_DIR}")
endif()

# Serial port enumeration asks udev for the tty devices.
find_package(PkgConfig REQUIRED)
pkg_check_modules(UDEV REQUIRED IMPORTED_TARGET libudev)
