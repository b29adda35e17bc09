#!/bin/sh
# Checks what `cmake --install` and the Debian package put on a system.
#   InstallCheck.sh CHECK BUILD_DIR APP_ID VERSION
# CHECK is one of:
#   tree      the staged tree holds exactly the files that belong to it; the staged
#             quorb-run runs the staged demo and shows its title; the menu entry names the
#             installed demo (also under a prefix with a space in it); the manual pages
#             list each program's options
#   menu      the installed menu entry, started as a desktop would under Xvfb, opens the
#             window on the demo: its display shows what quorb-run shows on the same images
#   desktop   desktop-file-validate passes on the installed menu entry
#   metainfo  appstreamcli validate --no-net passes on the installed AppStream metadata,
#             and validate-tree on the whole staged tree
#   deb       builds the .deb into BUILD_DIR/package-check (afresh each time)
#   contents  dpkg-deb --contents of that .deb lists the same tree under /usr, and its
#             dependencies were computed
#   lintian   lintian reports no error on that .deb
# Installs go to temporary folders only. Exit 77 (skipped) where a tool is missing.
set -u
check=$1
build=$2
app_id=$3
version=$4

fail() {
  echo "FAIL: $*"
  exit 1
}

. "$(dirname "$0")/XServerSupport.sh"  # need_tools, and the X server of the menu check

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# What belongs to an installation, relative to its prefix.
expected_files() {
  cat <<LIST | sort
bin/quorb
bin/quorb-run
share/applications/$app_id.desktop
share/doc/quorb/changelog.gz
share/doc/quorb/copyright
share/icons/hicolor/scalable/apps/quorb.svg
share/man/man1/quorb-run.1.gz
share/man/man1/quorb.1.gz
share/metainfo/$app_id.metainfo.xml
share/quorb/demo/code.bin
share/quorb/demo/code.sym
share/quorb/demo/firmware.inc
share/quorb/demo/rom.bin
share/quorb/demo/rom.sym
LIST
}

# stage_install: installs the build with prefix /usr into $scratch/stage.
stage=$scratch/stage
stage_install() {
  DESTDIR=$stage cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "cmake --install failed"; }
}

# The Exec key the menu entry must hold for the demo under DATADIR (no quote or backslash
# in these test paths, so only the quoting shows).
expected_exec() {
  echo "Exec=quorb --rom \"$1/quorb/demo/rom.bin\" --program \"$1/quorb/demo/code.bin\""
}

deb_dir=$build/package-check
deb_file() {
  set -- "$deb_dir"/quorb_"$version"_*.deb
  [ -f "$1" ] || fail "no package in $deb_dir (the deb check builds it)"
  echo "$1"
}

