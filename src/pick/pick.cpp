#include "pick/pick.h"
#include "text/escape.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/settings.h"
#include "ddr/config.h"
#include "ddr/ddrinfo.h"
#include "ddr/ddrwrite.h"
#include "ddr/target_preview.h"
#include "frontend/common.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "frontend/toolsettings.h"
#include "frontend/usage.h"
#include "frontend/write.h"
#include "pick/model.h"
#include "pick/screen.h"
#include "platform/fileerror.h"
#include "platform/message.h"

namespace {

// What a pick run starts from.
struct PickSetup {
    bool configGiven = false;  // --config: an unreadable file ends the run before the screen
    std::string config;        // --config, else the remembered path (may be empty)
    NameEncoding encoding = NameEncoding::autoDetect;  // --encoding
    std::string first, second;
    bool yes = false;
    platform::TargetKinds kinds = platform::TargetKinds::regularFiles;  // --allow-device: any
};

// Wide-character output needs a UTF-8 locale; the screen is drawn in UTF-8 and keys are
// read as UTF-8. A locale of another character set that is not plain ASCII (GBK, Big5,
// EUC-JP, Latin-1) means a terminal that would show other characters and send key bytes
// pick cannot read: refused, with its name in `refused`. Under plain ASCII (the C
// locale, where most terminals are UTF-8 all the same) the screen is drawn in UTF-8 and
// `note` says so.
bool UseUtf8Locale(std::string& refused, std::string& note) {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    const std::string charset = codeset != nullptr ? codeset : "";
    if (charset == "UTF-8") {
        return true;
    }
    if (charset != "ANSI_X3.4-1968" && charset != "ASCII" && !charset.empty()) {
        refused = charset;
        return false;
    }
    note = "the locale's character set is " + (charset.empty() ? "not known" : charset) +
           "; the screen was drawn in UTF-8";
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        std::setlocale(LC_CTYPE, "en_US.UTF-8");
    }
    return true;
}

const char kKeys[] =
    "Up, Down, Page Up, Page Down, Home, End, j, k, g, G\n"
    "        move the selection, and the radio mark with it\n"
    "Ctrl-N, Ctrl-P  down and up, also while the filter is typed\n"
    "Enter   write the selected set-up into the target files\n"
    "/       filter the names as you type (pasted text goes in as text):\n"
    "        Backspace deletes, Ctrl-U empties, Enter keeps, Esc clears\n"
    "o       open another DDR configuration file (Tab completes the name)\n"
    "Esc     clear a kept filter; without one, leave without writing\n"
    "q, Ctrl-C  leave without writing     Ctrl-Z  stop (fg brings it back)\n"
    "Mouse   a click selects, two clicks on one entry write; the wheel scrolls\n"
    "?       these keys\n"
    "\n"
    "0003 beside a name: its section, DDR_CONFIG_0003. 3/12: entries shown/all.\n"
    "\n"
    "Exit codes: 0 written, 1 a target was not written, 3 left without writing, "
    "128+N ended by signal N.";

class PickRun {
public:
    explicit PickRun(PickSetup setup) : m_setup(std::move(setup)) {}

    // Loads the DDR configuration file before the screen starts. With --config, a file
    // that cannot be read is the result (EXIT_FAILED or EXIT_USAGE, the reason in
    // `messages`); a remembered one that cannot be read leaves the list empty, with the
    // reason in `messages` to be shown on the screen.
    int LoadGiven(std::string& messages);

    // Runs on `screen` until the user leaves or a write succeeded; returns the exit
    // code. `startMessage`, when not empty, is shown first.
    int Run(PickScreen& screen, const std::string& startMessage);

    // What to print once the screen has gone: the messages shown, and the result.
    const std::vector<std::string>& Log() const { return m_log; }
    const std::string& Written() const { return m_strWritten; }
    // The notes of the last write (a target that grew).
    const std::vector<Utf8Text>& Notes() const { return m_notes; }
    bool FileChosen() const { return m_bFileChosen; }
    const std::string& ConfigPath() const { return m_strConfigPath; }

private:
    int Load(const std::string& path, std::string& messages);
    void FillList();
    void Draw();
    void Handle(const PickEvent& event);
    void HandleFilterKey(const PickEvent& event);
    void Move(const PickEvent& event);
    void Write();
    void ChooseFile();
    // Shows `text` in a box of the screen (`stop`: as an error) and keeps it for the log.
    void Show(const std::string& text, bool stop = false);

