// Records the messages the code under test shows, in place of message boxes.
#pragma once

#include <string>
#include <vector>

#include "platform/message.h"

namespace testing_support {

struct RecordedMessage {
    std::string text;
    platform::MessageIcon icon;
};

class MessageRecorder {
public:
    // The sink captures this object's address, which is why copying is deleted below.
    // SetMessageSink returns the sink it replaces, kept for the destructor.
    MessageRecorder() {
        m_previous = platform::SetMessageSink(
            [this](platform::WindowHandle, const std::string&, const std::string& text,
                   platform::MessageIcon icon, const std::string&) {
                m_messages.push_back({text, icon});
            });
    }
    // Puts the earlier sink back before m_messages is destroyed. Nested recorders must end in
    // reverse order of creation, or a sink of a dead recorder would be installed again.
    ~MessageRecorder() { platform::SetMessageSink(m_previous); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& m : m_messages) texts.push_back(m.text);
        return texts;
    }
    const std::vector<RecordedMessage>& Messages() const { return m_messages; }

private:
    platform::MessageSink m_previous;
    std::vector<RecordedMessage> m_messages;
};

}  // namespace testing_support
