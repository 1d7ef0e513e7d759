# Writes OUTPUT, a header that defines BRANTEL_BUILD_COMMIT: " (commit 0123456789ab)" for
# a build of a git checkout at that commit (", modified" added when tracked files differ
# from it), else "" (a build of exported sources, such as a release: its --version names
# the version alone). The file is rewritten only when its text changes, so a build of the
# same commit compiles nothing again. A checkout of another owner (a CI container's, a
# colleague's) names its commit too: git's ownership check is lifted for this folder
# alone, and the status is read without the checkout's file-system monitor.
# Usage: cmake -DSOURCE=<source dir> -DOUTPUT=<header> -P build_commit.cmake
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE}/.git")
    set(git "${GIT_EXECUTABLE}" -c "safe.directory=${SOURCE}" -c core.fsmonitor=false
        -C "${SOURCE}")
    execute_process(COMMAND ${git} rev-parse --short=12 HEAD
        OUTPUT_VARIABLE hash RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_QUIET)
    if(NOT failed AND hash)
        set(commit " (commit ${hash})")
        execute_process(COMMAND ${git} status --porcelain
            --untracked-files=no OUTPUT_VARIABLE changes ERROR_QUIET)
        if(changes)
            set(commit " (commit ${hash}, modified)")
        endif()
    endif()
endif()
set(text "// Made by cmake/build_commit.cmake.\n#pragma once\n#define BRANTEL_BUILD_COMMIT \"${commit}\"\n")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