    PickScreen* m_pScreen = nullptr;
    PickSetup m_setup;
    DdrConfig m_config;
    PickList m_list;
    std::string m_strConfigPath;  // the file loaded, or the one that could not be
    std::string m_strConfigNote;  // why nothing is loaded
    bool m_bEditingFilter = false;
    bool m_bDone = false;
    bool m_bFileChosen = false;
    int m_nExitCode = EXIT_LEFT_WITHOUT_WRITING;
    std::vector<std::string> m_log;
    std::string m_strWritten;
    std::vector<Utf8Text> m_notes;
};

int PickRun::Load(const std::string& path, std::string& messages) {
    DdrConfig config;
    Utf8Text problem;
    if (!config.Open(path, m_setup.encoding, true, problem)) {
        messages = problem.str() + "\n";
        return EXIT_FAILED;
    }
    m_config = std::move(config);
    m_strConfigPath = path;
    m_strConfigNote.clear();
    FillList();
    return EXIT_OK;
}

void PickRun::FillList() {
    std::vector<PickEntry> entries;
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        if (m_config.Table()[i].szName[0] != '\0') {
            // Shown as `list` shows it: two names that differ in a control or an
            // invisible character do not look alike.
            const std::string section = g_pszDdrSections[static_cast<std::size_t>(i)];
            entries.push_back({i, m_config.Table()[i].szName,
                               EscapeControlBytes(m_config.DisplayName(i).str()).str(),
                               section.substr(section.size() - 4)});
        }
    }
    // The entry of the first record is selected (and so checked) after each fill.
    m_list.Fill(std::move(entries), 0);
}

int PickRun::LoadGiven(std::string& messages) {
    messages.clear();
    if (m_setup.configGiven) {
        return Load(m_setup.config, messages);
    }
    m_strConfigPath = m_setup.config;
    if (m_setup.config.empty()) {
        m_strConfigNote = "(none remembered; o opens one)";
    } else if (!IsUsablePath(m_setup.config)) {
        m_strConfigNote = "  (not loaded: no \"ini\" in the path)";
    } else if (Load(m_setup.config, messages) != EXIT_OK) {
        m_strConfigNote = "  (cannot be read)";
    }
    return EXIT_OK;
}

void PickRun::Draw() {
    PickView view;
    view.configLine = Shown(m_strConfigPath).str() + m_strConfigNote;
    view.firstTarget = Shown(m_setup.first).str();
    view.secondTarget = Shown(m_setup.second).str();
    view.editingFilter = m_bEditingFilter;
    m_pScreen->Draw(m_list, view);
}

void PickRun::Show(const std::string& text, bool stop) {
    // Each box goes into the log too, printed when the screen has gone.
    const std::string caption = platform::AppDisplayName();
    const std::string shown = platform::WithoutTrailingLineBreak(text);
    m_log.push_back(caption + ": " + shown);
    m_pScreen->ShowMessage(caption, shown, stop);
}

int PickRun::Run(PickScreen& screen, const std::string& startMessage) {
    m_pScreen = &screen;
    m_pScreen->SetRedraw([this] { Draw(); });
    m_log.clear();
    if (!startMessage.empty()) {
        Show(startMessage, true);
    }
    while (!m_bDone) {
        Draw();
        Handle(m_pScreen->NextEvent());
    }
    m_pScreen->SetRedraw(nullptr);
    m_pScreen = nullptr;
    return m_nExitCode;
}

void PickRun::Move(const PickEvent& event) {
    const int page = std::max(1, m_pScreen->ListRows() - 1);
    switch (event.key) {
        case PickKey::up:
            m_list.MoveBy(-1);
            break;
        case PickKey::down:
            m_list.MoveBy(1);
            break;
        case PickKey::pageUp:
            m_list.MoveBy(-page);
            break;
        case PickKey::pageDown:
            m_list.MoveBy(page);
            break;
        case PickKey::home:
            m_list.MoveHome();
            break;
        case PickKey::end:
            m_list.MoveEnd();
            break;
        default:
            break;
    }
}

