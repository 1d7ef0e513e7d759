#!/usr/bin/env bash
# A Linux tarball of a build tree (x86_64 or aarch64), made as a release makes it (target
# tarball, by the test brantel_packages_made before this one), used as on a system
# without dpkg:
# - it holds exactly the files the README lists, the example and the terminfo entries;
# - its brantel needs no shared library but glibc's, and no glibc symbol newer than 2.28;
# - run from the unpacked tree (an aarch64 one under qemu-user, with the arm64 C library
#   alone) it prints its version, runs the example batch write with the right bytes and
#   remembers the DDR file per user, never beside itself;
# - its manual page renders, and its bash completion completes a set-up name in a bare
#   bash (without the bash-completion package) without a word on standard error;
# - (x86_64, as root) the commands of its own README run as written in a chroot that
#   holds glibc and the unpacked tarball alone (the shell's part of them, the copy of the
#   example and the change of folder, done from outside), and pick draws there with no
#   terminfo database but the tarball's.
# Usage: tarball_test.sh BUILD_DIR VERSION ARCH README EXAMPLES_DIR
set -u
build=$1 version=$2 arch=$3 readme=$4 examples=$5
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
work=$(mktemp -d)
trap 'tmux -L "brantel-tarball-$$" kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT

name=brantel-$version-$arch-linux
tarball=$build/$name.tar.gz
[ -f "$tarball" ] || { fail "$tarball was not made"; exit 1; }

# The README lists the x86_64 tarball; the aarch64 one holds the same files.
listed=$(readme_listing "$readme" brantel-VERSION-x86_64-linux "$version" | sed "s/-x86_64-linux/-$arch-linux/")
held=$(tar -tzf "$tarball" | grep -v '/$' | sort)
[ -n "$listed" ] || fail "the README lists no files for the tarball"
[ "$listed" = "$held" ] ||
    fail "the tarball holds other files than the README lists: $(diff <(echo "$listed") <(echo "$held") | tr '\n' ' ')"

tar -xzf "$tarball" -C "$work"
tree=$work/$name
carries_licence "$tree/copyright" || fail "the tarball's copyright file is not the MIT licence of LICENSE"
brantel=$tree/brantel
case $arch in
    x86_64) machine="Advanced Micro Devices X86-64" run=() ;;
    aarch64) machine=AArch64 run=(qemu-aarch64 -L /usr/aarch64-linux-gnu) ;;
    *) fail "no such processor: $arch"; exit 1 ;;
esac
readelf -h "$brantel" | grep -q "Machine: *$machine\$" || fail "brantel is not a program for $arch"
# glibc's own libraries alone (libpthread and libdl are glibc's before 2.34).
needed=$(readelf -d "$brantel" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
         grep -vxE 'libc\.so\.6|ld-linux-(x86-64|aarch64)\.so\.[12]|libpthread\.so\.0|libdl\.so\.2')
[ -z "$needed" ] || fail "brantel needs more than glibc: $needed"
newest=$(readelf --dyn-syms -W "$brantel" | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -1)
echo "$name: brantel needs ${newest:-no versioned glibc symbol}"
[ -n "$newest" ] && printf '%s\n' "$newest" GLIBC_2.28 | sort -CV ||
    fail "brantel needs $newest, newer than glibc 2.28"

