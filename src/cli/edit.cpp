#include "cli/edit.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "ddr/config.h"
#include "ddr/readings.h"
#include "ddr/ddrwrite.h"
#include "ddr/setupdiff.h"
#include "frontend/common.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "ini/inifile.h"
#include "ini/inifile_write.h"
#include "platform/filereplace.h"
#include "platform/fullpath.h"
#include "platform/textconv.h"

namespace {

// The records the file read under the edit's lock gives, when the run found the set-up
// in what it read before: the record edited must be the same in both, so that a name
// looked up then still names it. Other records may have changed meanwhile (another
// edit that has landed); the edit is made on the file as it is now.
bool SameSetUpAsFound(const SetUpTable& now, const DdrConfig& config, int index) {
    const SetUpTable found = SetUpsOf(config.Table());
    return now[static_cast<std::size_t>(index)] == found[static_cast<std::size_t>(index)];
}

// The lines that name the edited file and the changes made: `heading` then the changes
// as diff prints them.
void PrintChanges(const DdrConfig& config, const Utf8Text& heading, const SetUpTable& oldTable,
                  const SetUpTable& newTable) {
    OutText(heading + "\n" +
            FormatSetUpChanges(DiffSetUps(oldTable, newTable), NamesOf(config), NamesOf(config)));
}

}  // namespace