void PickRun::HandleFilterKey(const PickEvent& event) {
    if (event.kind == PickEvent::character) {
        m_list.AppendFilter(std::wstring_view(&event.ch, 1));
        return;
    }
    if (event.kind == PickEvent::paste) {
        m_list.AppendFilter(event.text);
        return;
    }
    if (event.kind != PickEvent::press) {
        return;
    }
    switch (event.key) {
        case PickKey::enter:
            m_bEditingFilter = false;
            break;
        case PickKey::escape:
            m_list.SetFilter(std::wstring());
            m_bEditingFilter = false;
            break;
        case PickKey::backspace:
            m_list.EraseFilterEnd();
            break;
        case PickKey::clearLine:
            m_list.SetFilter(std::wstring());
            break;
        case PickKey::interrupt:
            m_bDone = true;
            break;
        default:
            Move(event);
            break;
    }
}

void PickRun::Handle(const PickEvent& event) {
    switch (event.kind) {
        case PickEvent::ended:
            // As a shell reports a program a signal ended.
            m_nExitCode = 128 + event.signal;
            m_bDone = true;
            return;
        case PickEvent::click:
            m_list.SelectRow(event.row);
            return;
        case PickEvent::doubleClick:
            if (m_list.SelectRow(event.row)) {
                Write();
            }
            return;
        case PickEvent::wheelUp:
            m_list.MoveBy(-3);
            return;
        case PickEvent::wheelDown:
            m_list.MoveBy(3);
            return;
        case PickEvent::paste:
            // Pasted text is never a key: it is typed into the filter.
            m_bEditingFilter = true;
            HandleFilterKey(event);
            return;
        default:
            break;
    }
    if (m_bEditingFilter) {
        HandleFilterKey(event);
        return;
    }
    if (event.kind == PickEvent::character) {
        switch (event.ch) {
            case L'/':
                m_bEditingFilter = true;
                break;
            case L'o':
                ChooseFile();
                break;
            case L'?':
                m_pScreen->ShowMessage("Keys", kKeys, false);
                break;
            case L'q':
                m_bDone = true;
                break;
            case L'j':
            case L'k':
            case L'g':
            case L'G': {
                // As the lists of other terminal programs move.
                PickEvent move;
                move.kind = PickEvent::press;
                move.key = event.ch == L'j'   ? PickKey::down
                           : event.ch == L'k' ? PickKey::up
                           : event.ch == L'g' ? PickKey::home
                                              : PickKey::end;
                Move(move);
                break;
            }
            default:
                break;
        }
        return;
    }
    if (event.kind != PickEvent::press) {
        return;
    }
    switch (event.key) {
        case PickKey::enter:
            Write();
            break;
        case PickKey::escape:
            // A kept filter is cleared first, as in other terminal programs.
            if (!m_list.Filter().empty()) {
                m_list.SetFilter(std::wstring());
                break;
            }
            m_bDone = true;
            break;
        case PickKey::interrupt:
            m_bDone = true;
            break;
        default:
            Move(event);
            break;
    }
}

