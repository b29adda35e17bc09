#!/bin/sh
# Checks what `cmake --install` and the Debian package put on a system.
#   InstallCheck.sh CHECK BUILD_DIR APP_ID VERSION
# CHECK is one of:
#   tree      the staged tree holds exactly the files that belong to it; the staged
#             quorb-run runs the staged demo and shows its title; the menu entry names the
#             installed program and demo (also under a prefix with a space in it); the
#             manual pages list each program's options and have every section they need
#   menu      the installed menu entry, started as a desktop would under Xvfb from a prefix
#             whose bin folder is not on PATH, opens the window on the demo: its display
#             shows what quorb-run shows on the same images, its window class is the
#             entry's StartupWMClass and it has an icon; given a snapshot for %f, it opens
#             on that snapshot
#   desktop   desktop-file-validate passes on the installed menu entry
#   metainfo  appstreamcli validate --pedantic --no-net passes on the installed AppStream
#             metadata, and validate-tree on the whole staged tree
#   mime      the installed MIME type names a snapshot, by its name and by its contents
#             (xdg-mime query filetype), once update-mime-database has read it
#   deb       builds the .deb into BUILD_DIR/package-check (afresh each time)
#   contents  dpkg-deb --contents of that .deb lists the same tree under /usr, its
#             dependencies were computed, and it names its home page and recommends the
#             fonts the window is laid out for
#   lintian   lintian --pedantic reports no tag at all on that .deb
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
  {
  cat <<LIST
bin/quorb
bin/quorb-run
share/applications/$app_id.desktop
share/doc/quorb/changelog.gz
share/doc/quorb/copyright
share/icons/hicolor/scalable/apps/$app_id.svg
share/icons/hicolor/scalable/mimetypes/application-x-quorb-snapshot.svg
share/man/man1/quorb-run.1.gz
share/man/man1/quorb.1.gz
share/metainfo/$app_id.metainfo.xml
share/mime/packages/$app_id.xml
share/quorb/demo/code.bin
share/quorb/demo/code.sym
share/quorb/demo/firmware.inc
share/quorb/demo/rom.bin
share/quorb/demo/rom.sym
LIST
  # The Python module, where the build made one.
  for module in "$build"/python/quorb/_quorb*.so; do
    [ -e "$module" ] || continue
    site=lib/python3/dist-packages
    version=$(sed -n 's/^Version: //p' "$build"/python/metadata/quorb-*.dist-info/METADATA)
    printf '%s\n' "$site/quorb/__init__.py" "$site/quorb/pytest_plugin.py" \
      "$site/quorb/$(basename "$module")" "$site/quorb-$version.dist-info/METADATA" \
      "$site/quorb-$version.dist-info/entry_points.txt"
  done
  } | sort
}

# stage_install: installs the build with prefix /usr into $scratch/stage.
stage=$scratch/stage
stage_install() {
  DESTDIR=$stage cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "cmake --install failed"; }
}

