// libFuzzer target: arbitrary bytes walked as a chunk of event-log records. Whatever the input, the
// decoder must neither crash nor read outside the chunk, and never walk past its end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "eventlog/event_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that the address sanitizer sees any read past the end.
  std::vector<unsigned char> chunk(data, data + size);
  size_t records = 0;
  const size_t walked = walkEventRecords(chunk.data(), chunk.size(), [&records](EventRecord&& record) {
    records += record.strings.size() + record.userSid.size() + 1;
    return true;
  });
  if (walked > size) __builtin_trap();
  return 0;
}