void PickRun::Write() {
    const int selected = m_list.Selected();
    if (selected < 0) {
        Show("You have not selected one ddr, please select one.\n");
        return;
    }
    const PickEntry& entry = m_list.Entries()[static_cast<std::size_t>(selected)];
    // Every record of that name, compared as the file holds it, in table order.
    const std::vector<int> records = RecordsNamed(m_config.Table(), entry.raw);
    if (records.empty()) {
        return;
    }
    for (const int i : records) {
        if (const std::optional<Utf8Text> refusal = TwoReadingsRefusal(m_config, i)) {
            Show(refusal->str() + "\n", true);
            m_nExitCode = EXIT_FAILED;
            return;
        }
    }
    const std::string& first = m_setup.first;
    const std::string& second = m_setup.second;
    if (!m_setup.yes && (!first.empty() || !second.empty())) {
        std::string text = "\"" + entry.name + "\" (";
        for (std::size_t k = 0; k < records.size(); ++k) {
            text += (k == 0 ? "" : ", ") +
                    std::string(g_pszDdrSections[static_cast<std::size_t>(records[k])]);
        }
        text += ")\n";
        if (records.size() > 1) {
            text +=
                "Each set-up of this name is written, in table order; the files keep the "
                "block of the last, " +
                std::string(g_pszDdrSections[static_cast<std::size_t>(records.back())]) + ".\n";
        }
        const std::string block = BlockOf(m_config.Table(), records.back());
        for (const auto& [name, offset] :
             {std::pair{first, TARGET1_BLOCK_OFFSET}, std::pair{second, TARGET2_BLOCK_OFFSET}}) {
            if (name.empty()) {
                continue;
            }
            const TargetPreview preview = PreviewTargetWrite(name, offset, block, m_setup.kinds);
            text += "\n" + preview.text;
            if (!preview.ok) {
                text += preview.error + "\n";
            }
        }
        if (!m_pScreen->Confirm("Write", text, "Write this into the target files? (y/n)")) {
            return;
        }
    }
    // Every record of that name in table order, as the dialog writes them; a failed
    // write ends the walk as it ends the dialog's. Each target's fate is the worst of its
    // writes: it holds the last block only when every write into it went through.
    const std::array<DdrTarget, 2> targets = DdrTargets(first, second);
    std::vector<std::string> names;
    for (const DdrTarget& target : targets) {
        if (!target.name.empty()) {
            names.push_back(target.name);
        }
    }
    const std::vector<std::uintmax_t> sizesBefore = FileSizes(names);
    WriteReport outcome;
    for (const int i : records) {
        const WriteReport report = WriteDdrConfig(m_config.Table(), i, targets, m_setup.kinds);
        // The cause in words, on one line, as the command line tells it.
        for (const WriteMessage& message : WriteMessages(report, FileErrorForm::oneLine)) {
            Show(message.text, message.writeFailed);
        }
        if (outcome.targets.empty()) {
            outcome = report;
        } else {
            for (std::size_t k = 0; k < report.targets.size(); ++k) {
                if (outcome.targets[k].state == TargetWrite::State::written) {
                    outcome.targets[k] = report.targets[k];
                }
            }
        }
        if (report.NoneNamed()) {
            m_nExitCode = EXIT_FAILED;
            return;
        }
        if (report.WriteFailed()) {
            break;
        }
    }
    const std::vector<Utf8Text> grew = GrowthNotes(names, sizesBefore);
    if (!outcome.AllWritten()) {
        std::string summary;
        for (const TargetWrite& target : outcome.targets) {
            if (target.state != TargetWrite::State::notNamed) {
                summary += TargetSummary(target).str() + "\n";
            }
        }
        // The notes go with the summary, which is printed again once the screen has gone.
        for (const Utf8Text& note : grew) {
            summary += note.str() + "\n";
        }
        Show(summary, true);
        m_nExitCode = EXIT_FAILED;
        return;
    }
    m_notes = grew;
    m_strWritten.clear();
    for (const int i : records) {
        m_strWritten += (m_strWritten.empty() ? "" : ", ") + DescribeSetUp(m_config, i).str();
    }
    m_nExitCode = EXIT_OK;
    m_bDone = true;
}

