/*
 * Passes a message to the installed hook, if there is one.
 */
#include "machine/HostMessages.h"

MessageHook messageHook = nullptr;

void ShowMessage(const std::string& text) {
  if (messageHook != nullptr) messageHook(text);
}
