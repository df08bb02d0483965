#!/usr/bin/env bash
# The libraries the Windows build of the window and the history needs and Debian has no MinGW
# package of, made from Debian's own source packages once per build folder and kept there:
#   sqlite/sqlite3.c, sqlite3.h   SQLite's amalgamation (compiled into the program by CMake)
#   libpq/{include,lib}           PostgreSQL's client library, cross-built (no server, no TLS)
#   qttest/src/testlib            Qt Test's sources of the same Qt version as the SDK (the SDK
#                                 leaves Qt Test out; CMake builds it as a DLL for the tests)
# zlib comes from Debian's libz-mingw-w64-dev.
#
#   windows_deps.sh DEPS_DIR
# Fetching a source package needs a deb-src line in apt's sources: one is added for the fetch and
# removed again (as root; otherwise the sources must already be fetchable).
set -euo pipefail
deps=$(realpath -m "$1")
mkdir -p "$deps/src"
triple=x86_64-w64-mingw32
log() { echo "windows deps: $*"; }

# --- Sources -----------------------------------------------------------------------------------
need_source() { [[ -z $(find "$deps/src" -maxdepth 1 -name "$1_*.dsc" -print -quit) ]]; }
wanted=()
for package in sqlite3 postgresql-15 qt6-base; do
  need_source "$package" && wanted+=("$package")
done
if ((${#wanted[@]})); then
  src_list=/etc/apt/sources.list.d/kesta-deb-src.sources
  added=
  if [[ $(id -u) -eq 0 && -f /etc/apt/sources.list.d/debian.sources ]] &&
     ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    # The same archives as the binary packages (the security one too, so that the versions match).
    sed 's/^Types: *deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$src_list"
    added=1
    trap 'rm -f "$src_list"; apt-get update -qq >/dev/null 2>&1 || true' EXIT
    apt-get update -qq
  fi
  for package in "${wanted[@]}"; do
    # The version installed for Linux where there is one, so that both builds share a source.
    version=
    case $package in
      sqlite3) version=$(dpkg-query -W -f='${source:Version}' libsqlite3-dev 2>/dev/null || true) ;;
      postgresql-15) version=$(dpkg-query -W -f='${source:Version}' libpq-dev 2>/dev/null || true) ;;
      qt6-base) version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev 2>/dev/null || true) ;;
    esac
    log "fetching the source of $package${version:+ $version}"
    # Only what is built is unpacked: qt6-base is large and only its Qt Test is wanted.
    (cd "$deps/src" && { [[ -n $version ]] && apt-get source --download-only "$package=$version" ||
                         apt-get source --download-only "$package"; })
  done
  if [[ -n $added ]]; then
    rm -f "$src_list"
    apt-get update -qq >/dev/null 2>&1 || true
    trap - EXIT
  fi
fi
orig() { find "$deps/src" -maxdepth 1 -name "$1_*.orig.tar.*" ! -name '*.asc' | sort | tail -n1; }
# The source as Debian builds it: the upstream tarball with Debian's patches (security fixes) on.
unpack() {
  rm -rf "$2"
  dpkg-source --no-check -x "$(find "$deps/src" -maxdepth 1 -name "$1_*.dsc" | sort | tail -n1)" "$2" >/dev/null
}

# --- SQLite: the amalgamation, made by SQLite's own build (tclsh) ------------------------------
if [[ ! -f $deps/sqlite/sqlite3.c ]]; then
  log "making SQLite's amalgamation"
  mkdir -p "$deps/sqlite"
  unpack sqlite3 "$deps/sqlite-build"
  (cd "$deps/sqlite-build" && ./configure --disable-tcl >configure.log 2>&1 && make -j2 sqlite3.c >make.log 2>&1)
  cp "$deps/sqlite-build/sqlite3.c" "$deps/sqlite-build/sqlite3.h" "$deps/sqlite/"
  rm -rf "$deps/sqlite-build"
fi

# --- libpq: the client library only, cross-built ----------------------------------------------
if [[ ! -f $deps/libpq/lib/libpq_static.a ]]; then
  log "cross-building libpq"
  rm -rf "$deps/libpq" && mkdir -p "$deps/libpq"
  unpack postgresql-15 "$deps/pg-build"
  (
    cd "$deps/pg-build"
    ./configure --host=$triple CC=$triple-gcc-posix AR=$triple-ar RANLIB=$triple-ranlib \
      --prefix="$deps/libpq" --without-readline --without-zlib --without-icu --without-openssl \
      --without-gssapi --without-ldap >configure.log 2>&1
    make -j2 -C src/interfaces/libpq >make.log 2>&1
    make -C src/include install >>make.log 2>&1
    make -C src/interfaces/libpq install >>make.log 2>&1
    # Linked statically into the program: libpq's objects (its libpq.a on Windows only imports
    # the DLL) with the helpers it takes from the server's common and port code.
    rm -f "$deps/libpq/lib/libpq_static.a"
    $triple-ar rcs "$deps/libpq/lib/libpq_static.a" src/interfaces/libpq/*.o
    cp src/common/libpgcommon_shlib.a src/port/libpgport_shlib.a "$deps/libpq/lib/"
    # On Windows libpq brings a small pthread of its own (pthread-win32.c, a CRITICAL_SECTION per
    # mutex) and libpgport a getopt: renamed inside PostgreSQL's archives, so that the program's
    # std::mutex keeps winpthreads' functions and the C library keeps its getopt.
    renames=()
    for symbol in pthread_getspecific pthread_mutex_init pthread_mutex_lock pthread_mutex_unlock pthread_self \
                  pthread_setspecific getopt getopt_long; do
      renames+=(--redefine-sym "$symbol=pq_$symbol")
    done
    for archive in libpq_static.a libpgcommon_shlib.a libpgport_shlib.a; do
      $triple-objcopy "${renames[@]}" "$deps/libpq/lib/$archive"
    done
  )
  rm -rf "$deps/pg-build"
fi

# --- Qt Test: only its sources -----------------------------------------------------------------
if [[ ! -d $deps/qttest/src/testlib ]]; then
  log "unpacking Qt Test's sources"
  rm -rf "$deps/qttest" && mkdir -p "$deps/qttest"
  tar -xf "$(orig qt6-base)" -C "$deps/qttest" --strip-components=1 --wildcards '*/src/testlib/*'
fi
log "ready in $deps"