// A message of CheckPathToRemember as a box shows it: without the program's name, which
// the box has as its caption.
std::string InBox(const Utf8Text& message) {
    const std::string prefix = platform::AppDisplayName() + ": ";
    const std::string& text = message.str();
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

void PickRun::ChooseFile() {
    // The file is remembered when pick ends, so it is judged as `use` judges a file.
    const auto check = [](const std::string& typed) -> std::string {
        if (typed.empty()) {
            return "Type the name of a file.";
        }
        return InBox(CheckPathToRemember(ExpandHome(typed)).error);
    };
    const std::optional<std::string> typed =
        m_pScreen->PromptPath("Open a DDR configuration file", std::string(), check);
    if (!typed) {
        return;
    }
    const PathToRemember chosen = CheckPathToRemember(ExpandHome(*typed));
    if (!chosen.error.empty()) {
        Show(InBox(chosen.error) + "\n", true);
        return;
    }
    std::string messages;
    if (Load(chosen.path, messages) != EXIT_OK) {
        Show(messages, true);
        return;
    }
    m_bFileChosen = true;
    std::string warnings;
    for (const Utf8Text& warning : chosen.warnings) {
        warnings += InBox(warning) + "\n";
    }
    if (!warnings.empty()) {
        Show(warnings);
    }
}

int RunPicker(PickSetup setup) {
    std::string charset, localeNote;
    if (!UseUtf8Locale(charset, localeNote)) {
        return UsageError("pick", "the locale's character set is " + Shown(charset) +
                                      "; pick draws and reads UTF-8 only: run it with a UTF-8 "
                                      "locale (LC_ALL=C.UTF-8) on a UTF-8 terminal, or use "
                                      "'brantel list' and 'brantel write'");
    }
    if (!OnTerminal()) {
        return UsageError("pick",
                          "standard input and output must be a terminal (in scripts use "
                          "'brantel write SET-UP --first F --second F')");
    }
    InitModuleDir();
    PickRun run(std::move(setup));
    std::string messages;
    // Loading comes before the screen takes over, so an unreadable --config ends the run
    // with its message in the terminal as it is.
    if (const int rc = run.LoadGiven(messages); rc != EXIT_OK) {
        std::fprintf(stderr, "brantel: %s", messages.c_str());
        return rc;
    }
    int rc = EXIT_OK;
    std::string note;
    {
        PickScreen screen;
        if (!screen.Started()) {
            const char* term = std::getenv("TERM");
            Err("brantel: pick: cannot drive this terminal (TERM is '%s')\n",
                Shown(term != nullptr ? term : ""));
            return EXIT_FAILED;
        }
        rc = run.Run(screen, messages);
        note = screen.Note();
    }
    for (const std::string& said : {localeNote, note}) {
        if (!said.empty()) {
            Err("brantel: pick: %s\n", SanitizeUtf8(said));
        }
    }
    // The screen has gone: what it showed stays readable in the terminal.
    for (const std::string& message : run.Log()) {
        // Each line escaped; the lines after the first indented under it.
        Utf8Text shown;
        std::size_t start = 0;
        for (std::size_t end = 0; end != std::string::npos; start = end + 1) {
            end = message.find('\n', start);
            shown += (start == 0 ? Utf8Text() : Utf8Text("\n  ")) +
                     EscapeControlBytes(message.substr(
                         start, end == std::string::npos ? std::string::npos : end - start));
        }
        Err("%s\n", shown);
    }
    if (run.FileChosen()) {
        CBrantelState state;
        state.m_strConfigFile = run.ConfigPath();
        Utf8Text problem;
        const std::string settings = ToolSettingsFileToWrite(problem);
        if (settings.empty()) {
            Err("brantel: %s\n", problem);
        } else {
            if (const platform::FileReplaceResult saved = SaveToolSettings(state, settings);
                !saved) {
                Err("brantel: %s: cannot write the tool settings file: %s\n", Shown(settings),
                    Shown(saved.Describe()));
            }
        }
    }
    for (const Utf8Text& grew : run.Notes()) {
        Note(grew);
    }
    if (!run.Written().empty()) {
        Out("%s written\n", EscapeControlBytes(run.Written()));
    }
    // Standard output is the terminal: when it has gone (a hangup during the write), the
    // line above is lost, but the exit code still says what was written.
    SetOutputFailureExitCode(rc);
    return rc;
}

}  // namespace

extern const char* const kPickUnavailable = nullptr;

bool OnTerminal() {
    return ::isatty(0) != 0 && ::isatty(1) != 0;
}

namespace {

// The setup from the options --config, --encoding, --first, --second, --yes and
// --allow-device, with `remembered` as the file when --config is not given. EXIT_OK, or a
// usage error.
int SetupFromOptions(const PickOptions& options, const std::string& remembered,
                     PickSetup& setup) {
    if (const int rc = ParseEncodingOption("pick", options.encoding, setup.encoding);
        rc != EXIT_OK) {
        return rc;
    }
    setup.first = options.first;
    setup.second = options.second;
    setup.yes = options.yes;
    setup.kinds = TargetKindsOf(options.allowDevice);
    setup.config = remembered;
    if (options.config) {
        setup.configGiven = true;
        setup.config = *options.config;
        if (setup.config.empty()) {
            return UsageError("pick", "--config needs a file name");
        }
        if (setup.config == "-") {
            return UsageError("pick",
                              "the keys come from standard input, so --config - "
                              "cannot read the file from it");
        }
    }
    return EXIT_OK;
}

}  // namespace

int RunPick(const PickOptions& options) {
    CBrantelState state;
    LoadBrantelSettings(state);
    PickSetup setup;
    if (const int rc = SetupFromOptions(options, state.m_strConfigFile, setup);
        rc != EXIT_OK) {
        return rc;
    }
    return RunPicker(std::move(setup));
}

int RunPickForCommandLine(const CBrantelState& state, const PickOptions& options) {
    PickSetup setup;
    if (const int rc = SetupFromOptions(options, state.m_strConfigFile, setup); rc != EXIT_OK) {
        return rc;
    }
    setup.first = state.m_strTargetFile1;
    setup.second = state.m_strTargetFile2;
    return RunPicker(std::move(setup));
}
