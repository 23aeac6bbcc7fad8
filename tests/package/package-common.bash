# Shared by the package checks. Source it.
#
#   find_package FOLDER    prints the one vtr-updater package in FOLDER, or fails
#   need_tool TOOL DEB     skips the test (status 77) when TOOL is missing, naming the Debian
#                          package DEB that holds it

skip_status=77

find_package() {
  shopt -s nullglob
  local packages=("$1"/vtr-updater_*.deb)
  shopt -u nullglob
  if [ ${#packages[@]} -ne 1 ]; then
    echo "expected one vtr-updater package in $1, found ${#packages[@]} (the package_build test makes it)" >&2
    return 1
  fi
  echo "${packages[0]}"
}

need_tool() {
  command -v "$1" >/dev/null && return 0
  echo "SKIPPED: $1 is not installed (Debian package $2; scripts/install-deps installs it)" >&2
  exit $skip_status
}