namespace {

// What one attempt of the edit came to: the exit code, or that the file changed after it
// was read and the edit is to be made again on what it holds then.
struct Attempt {
    int exitCode = EXIT_OK;
    bool again = false;
};

Attempt EditOnce(DdrConfig& config, platform::CodePage codePage, int index,
                 const SetUpRequest& request, bool dryRun, bool force, bool& toldNoLocks) {
    const std::string& path = config.Path();
    const Utf8Text shown = Shown(path);
    const char* section = g_pszDdrSections[static_cast<std::size_t>(index)];
    // Held from the read to the replace: no other edit of this program comes between.
    platform::FileEdit edit;
    if (const platform::FileReplaceResult opened =
            edit.Open(path, platform::IniFile::kMaxFileSize);
        !opened) {
        Err("brantel: %s: not changed: %s\n", shown, Shown(opened.Describe()));
        return {EXIT_FAILED};
    }
    if (!edit.Exists()) {
        Err("brantel: %s: not changed: it was removed after it was read\n", shown);
        return {EXIT_FAILED};
    }
    if (!edit.Locked() && !toldNoLocks) {
        toldNoLocks = true;
        Note(shown + ": its file system takes no locks; the edit is checked against what "
                     "other programs write before and after the replace instead");
    }
    const std::uint64_t links = edit.Links();
    if (links > 1 && !force) {
        Err("brantel: %s: not changed: the file has %s names (hard links); the edit would "
            "give this name a new file and leave the old content to the others. Give "
            "--force to do so\n",
            shown, Utf8Text::Number(static_cast<unsigned long long>(links)));
        return {EXIT_FAILED};
    }
    // The edit reads the bytes in the code page the file was loaded in. A file without a
    // mark is taken over as it is (its text is its bytes); a file with one is decoded
    // into a copy, and its bytes are kept for the checks of the replace.
    const std::string_view head = std::string_view(edit.Content()).substr(0, 3);
    const bool markedOld = head == "\xEF\xBB\xBF" || head.substr(0, 2) == "\xFF\xFE" ||
                           head.substr(0, 2) == "\xFE\xFF";
    const platform::IniFile oldFile =
        markedOld ? platform::IniFile::FromBytes(edit.Content(), codePage)
                  : platform::IniFile::FromOwnedBytes(std::move(edit.Content()), codePage);
    const std::string_view oldBytes = markedOld ? std::string_view(edit.Content()) : oldFile.Text();
    const SetUpTable oldTable = ReadSetUps(oldFile);
    if (!SameSetUpAsFound(oldTable, config, index)) {
        Err("brantel: %s: not changed: %s was changed by another edit or program after this "
            "run read the file; run the command again\n",
            shown, SectionName(index));
        return {EXIT_FAILED};
    }
    // What the run read first is no longer needed: the edit is made on what it read now.
    config.ReleaseFile();
    SetUpTable expected = oldTable;
    SetUpRecord& wanted = expected[static_cast<std::size_t>(index)];

    // Every key in one pass; added lines end as the file's own lines do.
    std::vector<platform::ProfileKeyValue> writes;
    if (request.name) {
        writes.push_back({DDR_NAME_KEY, *request.name});
        wanted.name = *request.name;
    }
    for (std::size_t k = 0; k < request.values.size(); ++k) {
        if (request.values[k]) {
            writes.push_back({g_pszDdrRegKeys[k], request.texts[k]});
            wanted.regs[k] = *request.values[k];
        }
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!expected[i].name.empty() && expected[i].name == wanted.name &&
            i != static_cast<std::size_t>(index)) {
            Note(Utf8Text::Ascii(section) + " gets the name of " + Utf8Text::Ascii(g_pszDdrSections[i]) +
                 " as well");
        }
    }
    // Refuses an edit whose result would read as `reads` instead of as asked.
    const auto refuse = [&](const SetUpTable& reads) {
        Err("brantel: %s: the edited file would not read as asked, so it is left as it "
            "is; what it would read instead:\n%s",
            shown,
            FormatSetUpChanges(DiffSetUps(expected, reads), NamesOf(config), NamesOf(config)));
        return Attempt{EXIT_FAILED};
    };
    std::optional<std::string> newBytes = platform::ApplyProfileWrites(
        oldFile, section, writes, platform::LineEndOf(oldFile.Text()), oldBytes);
    if (!newBytes && expected == oldTable) {
        Note(shown + " already reads so; it is not changed");
        return {EXIT_OK};
    }
    if (!newBytes) {
        return refuse(oldTable);
    }
    if (newBytes->size() > platform::IniFile::kMaxFileSize) {
        Err("brantel: %s: not changed: the edited file would be %zu bytes long, more than the "
            "64 MiB a DDR configuration file is read up to\n",
            shown, newBytes->size());
        return {EXIT_FAILED};
    }
    // Read from the new bytes without a copy of them where the file has no mark.
    std::string marked;
    const bool plain = oldFile.GetEncoding() == platform::IniFile::Encoding::ansi;
    if (!plain) {
        marked = std::move(*newBytes);
    }
    const platform::IniFile newFile =
        plain ? platform::IniFile::FromOwnedBytes(std::move(*newBytes), codePage)
              : platform::IniFile::FromBytes(marked, codePage);
    const std::string_view written = plain ? newFile.Text() : std::string_view(marked);
    const SetUpTable newTable = ReadSetUps(newFile);
    if (newTable != expected) {
        return refuse(newTable);
    }
    // Nor may it make a set-up read otherwise in code page 936 than byte by byte (a name
    // that ends in a lead byte before LF takes the next line there), unless the reading
    // was chosen: the file would then write another block on a Chinese Windows.
    if (plain && !config.ReadingChosen()) {
        for (const ReadingDifference& now :
             CompareReadings(newFile.Text(), codePage, [&config](std::string_view raw) {
                 return config.ToUtf8(raw);
             })) {
            if (now.nameOnly || config.Ambiguity(now.index) != nullptr) {
                continue;
            }
            Err("brantel: %s: not changed: the edited file would read two ways for %s: %s; "
                "%s; give a name or value that does not end in that byte, or choose the "
                "reading with --encoding gbk or --encoding utf-8\n",
                shown, SectionName(now.index), now.cause, now.what);
            return {EXIT_FAILED};
        }
    }
    if (dryRun) {
        // Said once, on standard output: the heading says that nothing is changed.
        PrintChanges(config, "would change " + shown + " (--dry-run):", oldTable, newTable);
        return {EXIT_OK};
    }
#ifdef _WIN32
    // Kept for a put-back when the profile functions read the new file otherwise.
    const std::string oldCopy(oldBytes);
#endif
    if (const platform::FileReplaceResult replaced = edit.Replace(written, oldBytes); !replaced) {
        if (replaced.changedMeanwhile) {
            return {EXIT_FAILED, true};
        }
        if (!replaced.keptAside.empty()) {
            if (replaced.replaced) {
                PrintChanges(config, "changed " + shown + ":", oldTable, newTable);
                Err("brantel: %s: changed, but another program wrote the file meanwhile: its "
                    "change is in %s\n",
                    shown, Shown(replaced.keptAside));
            } else {
                Err("brantel: %s: not changed: another program wrote the file meanwhile (it "
                    "is left as that program made it), and a change made to it in the same "
                    "moment is in %s\n",
                    shown, Shown(replaced.keptAside));
            }
            return {EXIT_FAILED};
        }
        if (!replaced.replaced) {
            Err("brantel: %s: not changed: %s\n", shown, Shown(replaced.Describe()));
            return {EXIT_FAILED};
        }
        // The new content is in place; only its lasting through a crash is in doubt.
        PrintChanges(config, "changed " + shown + ":", oldTable, newTable);
        Err("brantel: %s: changed, but could not %s\n", shown,
            Shown(replaced.Describe()));
        return {EXIT_FAILED};
    }
    bool same = false, ours = false;
    // Another edit on a file system without locks may have swapped its file in for the
    // moment it checks its own replace: it swaps it back at once.
    for (int look = 0; look < 10 && !(same && ours); ++look) {
        if (look > 0) {
            platform::EditAttemptPause(0);
        }
        if (const platform::FileReplaceResult back = edit.ReadBack(written, same, ours); !back) {
            Err("brantel: %s: changed, but it could not be read back to check it: %s\n",
                shown, Shown(back.Describe()));
            return {EXIT_FAILED};
        }
        if (edit.Locked() || ours) {
            break;
        }
    }
    if (!same) {
        // The same file with other bytes: a program that writes in place in the same
        // moment, or a device that gives back other bytes, looks the same from here.
        Err(ours ? "brantel: %s: changed, but it does not read back as it was written: "
                   "another program wrote it in the same moment or the device gave other "
                   "bytes; check the file\n"
                 : "brantel: %s: changed, but another program has replaced or written it since; "
                   "it is left as that program made it\n",
            shown);
        return {EXIT_FAILED};
    }
#ifdef _WIN32
    // The profile functions are the reader of the products that write with them: they
    // must read the new content as asked. From the absolute path: they look for a
    // relative name in the Windows folder.
    const std::string absolute = platform::AbsolutePath(path);
    const SetUpTable asRead = SetUpsOf(LoadDdrInfo(absolute.empty() ? path : absolute));
    // They give names back through UTF-16: a GBK lead byte without a trail byte as '?'.
    SetUpTable asProfiles = expected;
    if (plain) {
        for (SetUpRecord& record : asProfiles) {
            record.name = platform::ThroughProfileText(record.name);
        }
    }
    if (asRead != asProfiles) {
        // Put back only over the file this run made, as it made it.
        const platform::FileReplaceResult restored = edit.Replace(oldCopy, written);
        Err("brantel: %s: the file did not read back as written; %s\n", shown,
            restored ? Utf8Text("the old content is back")
            : restored.changedMeanwhile
                ? Utf8Text("another program has written it since, so it is left as that "
                           "program made it")
                : "putting the old content back failed too: " + Shown(restored.Describe()));
        return {EXIT_FAILED};
    }
#endif
    PrintChanges(config, "changed " + shown + ":", oldTable, newTable);
    if (links > 1) {
        Note(shown + " is a new file now; the other " +
             Utf8Text::Number(static_cast<unsigned long long>(links - 1)) +
             " names (hard links) of the old file keep its old content (--force)");
    }
    return {EXIT_OK};
}

}  // namespace

int WriteSetUpRequest(DdrConfig& config, int index, const SetUpRequest& request, bool dryRun,
                      bool force) {
    bool toldNoLocks = false;
    // The code page the file was loaded in, for every attempt (the first releases the file).
    const platform::CodePage codePage = config.File().GetCodePage();
    for (int attempt = 0;; ++attempt) {
        const Attempt done =
            EditOnce(config, codePage, index, request, dryRun, force, toldNoLocks);
        if (!done.again) {
            return done.exitCode;
        }
        if (attempt + 1 >= platform::kEditAttempts) {
            Err("brantel: %s: not changed: another program changed the file each of %d times "
                "this run read it; run the command again\n",
                Shown(config.Path()), platform::kEditAttempts);
            return EXIT_FAILED;
        }
        platform::EditAttemptPause(attempt);
    }
}
