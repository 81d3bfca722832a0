# shellcheck shell=bash
# What the scripts in this folder share; each sources it first:
#   . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# It sets $root (the checkout) and two constants and defines functions; the
# sourcing script keeps its own shell options.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
zv_lib=$root/scripts/lib.sh

# The comment at the top of the running script, from its second line to the
# first line that is not a comment, without the "# ": its help text.
print_help() {
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
}

# Runs a command as root: directly when this is root, through sudo otherwise.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The client's version, as the top CMakeLists.txt gives it.
project_version() {
  sed -n 's/^project(ZorvaniClient VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt"
}

# --- Waiting, with a guard -----------------------------------------------

# Runs COMMAND every tenth of a second until it succeeds, SECONDS * 10 times
# at most; with a PID, gives up as soon as that process has ended (after one
# last try, in case it did its part on the way out). A guard only: each wait
# ends on what it waits for, and on a busy machine Wine and Xvfb take their
# time. The status is COMMAND's last.
wait_until() { # seconds pid-or-"" command...
  local tries=$(($1 * 10)) pid=$2
  shift 2
  until "$@"; do
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      "$@" || return 1
      return 0
    fi
    [ "$tries" -gt 0 ] || return 1
    tries=$((tries - 1))
    sleep 0.1
  done
}

# True once process PID has ended.
ended() { # pid
  ! kill -0 "$1" 2>/dev/null
}

# Asks process PID to end, and kills it when it is still there 10 s later.
stop_process() { # pid
  kill "$1" 2>/dev/null || true
  wait_until 10 "" ended "$1" || kill -9 "$1" 2>/dev/null || true
}

# --- The game's and the demo's folders -------------------------------------

# The names of the game's folders that receive data files, one a line, as a
# standard installation has them; the client's own table is where they live.
game_folder_names() {
  local table=$root/src/install/game_folders.inc names
  names=$(sed -n 's/^{[A-Za-z]*, "[^"]*", "\([^"]*\)"},$/\1/p' "$table")
  if [ -z "$names" ]; then
    echo "lib.sh: no folder names in $table" >&2
    return 1
  fi
  printf '%s\n' "$names"
}

# A game folder as the game's installer leaves it: the demo game's machine.cfg
# and the folders that receive data files, which the client's installer
# copies into but never creates.
make_game_folder() { # folder
  local names name
  names=$(game_folder_names) || return 1
  mkdir -p "$1"
  cp "$root/demo/game/machine.cfg" "$1/"
  while IFS= read -r name; do
    mkdir -p "$1/$name"
  done <<<"$names"
}

# In RUN, what a player's machine holds once the game and the client are
# installed: the client's folder (the demo's, with its add-on), the game's
# folder, and the registry file (for ZORVANI_REGISTRY_FILE) that names both.
# Further lines go under the client's key.
make_demo_folders() { # run [line-of-the-client's-key...]
  local run=$1
  shift
  cp -r "$root/demo/client" "$run/client"
  make_game_folder "$run/game" || return 1
  {
    echo '[HKEY_CURRENT_USER\Software\Fennwick\Zorvani]'
    echo "Directory=$run/client"
    [ $# -eq 0 ] || printf '%s\n' "$@"
    echo
    echo '[HKEY_LOCAL_MACHINE\Software\Creature Labs\Docking Station\InstallBlast]'
    echo "Directory=$run/game"
  } >"$run/registry.ini"
}

# --- The engine stand-in ----------------------------------------------------

# How the stand-in logs the poll's first request, the world's name.
world_query='request command form, length 18: "outs wnam"'

# True when the stand-in's LOG shows the poll's world query.
polled() { # log
  grep -qsF "$world_query" "$1"
}

# Starts the stand-in (COMMAND, e.g. "wine engine-sim.exe", and any options of
# its own, e.g. "--reply-delay 2000") with the demo world on a fixed clock, its
# log in RUN/engine.log and its output in RUN/engine.out and engine.err: on
# files, not pipes, which Wine's service processes would keep open. Sets
# engine_pid and waits until the stand-in is ready; fails when it never is.
start_engine() { # run command [option...]
  local run=$1
  shift
  "$@" --scenario "$root/demo/world.json" --fixed-clock --log "$run/engine.log" \
    >"$run/engine.out" 2>"$run/engine.err" </dev/null &
  engine_pid=$!
  wait_until 120 "$engine_pid" grep -qs '^ready' "$run/engine.out"
}

# --- X ----------------------------------------------------------------------

# Runs FUNCTION with ARGS on a private X server of SCREEN's size (xvfb-run),
# in a shell of its own that has this file and every function the calling
# script defined; GUARD seconds at most when given. The status is FUNCTION's.
on_xvfb() { # [--guard=SECONDS] screen function args...
  local guard=()
  case $1 in --guard=*)
    guard=(timeout "${1#--guard=}")
    shift
    ;;
  esac
  local screen=$1
  shift
  "${guard[@]}" xvfb-run -a -s "-screen 0 $screen" \
    bash -c "set -u; . $(printf %q "$zv_lib"); $(declare -f); \"\$@\"" on_xvfb "$@"
}

# The line of xwininfo's tree whose window name matches PATTERN (grep -E,
# quotes included), e.g. '"Zorvani Client"'; fails while there is none.
x_window() { # pattern
  local tree
  tree=$(xwininfo -root -tree 2>/dev/null) || return 1
  grep -m 1 -E "$1" <<<"$tree"
}

# The id of a shown window titled exactly TITLE; fails while there is none.
shown_window() { # title
  local ids
  ids=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null) || return 1
  echo "${ids%%$'\n'*}"
}

# Presses KEY in the box titled TITLE once it shows, as a player answers it;
# fails when the box does not show within 60 s (a caller that only needs it
# out of the way leaves that to the checks that follow).
answer_box() { # title key
  local box
  box=$(wait_until 60 "" shown_window "$1") || return 1
  xdotool windowfocus --sync "$box" key --clearmodifiers "$2" >/dev/null 2>&1 || true
}

# The client's question at start-up, whether to install the add-on's files,
# holds the link to the game until it is answered: NO-KEY answers No, and
# Return takes the note that follows, as a player who installs later would.
# Fails when either box did not show.
answer_startup_question() { # no-key
  local status=0
  answer_box Upgrade "$1" || status=1
  answer_box Information Return || status=1
  return $status
}

# --- Wine ---------------------------------------------------------------------

# Wine for programs that nobody watches, in PREFIX: no debugging output, and no
# installers for .NET or the HTML engine, which nothing here needs and whose
# dialogs would wait for an answer. MORE: further DLL overrides, in Wine's form.
use_wine_prefix() { # prefix [more]
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=${2:+;$2}"
}

# Makes the prefix $WINEPREFIX, Wine's output in LOG, without a display, and
# gives it Wine's fonts: wx stops in an assert box when a prefix has none.
make_wine_prefix() { # log
  env -u DISPLAY wineboot -i >"$1" 2>&1
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  # No window manager runs on the private X servers: a window left to one
  # makes Wine wait 2 s for it whenever the window closes, which would be
  # counted against the client's exit. Wine frames its windows itself, as
  # Windows does.
  env -u DISPLAY wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$1" 2>&1
  wineserver -w
}

# One server for the programs that follow, and Wine's service processes
# started now with their output on /dev/null: started by the first program,
# they would keep its output pipe open, and whatever reads that pipe (ctest,
# a test) would never see its end.
start_wineserver() {
  wineserver -p >/dev/null 2>&1
  wine cmd /c exit >/dev/null 2>&1 </dev/null
}
