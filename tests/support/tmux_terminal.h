// A real terminal for tests of a full-screen program: a tmux server of its own (its own
// socket), one window of a given size that runs a shell command, keys sent as a user
// types them, and the screen read back as text.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runprogram.h"

namespace testing_support {

class TmuxTerminal {
public:
    // Starts `command` (a shell command line) in `folder` on a `width` x `height`
    // terminal with a UTF-8 locale and the environment `env` ("NAME=value"). The exit
    // code of the command lands in the file "exit-code" of `folder`; the window stays
    // after it ended so its last screen can still be read.
    TmuxTerminal(const std::string& folder, int width, int height, const std::string& command,
                 const std::vector<std::string>& env = {})
        : m_folder(folder) {
        static std::atomic<int> counter{0};
        m_socket = "brantel-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        {
            std::ofstream conf(folder + "/tmux.conf");
            conf << "set -g remain-on-exit on\nset -g status off\n"
                    "set -g default-terminal tmux-256color\nset -g escape-time 0\n";
        }
        std::vector<std::string> args = {TMUX_EXE,      "-u",
                                         "-L",          m_socket,
                                         "-f",          folder + "/tmux.conf",
                                         "new-session", "-d",
                                         "-x",          std::to_string(width),
                                         "-y",          std::to_string(height),
                                         "-e",          "LANG=C.UTF-8",
                                         "-e",          "LC_ALL=C.UTF-8"};
        for (const std::string& e : env) {
            args.push_back("-e");
            args.push_back(e);
        }
        args.push_back("cd " + Quote(folder) + " && " + command + "; echo $? > exit-code.part && " +
                       "mv exit-code.part exit-code");
        m_started = Tmux(args).exitCode == 0;
    }

    ~TmuxTerminal() { Tmux({TMUX_EXE, "-L", m_socket, "kill-server"}); }

    TmuxTerminal(const TmuxTerminal&) = delete;
    TmuxTerminal& operator=(const TmuxTerminal&) = delete;

    bool Started() const { return m_started; }

    // The screen as text, one line per row; with `escapes` with the colour and
    // attribute sequences of each cell.
    std::string Screen(bool escapes = false) const {
        std::vector<std::string> args = {TMUX_EXE, "-L", m_socket, "capture-pane", "-p"};
        if (escapes) {
            args.push_back("-e");
        }
        return Tmux(args).out;
    }

    // The screen with every row that scrolled off its top, as text.
    std::string History() const {
        return Tmux({TMUX_EXE, "-L", m_socket, "capture-pane", "-p", "-S", "-", "-E", "-"}).out;
    }

    // Waits until the screen shows `text` (or, with `present` false, no longer shows
    // it); false when it did not within `seconds`.
    bool WaitFor(const std::string& text, bool present = true, double seconds = 10) const {
        const auto end = Deadline(seconds);
        for (;;) {
            if ((Screen().find(text) != std::string::npos) == present) {
                return true;
            }
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }

    // Sends keys by their tmux names ("Down", "Enter", "Escape", "BSpace", "NPage", "y").
    void Keys(const std::vector<std::string>& keys) const {
        for (const std::string& key : keys) {
            Tmux({TMUX_EXE, "-L", m_socket, "send-keys", key});
        }
    }

    // Types `text` literally.
    void Type(const std::string& text) const {
        Tmux({TMUX_EXE, "-L", m_socket, "send-keys", "-l", text});
    }

    // Pastes `text` as a terminal pastes it: marked as a paste (bracketed) when the
    // program asked for that, else as if typed.
    void Paste(const std::string& text) const {
        const std::string file = m_folder + "/paste-buffer";
        std::ofstream(file, std::ios::binary) << text;
        Tmux({TMUX_EXE, "-L", m_socket, "load-buffer", file});
        Tmux({TMUX_EXE, "-L", m_socket, "paste-buffer", "-p", "-d"});
    }

    // Sends bytes as they are (for mouse reports).
    void Bytes(const std::string& bytes) const {
        std::vector<std::string> args = {TMUX_EXE, "-L", m_socket, "send-keys", "-H"};
        for (const unsigned char b : bytes) {
            static constexpr char kHex[] = "0123456789abcdef";
            args.push_back(std::string{kHex[b >> 4], kHex[b & 15]});
        }
        Tmux(args);
    }

    // A tmux format evaluated for the pane ("#{alternate_on}", "#{cursor_y}",
    // "#{pane_pid}"), without the line break.
    std::string Format(const std::string& format) const {
        std::string out = Tmux({TMUX_EXE, "-L", m_socket, "display-message", "-p", format}).out;
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }

    // The terminal modes a full-screen program sets, as the pane has them now.
    std::string Modes() const {
        return Format(
            "alternate screen #{alternate_on}, cursor shown #{cursor_flag}, mouse "
            "#{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}#{mouse_sgr_flag}, "
            "keypad #{keypad_cursor_flag}#{keypad_flag}");
    }

    // What the pane's modes are when no program has changed them.
    static std::string PlainModes() {
        return "alternate screen 0, cursor shown 1, mouse 0000, keypad 00";
    }

    // Ends the tmux server: the terminal goes away under the programs that run in it.
    void KillServer() const { Tmux({TMUX_EXE, "-L", m_socket, "kill-server"}); }

    void Resize(int width, int height) const {
        Tmux({TMUX_EXE, "-L", m_socket, "resize-window", "-x", std::to_string(width), "-y",
              std::to_string(height)});
    }

    // The exit code of the command once it ended within `seconds`; nullopt when it is
    // still running.
    std::optional<int> WaitExit(double seconds = 10) const {
        const auto end = Deadline(seconds);
        for (;;) {
            std::ifstream in(m_folder + "/exit-code");
            int code = -1;
            if (in >> code) {
                return code;
            }
            if (std::chrono::steady_clock::now() > end) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }

    // `text` as one single-quoted shell word.
    static std::string Quote(const std::string& text) {
        std::string out = "'";
        for (const char c : text) {
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return out + "'";
    }

private:
    static std::chrono::steady_clock::time_point Deadline(double seconds) {
        return std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    }

    RunResult Tmux(const std::vector<std::string>& args) const {
        return RunProgram(args, m_folder, std::string(), 30);
    }

    std::string m_folder;
    std::string m_socket;
    bool m_started = false;
};

}  // namespace testing_support
