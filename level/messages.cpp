/*
 * Keeps two process-wide handler slots, one for messages and one for errors, each swapped by its
 * setter; an error with no handler of its own is passed on as a message, and a message with no
 * handler is printed to standard error.
 */
#include "level/messages.h"

#include <cstdio>
#include <utility>

namespace ruvik {

namespace {
// A function-local static starts empty on first use, so a handler can be installed or read during
// static initialisation.
MessageHandler& CurrentHandler() {
  static MessageHandler handler;
  return handler;
}
MessageHandler& CurrentErrorHandler() {
  static MessageHandler handler;
  return handler;
}
}  // namespace

MessageHandler SetErrorHandler(MessageHandler handler) {
  return std::exchange(CurrentErrorHandler(), std::move(handler));
}

void ShowError(const std::string& text) {
  if (CurrentErrorHandler()) {
    CurrentErrorHandler()(text);
  } else {
    ShowMessage(text);
  }
}

MessageHandler SetMessageHandler(MessageHandler handler) {
  return std::exchange(CurrentHandler(), std::move(handler));
}

void ShowMessage(const std::string& text) {
  if (CurrentHandler()) {
    CurrentHandler()(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

}  // namespace ruvik
