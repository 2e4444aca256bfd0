#include "capture/magnifier_reset.h"

#include <atomic>

namespace {

std::atomic<bool> resetRequested{false};

} // namespace

void requestMagnifierReset() { resetRequested = true; }

bool takeMagnifierResetRequest() { return resetRequested.exchange(false); }