# The Exec key the menu entry must hold for the program and the demo under PREFIX (no quote
# or backslash in these test paths, so only the quoting shows).
expected_exec() {
  echo "Exec=\"$1/bin/quorb\" --rom \"$1/share/quorb/demo/rom.bin\" --program \"$1/share/quorb/demo/code.bin\" %f"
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

    grep -qx "$(expected_exec /usr)" "$stage/usr/share/applications/$app_id.desktop" ||
      fail "the menu entry does not start /usr's program on the demo under /usr/share"
    # The entry follows the prefix given when installing, not the one configured.
    other="$scratch/other prefix"
    cmake --install "$build" --prefix "$other" >"$scratch/install.log" 2>&1 ||
      { cat "$scratch/install.log"; fail "cmake --install --prefix failed"; }
    grep -qx "$(expected_exec "$other")" "$other/share/applications/$app_id.desktop" ||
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
    # The sections a reader looks for; the window's page lists its keys too.
    for page in quorb:KEYS quorb:SYNOPSIS quorb:OPTIONS quorb:FILES "quorb:\"EXIT STATUS\"" \
      quorb:EXAMPLES quorb-run:SYNOPSIS quorb-run:OPTIONS quorb-run:FILES \
      "quorb-run:\"EXIT STATUS\"" quorb-run:EXAMPLES; do
      name=${page%%:*}
      grep -qx "\.SH ${page#*:}" "$scratch/$name.1" || fail "$name.1 has no ${page#*:} section"
    done
    [ "$(grep -c '^\.SH DESCRIPTION' "$scratch/quorb.1")" = 1 ] || fail "quorb.1 has two descriptions"
    # Every key of --help is on the page.
    "$stage/usr/bin/quorb" --help | sed -n '/^Keys /,/^Files:/p' | sed -n 's/^  \([^ ].*[^ ]\)  .*/\1/p' |
      while read -r key; do
        grep -qxF "$key" "$scratch/quorb.1" || grep -qxF "$(echo "$key" | sed 's/-/\\-/g')" "$scratch/quorb.1" ||
          fail "quorb.1 does not list the key $key"
      done || exit 1
    ;;
  menu)
    if [ -z "${INSTALL_CHECK_INNER:-}" ]; then
      need_tools xvfb-run xdotool xprop import compare
      prefix=$scratch/prefix
      cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
        { cat "$scratch/install.log"; fail "cmake --install --prefix failed"; }
      # What the window must show: the title screen, which stays still once drawn; and, from
      # a snapshot taken after one N, the title asking for the second, as still.
      run="$prefix/bin/quorb-run --rom $prefix/share/quorb/demo/rom.bin"
      run="$run --program $prefix/share/quorb/demo/code.bin --ticks 100"
      $run --screenshot "$scratch/want.png" || fail "quorb-run --screenshot"
      $run --keys N --save-state "$scratch/one-n.qsnap" --screenshot "$scratch/want-n.png" ||
        fail "quorb-run --save-state"
      under_xvfb "$scratch" 1280x800x24 120 env INSTALL_CHECK_INNER="$scratch" \
        sh "$0" menu "$build" "$app_id" "$version" || exit $?
    else
      # The outer run's folder is the one to use; this run's own is not needed.
      rmdir "$scratch"
      scratch=$INSTALL_CHECK_INNER
      trap - EXIT
      x_started "$scratch"
      prefix=$scratch/prefix
      entry=$prefix/share/applications/$app_id.desktop
      exec_line=$(sed -n 's/^Exec=//p' "$entry")
      class=$(sed -n 's/^StartupWMClass=//p' "$entry")
      mkdir "$scratch/home" && cd "$scratch/home" || exit 1

      # start FILE WANT: starts the entry as a desktop does, with FILE for %f (none when
      # empty), in a folder without images of its own and without the prefix's programs on
      # PATH, and waits up to 10 s for its display to show WANT.
      start() {
        want=$1
        what=$2
        eval "set -- $exec_line"
        for word in "$@"; do
          shift
          if [ "$word" = %f ]; then
            [ -n "$START_FILE" ] && set -- "$@" "$START_FILE"
          else
            set -- "$@" "$word"
          fi
        done
        "$@" >"$scratch/quorb.log" 2>&1 &
        pid=$!
        trap 'kill $pid 2>/dev/null' EXIT
        window=$(wait_window 30 --pid $pid --name "1978 homebrew PC emulator")
        [ -n "$window" ] || { cat "$scratch/quorb.log"; fail "the window did not open within 30 s"; }
        eval "$(xdotool getwindowgeometry --shell "$window")"
        # The display panel sits at (8, 8) in the window.
        tries=0
        while :; do
          import -window root -crop 512x256+$((X + 8))+$((Y + 8)) +repage "$scratch/got.png" 2>/dev/null
          differ=$(compare -metric AE "$want" "$scratch/got.png" null: 2>&1)
          [ "$differ" = 0 ] && break
          tries=$((tries + 1))
          [ $tries -lt 50 ] || fail "the window from the menu entry does not show $what ($differ pixels differ)"
          sleep 0.2
        done
      }

      START_FILE='' start "$scratch/want.png" "the demo"
      xdotool search --class "$class" | grep -qx "$window" ||
        fail "the window's class is not the entry's StartupWMClass $class"
      xprop -id "$window" _NET_WM_ICON | grep -q '=' || fail "the window has no icon"
      kill $pid
      START_FILE=$scratch/one-n.qsnap start "$scratch/want-n.png" "the snapshot given for %f"
      kill $pid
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
    appstreamcli validate --pedantic --no-net "$stage/usr/share/metainfo/$app_id.metainfo.xml" ||
      fail "appstreamcli validate"
    appstreamcli validate-tree --pedantic --no-net "$stage" || fail "appstreamcli validate-tree"
    ;;
  mime)
    need_tools xdg-mime update-mime-database
    stage_install
    share=$stage/usr/share
    update-mime-database "$share/mime" || fail "update-mime-database"
    "$stage/usr/bin/quorb-run" --rom "$share/quorb/demo/rom.bin" --program "$share/quorb/demo/code.bin" \
      --ticks 1 --save-state "$scratch/game.qsnap" >/dev/null || fail "quorb-run --save-state"
    cp "$scratch/game.qsnap" "$scratch/game"
    mkdir "$scratch/data-home"
    for file in game.qsnap game; do
      type=$(cd "$scratch" && XDG_DATA_HOME=$scratch/data-home XDG_DATA_DIRS=$share:/usr/share \
        xdg-mime query filetype "$file" 2>&1)
      [ "$type" = application/x-quorb-snapshot ] || fail "xdg-mime names $file $type"
    done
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
      grep -qx "$(expected_exec /usr)" || fail "the packaged menu entry does not start /usr's demo"
    [ -n "$(dpkg-deb -f "$deb" Homepage)" ] || fail "the package names no Homepage"
    dpkg-deb -f "$deb" Recommends | grep -q '\bfonts-liberation2\b' ||
      fail "the package does not recommend fonts-liberation2"
    ;;
  lintian)
    need_tools lintian
    deb=$(deb_file)
    timeout 400 lintian --pedantic --info --display-info "$deb" >"$scratch/lintian" 2>&1
    status=$?
    cat "$scratch/lintian"
    grep -q '^[EWIPXCO]: ' "$scratch/lintian" && fail "lintian reports tags"
    [ $status -eq 0 ] || fail "lintian ended with status $status"
    ;;
  *)
    fail "unknown check $check"
    ;;
esac
echo "ok: $check"
