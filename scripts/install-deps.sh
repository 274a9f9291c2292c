#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing
# when every one of them is already present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # a faster linker (cmake/Toolchain.cmake uses it when present)
  lld
  # the fuzz build's compiler; the test command checks its sources with it
  clang
  # Boost 1.74
  libboost1.74-dev libboost-thread1.74-dev libboost-chrono1.74-dev
  libboost-program-options1.74-dev libboost-iostreams1.74-dev
  libboost-serialization1.74-dev libboost-system1.74-dev
  # GUI toolkit (GTK 3) with web view and OpenGL
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libgl-dev libglu1-mesa-dev
  # the toolkit's own windows (a window manager's late map of a window)
  libgtk-3-dev
  # the plot's pixels shared with the display
  libcairo2-dev
  # file formats, devices, maths
  libmatio-dev libudev-dev libeigen3-dev libloki-dev nlohmann-json3-dev
  zlib1g-dev libbz2-dev
  # MAT files are read back as their outside consumers read them
  python3-scipy python3-h5py
  # raw Ethernet frames: only the runtime library, loaded by name
  libpcap0.8
  # the raw Ethernet link's tests run on a veth pair in a network namespace
  iproute2
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # a virtual display for the GUI tests, and a window manager that places
  # the windows on it as a desktop's does
  xvfb xauth openbox
  # the 3-D view: the stroke-font table of the GL toolkit library, and Mesa's
  # software renderer for its tests on the virtual display
  freeglut3-dev libgl1-mesa-dri
  # keys held at the program's start in its tests
  xdotool
  # compressed log files are checked with the system's own tools
  gzip bzip2 python3
  # written logs are read back by outside programs: pandas (CSV, V3D), Blender (BVH)
  python3-pandas blender
  # the update check's request; its tests serve it over TLS with a throwaway certificate
  libcurl4-openssl-dev openssl
  # the map library of the map page, copied into the resource archive by the build
  libjs-leaflet
  # the decimal-comma locale that GUI tests run in (generated below)
  locales
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
else
  as_root=(sudo)
fi

# Numbers in a locale with a decimal comma; generated once the locales package is there.
generate_locales() {
  if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    "${as_root[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
}

if [[ ${#missing[@]} -eq 0 ]]; then
  generate_locales
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
generate_locales
