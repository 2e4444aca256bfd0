// A request, from the blank-screen checker, that the magnifier capture set itself up again: its
// windows belong to the previous input desktop. The capture thread, which owns those windows, acts on
// it at its next capture.
#pragma once

void requestMagnifierReset();
// True once after each request.
bool takeMagnifierResetRequest();
