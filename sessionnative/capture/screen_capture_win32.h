// The capture engine behind NativeScreenUtil: one capture of the virtual desktop per updateGrab, by
// block transfer (with the layered windows composed in) or, while a UAC prompt is up on older
// systems, by the older read of the desktop's surface.
#pragma once

#include <cstdint>

#include "capture/capture_buffer.h"

// Captures the virtual desktop; false when no route could read the screen. The offsets are kept for
// the reads of this capture.
bool updateGrab(int32_t offsetX, int32_t offsetY);

// The picture the last updateGrab produced (empty before the first), and its offsets.
CaptureBuffer currentCapture();
int32_t captureOffsetX();
int32_t captureOffsetY();

// Block transfers that include layered windows themselves (then no composition pass).
void useCaptureBltGrabs(bool prefer);

// The composition of layered windows into a bottom-up picture of the virtual desktop.
void composeLayeredWindows(uint8_t* bits, const CaptureBuffer& capture);
