// Messages to the user: a message box on Windows, a line on standard error on POSIX.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace platform {

enum class MessageIcon { none, stop };

// The application's display name: the executable's file name without its extension
// ("Brantel" for Brantel.exe, "brantel" for brantel). Every message carries it as
// caption.
std::string AppDisplayName();

// Shows `text` with an OK button, owned by `owner`, and returns when the user has
// closed it. On POSIX: one line "caption: text" on standard error, the text without
// its trailing line break.
void ShowMessage(WindowHandle owner, const std::string& text, MessageIcon icon = MessageIcon::none);

// The same message with a one-line form for where messages are lines (POSIX): `line`,
// which may name what a message box leaves to its context (the file and the system's
// cause), is printed in place of `text`. A message box and a message sink get `text`.
void ShowMessage(WindowHandle owner, const std::string& text, MessageIcon icon,
                 const std::string& line);

// Makes this program print every message as one line "CAPTION: LINE" on standard error
// (the one-line form, in the native code page, handed to `shown` for printing: to UTF-8,
// control characters escaped), never as a message box: the choice of a command-line
// program, made once at its start. A message sink still takes precedence.
void PrintMessagesAsLines(std::string caption,
                          std::function<std::string(std::string_view native)> shown);

// Replaces where messages go, for tests that record them and for screens that show them
// their own way; an empty function restores the platform's own. The sink gets the text of
// the box and its one-line form (the text when there is none). Returns the previous
// replacement.
using MessageSink =
    std::function<void(WindowHandle owner, const std::string& caption, const std::string& text,
                       MessageIcon icon, const std::string& line)>;
MessageSink SetMessageSink(MessageSink sink);

// Text without one trailing "\n", "\r\n" or "\r".
std::string WithoutTrailingLineBreak(std::string text);

}  // namespace platform
