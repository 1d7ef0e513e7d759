/*
 * Routes each message to one of three places, tried in order: the installed sink, a line on
 * standard error, the platform's own display. The sink and the line settings are process-wide
 * state without a lock, and each call looks them up afresh, so a change affects the next message.
 */
#include "platform/message.h"

#include <optional>
#include <utility>

#include "platform/console.h"

namespace platform {

// Defined once per platform and declared only here, so a changed signature must be changed in both
// definitions too.
void ShowPlatformMessage(WindowHandle owner, const std::string& caption, const std::string& text,
                         MessageIcon icon, const std::string& line);

namespace {
// A static inside a function is built on first use, so a message shown during another file's
// static initialization finds it ready.
MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}

std::optional<std::string>& LineCaption() {
    static std::optional<std::string> caption;
    return caption;
}

// Set together with the caption; ShowMessage tests only the caption before calling this.
std::function<std::string(std::string_view)>& LineText() {
    static std::function<std::string(std::string_view)> shown;
    return shown;
}
}  // namespace

void PrintMessagesAsLines(std::string caption,
                          std::function<std::string(std::string_view native)> shown) {
    LineCaption() = std::move(caption);
    LineText() = std::move(shown);
}

MessageSink SetMessageSink(MessageSink sink) {
    // The old sink is handed back so that a caller can reinstall it afterwards.
    return std::exchange(Sink(), std::move(sink));
}

void ShowMessage(WindowHandle owner, const std::string& text, MessageIcon icon) {
    ShowMessage(owner, text, icon, text);
}

void ShowMessage(WindowHandle owner, const std::string& text, MessageIcon icon,
                 const std::string& line) {
    const std::string caption = AppDisplayName();
    if (Sink()) {
        Sink()(owner, caption, text, icon, line);
    } else if (LineCaption()) {
        // The line break is removed before `shown` runs, since that function escapes control
        // characters.
        Write(Stream::err,
              *LineCaption() + ": " + LineText()(WithoutTrailingLineBreak(line)) + "\n");
    } else {
        ShowPlatformMessage(owner, caption, text, icon, line);
    }
}

// The order matters: "a\r\n" loses both characters, while "a\n\n" loses just one and becomes
// "a\n".
std::string WithoutTrailingLineBreak(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    return text;
}

}  // namespace platform
