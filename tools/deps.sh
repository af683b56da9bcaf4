# Sourced by tools/check and tools/start: installs the Debian packages that
# building, testing and running need, when any is missing.
MARQ_PACKAGES=(
  cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev
  unixodbc-dev odbcinst libsqliteodbc odbc-postgresql postgresql
  libsane-dev libsane1 sane-utils libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libzxing-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good libcups2-dev
  libgtest-dev libgmock-dev libbenchmark-dev libturbojpeg0-dev clang libclang-rt-14-dev
  locales fonts-liberation2 fonts-dejavu-core poppler-utils libjpeg-turbo-progs
  pngcheck imagemagick xvfb xauth openssl cups-daemon cups-client
)

marq_install_packages() {
  local missing=() p
  for p in "${MARQ_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  # The settings tests also run under a German locale (decimal comma).
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
  fi
}
