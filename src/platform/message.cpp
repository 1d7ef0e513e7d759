#include "platform/message.h"

#include <utility>

namespace platform {

void ShowPlatformMessage(WindowHandle owner, const std::string& caption, const std::string& text,
                         MessageIcon icon, const std::string& line);

namespace {
MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}
}  // namespace

MessageSink SetMessageSink(MessageSink sink) {
    return std::exchange(Sink(), std::move(sink));
}

void ShowMessage(WindowHandle owner, const std::string& text, MessageIcon icon) {
    ShowMessage(owner, text, icon, text);
}

void ShowMessage(WindowHandle owner, const std::string& text, MessageIcon icon,
                 const std::string& line) {
    const std::string caption = AppDisplayName();
    if (Sink()) {
        Sink()(owner, caption, text, icon);
    } else {
        ShowPlatformMessage(owner, caption, text, icon, line);
    }
}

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