# brantel as a user runs it, on PATH (the completion calls it too).
mkdir -p "$work/bin"
printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${run[*]}" "$brantel" >"$work/bin/brantel"
chmod +x "$work/bin/brantel"
export HOME=$work/home XDG_CONFIG_HOME=$work/config PATH=$work/bin:$PATH
mkdir -p "$HOME" "$work/run"
cp "$examples"/* "$work/run/"
out=$(brantel --version 2>&1)
is_version_line "$out" "$version" || fail "brantel --version said '$out'"
example_batch_write "$work/bin/brantel" "$work/run"
[ -f "$XDG_CONFIG_HOME/brantel/BrantelCfg.ini" ] || fail "use did not remember per user"
[ ! -e "$tree/BrantelCfg.ini" ] || fail "use wrote a settings file beside the unpacked brantel"

MANWIDTH=80 man --warnings -l "$tree/brantel.1" >"$work/man.txt" 2>"$work/man.err"
[ -s "$work/man.err" ] && fail "man -l: $(head -5 "$work/man.err")"
grep -q '^NAME' "$work/man.txt" || fail "man -l: the page has no NAME section"

# The completion in a bare bash, as `source completions/brantel.bash` gives it.
completed=$(cd "$work/run" && bash --norc --noprofile -c '
    source "$1" || exit 1
    COMP_WORDS=(brantel write --config ddr_config.ini DDR_CONFIG_000)
    COMP_CWORD=4
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    $(complete -p brantel | sed "s/.*-F \([^ ]*\) .*/\1/") brantel "${COMP_WORDS[4]}" "${COMP_WORDS[3]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$tree/completions/brantel.bash" 2>"$work/completion.err")
grep -qx 'DDR_CONFIG_0003' <<<"$completed" ||
    fail "bash completion without bash-completion: 'write --config ddr_config.ini DDR_CONFIG_000<TAB>' gave: $completed"
[ -s "$work/completion.err" ] && fail "bash completion without bash-completion said: $(head -3 "$work/completion.err")"

if [ "$arch" = x86_64 ] && [ "$(id -u)" -eq 0 ]; then
    # A root of glibc's loader and libraries that brantel loads, and the tarball.
    root=$work/chroot
    loader=$(readelf -l "$brantel" | sed -n 's/.*\[Requesting program interpreter: \(.*\)\]/\1/p')
    for lib in "$loader" $(ldd "$brantel" | awk '$3 ~ /^\// { print $3 }'); do
        mkdir -p "$root$(dirname "$lib")" && cp -L "$lib" "$root$lib"
    done
    tar -xzf "$tarball" -C "$root"
    echo "$name: the chroot holds $(cd "$root" && find . -type f ! -path "./$name/*" | sort | tr '\n' ' ')"

    # The README's examples start in the unpacked folder; brantel runs in the chroot.
    python3 - "$root" "/$name" <<'EOF' <(bash "$here/../shell/doc_examples_test.sh" --list "$tree/README.md") ||
import os, shlex, subprocess, sys
root, start = sys.argv[1], sys.argv[2]
cwd, failed, ran = start, 0, 0
env = {"HOME": "/home", "XDG_CONFIG_HOME": "/config", "LANG": "C.UTF-8"}
for row in open(sys.argv[3]):
    line, code, command = row.rstrip("\n").split("|", 2)
    if command == "cp -r examples try && cd try":
        subprocess.run(["cp", "-r", root + cwd + "/examples", root + cwd + "/try"], check=True)
        cwd += "/try"
        continue
    words = shlex.split(command)
    if words[0] != "brantel" or words[1:2] == ["pick"]:
        print("FAIL: README.md:%s: no way to run it in the chroot: %s" % (line, command))
        failed += 1
        continue
    def enter(where=cwd):
        os.chroot(root)
        os.chdir(where)
    run = subprocess.run([start + "/brantel"] + words[1:], preexec_fn=enter, env=env,
                         capture_output=True, text=True, errors="replace")
    ran += 1
    if run.returncode != int(code):
        print("FAIL: README.md:%s in the chroot: exit %d, not %s: %s: %s"
              % (line, run.returncode, code, command, run.stderr[:400]))
        failed += 1
print("the README's commands in the chroot: %d run, %d failed" % (ran, failed))
sys.exit(1 if failed or ran < 5 else 0)
EOF
        fail "the README's commands do not all run in a chroot of glibc alone"

    # pick there (with /proc, where brantel finds its own folder): no terminfo database
    # but the tarball's.
    if command -v tmux >/dev/null && command -v unshare >/dev/null; then
        mkdir -p "$root/proc" "$root/run"
        cp "$examples"/* "$root/run/"
        tmux -L "brantel-tarball-$$" -f /dev/null new-session -d -x 100 -y 30 \
            "unshare -m sh -c 'mount -t proc proc \"$root/proc\" && exec chroot \"$root\" /$name/brantel pick --config /run/ddr_config.ini --first /run/u-boot.bin' 2>\"$work/pick.err\"; sleep 30"
        drawn=""
        for _ in $(seq 50); do
            drawn=$(tmux -L "brantel-tarball-$$" capture-pane -p 2>/dev/null)
            grep -q 'DDR2 64MB 400MHz x16' <<<"$drawn" && break
            sleep 0.2
        done
        grep -q 'DDR2 64MB 400MHz x16' <<<"$drawn" ||
            fail "pick in a chroot without a terminfo database drew: $(head -5 <<<"$drawn") $(cat "$work/pick.err")"
        tmux -L "brantel-tarball-$$" send-keys q
    fi
fi

finish "tarball_test $arch"
