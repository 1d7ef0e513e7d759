# What the package tests check alike, sourced by them.

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Ends the test NAME: exit 1 after a failure, else 0.
finish() { # NAME
    if [ "$failures" -ne 0 ]; then
        echo "$1: $failures failure(s)"
        exit 1
    fi
    echo "$1: all cases passed"
    exit 0
}

# The files the README's Install section lists for a package whose top folder is TOP
# (VERSION standing for the version), sorted, one a line.
readme_listing() { # README TOP VERSION
    awk -v top="$2/" '
        /^    / && $1 == top { inside = 1; dir = top; next }
        inside && /^        / { print dir $1; next }
        inside { exit }' "$1" | sed "s/VERSION/$3/g" | sort
}

# True when OUT is what --version prints for VERSION: the version alone, or with the
# commit it was built from.
is_version_line() { # OUT VERSION
    [[ $1 =~ ^"brantel $2"( \(commit [0-9a-f]{12}(, modified)?\))?$ ]]
}

# The example batch write with BRANTEL in RUN_DIR, which holds the example's files: it
# remembers the DDR file, writes set-up 3, and the two blocks are the right bytes.
example_batch_write() { # BRANTEL RUN_DIR
    (cd "$2" && "$1" use ddr_config.ini >/dev/null && "$1" u-boot.bin,spl.bin,DDR_CONFIG_0003,) ||
        fail "the example batch write failed"
    python3 "$(dirname "${BASH_SOURCE[0]}")/../support/ddr_block.py" "$2/ddr_config.ini" \
        DDR_CONFIG_0003 >"$2/expected"
    cmp -s <(tail -c +17 "$2/u-boot.bin" | head -c 64) "$2/expected" ||
        fail "batch write: wrong block at byte 16"
    cmp -s <(tail -c +3841 "$2/spl.bin" | head -c 64) "$2/expected" ||
        fail "batch write: wrong block at byte 3840"
}

# True when COPYRIGHT is the project's copyright file: DEP-5, the MIT licence of the
# Brantel authors, its licence text word for word that of LICENSE at the top of the tree.
carries_licence() { # COPYRIGHT
    local licence
    licence=$(dirname "${BASH_SOURCE[0]}")/../../LICENSE
    grep -qx 'Copyright: 2026 The Brantel authors' "$1" && grep -qx 'License: MIT' "$1" &&
        ! grep -qi 'example\.org\|all rights reserved' "$1" &&
        [ "$(awk 'on { print } prev == "" && $0 == "License: MIT" { on = 1 } { prev = $0 }' "$1" |
             sed 's/^ //; s/^\.$//' | tr -s ' \n' ' ')" = \
          "$(sed -n '/^Permission/,$p' "$licence" | tr -s ' \n' ' ')" ]
}