case $check in
  tree)
    stage_install
    (cd "$stage/usr" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$scratch/found"
    expected_files >"$scratch/expected"
    diff -u "$scratch/expected" "$scratch/found" || fail "the installed tree differs (- expected, + found)"

    run=$stage/usr/bin/quorb-run
    demo=$stage/usr/share/quorb/demo
    [ "$(timeout 20 "$run" --version)" = "quorb-run $version" ] || fail "quorb-run --version"
    timeout 60 "$run" --rom "$demo/rom.bin" --program "$demo/code.bin" --ticks 100 --screen \
      >"$scratch/screen" 2>&1 || { cat "$scratch/screen"; fail "staged quorb-run failed"; }
    grep -q "METEOR DEFENCE" "$scratch/screen" && grep -q "TYPE N TWICE TO START" "$scratch/screen" ||
      { cat "$scratch/screen"; fail "the staged demo does not show its title"; }

    grep -qx "$(expected_exec /usr/share)" "$stage/usr/share/applications/$app_id.desktop" ||
      fail "the menu entry does not start the demo under /usr/share"
    # The entry follows the prefix given when installing, not the one configured.
    other="$scratch/other prefix"
    cmake --install "$build" --prefix "$other" >"$scratch/install.log" 2>&1 ||
      { cat "$scratch/install.log"; fail "cmake --install --prefix failed"; }
    grep -qx "$(expected_exec "$other/share")" "$other/share/applications/$app_id.desktop" ||
      { grep Exec "$other/share/applications/$app_id.desktop"; fail "the menu entry ignores the prefix"; }
    if command -v desktop-file-validate >/dev/null 2>&1; then
      desktop-file-validate "$other/share/applications/$app_id.desktop" || fail "quoted Exec is invalid"
    fi

    # Each page is made from its program's --help and --version: the options and the version.
    for page in quorb:--rom quorb:--program quorb-run:--ticks quorb-run:--screen quorb-run:--version; do
      name=${page%%:*}
      option=$(echo "${page#*:}" | sed 's/-/\\\\-/g')
      gzip -dc "$stage/usr/share/man/man1/$name.1.gz" >"$scratch/$name.1" || fail "$name.1.gz is no gzip file"
      grep -q "$option" "$scratch/$name.1" || fail "$name.1 does not list ${page#*:}"
      grep -q "^\.TH .* \"$name $version\"" "$scratch/$name.1" || fail "$name.1 does not give version $version"
    done
    ;;
  menu)
    if [ -z "${INSTALL_CHECK_INNER:-}" ]; then
      need_tools xvfb-run xdotool import compare
      prefix=$scratch/prefix
      cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
        { cat "$scratch/install.log"; fail "cmake --install --prefix failed"; }
      # What the window must show: the title screen, which stays still once drawn.
      "$prefix/bin/quorb-run" --rom "$prefix/share/quorb/demo/rom.bin" \
        --program "$prefix/share/quorb/demo/code.bin" --ticks 100 --screenshot "$scratch/want.png" ||
        fail "quorb-run --screenshot"
      under_xvfb "$scratch" 1280x800x24 120 env INSTALL_CHECK_INNER="$scratch" \
        sh "$0" menu "$build" "$app_id" "$version" || exit $?
    else
      # The outer run's folder is the one to use; this run's own is not needed.
      rmdir "$scratch"
      scratch=$INSTALL_CHECK_INNER
      trap - EXIT
      x_started "$scratch"
      prefix=$scratch/prefix
      # Started as a desktop starts it: the Exec key's words, the programs found on PATH, in
      # a folder without images of its own.
      exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/$app_id.desktop")
      mkdir "$scratch/home" && cd "$scratch/home" || exit 1
      eval "set -- $exec_line"
      PATH=$prefix/bin:$PATH "$@" >"$scratch/quorb.log" 2>&1 &
      pid=$!
      trap 'kill $pid 2>/dev/null' EXIT
      window=$(timeout 30 xdotool search --sync --limit 1 --name "1978 homebrew PC emulator" |
        head -n 1)
      [ -n "$window" ] || { cat "$scratch/quorb.log"; fail "the window did not open within 30 s"; }
      eval "$(xdotool getwindowgeometry --shell "$window")"
      # The display panel sits at (8, 8) in the window. Wait up to 10 s for the title.
      tries=0
      while :; do
        import -window root -crop 512x256+$((X + 8))+$((Y + 8)) +repage "$scratch/got.png" 2>/dev/null
        differ=$(compare -metric AE "$scratch/want.png" "$scratch/got.png" null: 2>&1)
        [ "$differ" = 0 ] && break
        tries=$((tries + 1))
        [ $tries -lt 50 ] || fail "the window from the menu entry does not show the demo ($differ pixels differ)"
        sleep 0.2
      done
      exit 0
    fi
    ;;
  desktop)
    need_tools desktop-file-validate
    stage_install
    desktop-file-validate "$stage/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
    ;;
  metainfo)
    need_tools appstreamcli
    stage_install
    appstreamcli validate --no-net "$stage/usr/share/metainfo/$app_id.metainfo.xml" ||
      fail "appstreamcli validate"
    appstreamcli validate-tree --no-net "$stage" || fail "appstreamcli validate-tree"
    ;;
  deb)
    need_tools cpack dpkg-deb dpkg-shlibdeps
    rm -rf "$deb_dir"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$deb_dir" >"$scratch/cpack.log" 2>&1 ||
      { cat "$scratch/cpack.log"; fail "cpack failed"; }
    deb_file >/dev/null
    ;;
  contents)
    need_tools dpkg-deb
    deb=$(deb_file)
    dpkg-deb --contents "$deb" >"$scratch/listing" || fail "dpkg-deb --contents"
    # Only regular files; directories end in a slash.
    awk '$1 !~ /^d/ { print $6 }' "$scratch/listing" | sed 's|^\./usr/||' | sort >"$scratch/found"
    expected_files >"$scratch/expected"
    diff -u "$scratch/expected" "$scratch/found" || fail "the package's files differ (- expected, + found)"
    awk '$1 ~ /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 !~ /^-rwxr-xr-x$/ { bad = 1 } END { exit bad }' \
      "$scratch/listing" || fail "a program in the package is not mode 0755"
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libc6 libstdc++6 libqt6widgets6; do
      echo "$depends" | grep -q "\\b$library\\b" || fail "Depends lacks $library: $depends"
    done
    dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/applications/$app_id.desktop" |
      grep -qx "$(expected_exec /usr/share)" || fail "the packaged menu entry does not start /usr's demo"
    ;;
  lintian)
    need_tools lintian
    deb=$(deb_file)
    timeout 400 lintian --info "$deb" >"$scratch/lintian" 2>&1
    status=$?
    cat "$scratch/lintian"
    grep -q '^E: ' "$scratch/lintian" && fail "lintian reports errors"
    [ $status -eq 0 ] || fail "lintian ended with status $status"
    ;;
  *)
    fail "unknown check $check"
    ;;
esac
echo "ok: $check"
