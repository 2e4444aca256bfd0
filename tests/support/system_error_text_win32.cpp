/*
 * Asks the system for an error code's message text in the neutral language and normalises its line
 * endings.
 */
#include <windows.h>

#include "captured_console.h"
#include "system_error_text.h"

std::string systemErrorText(unsigned long code) {
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
  // Gives no text when FormatMessageA fails.
  std::string words = text ? text : "";
  if (text) LocalFree(text);
  return withoutCarriageReturns(words);
}
