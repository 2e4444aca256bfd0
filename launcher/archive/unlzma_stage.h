// The UnLZMAer's work: an xz or legacy LZMA stream from one buffer decoded into another.
#pragma once

#include <cstdint>

#include "stream/ring_buffer.h"

constexpr int kUnlzmaChunk = 51200;

// The most memory a stream's header may ask the decoder for (its dictionary, mostly); a stream that
// asks for more is refused rather than let its header size an allocation. The threaded decoder keeps
// its threads' buffers within the same bound, running fewer threads when blocks are large.
constexpr uint64_t kUnlzmaMemoryLimit = UINT64_C(64) * 1024 * 1024;

// Decodes input into output (an xz stream on as many threads as the machine has cores when it is cut
// into blocks, a legacy LZMA stream on one) and closes output when done. Returns
// 0 when the stream's end mark was decoded (or the consumer closed output: it needs no more), 1 on
// a decoder error, a stream asking for more than the memory limit, or input that ends before the
// end mark. Input is closed as well when the stage stops reading it, so a producer still writing is
// not left waiting for room.
int unlzmaStage(RingBuffer* input, RingBuffer* output);
