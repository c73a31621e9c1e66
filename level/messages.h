// User messages raised deep inside the library (for example a damaged
// container). The program routes them to a message box; tests capture them.
#pragma once

#include <functional>
#include <string>

namespace ruvik {

using MessageHandler = std::function<void(const std::string&)>;

// Installs the handler and returns the previous one. Without a handler,
// messages go to standard error.
MessageHandler SetMessageHandler(MessageHandler handler);
void ShowMessage(const std::string& text);

// Failures (a file that does not open or save) go to the error handler when
// one is installed (the program shows them with an error icon), otherwise
// to the message handler like any message.
MessageHandler SetErrorHandler(MessageHandler handler);
void ShowError(const std::string& text);

}  // namespace ruvik
