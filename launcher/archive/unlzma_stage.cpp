#include "archive/unlzma_stage.h"

#include <lzma.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "log/launcher_log.h"

namespace {

int finish(lzma_stream* stream, RingBuffer* input, RingBuffer* output, int result) {
  RingBuffer_close(output);
  RingBuffer_close(input);
  lzma_end(stream);
  return result;
}

const char* initialisationError(lzma_ret ret) {
  if (ret == LZMA_MEM_ERROR) return "Memory allocation failed";
  if (ret == LZMA_OPTIONS_ERROR) return "Unsupported decompressor flags";
  return "Unknown error, possibly a bug";
}

enum class Step { kGoOn, kStreamEnd, kConsumerGone, kFailed };

// One lzma_code call into out, handing what it produced to output.
Step decodeStep(lzma_stream* stream, lzma_action action, std::vector<uint8_t>& out, RingBuffer* output) {
  stream->next_out = out.data();
  stream->avail_out = out.size();
  const lzma_ret ret = lzma_code(stream, action);
  const int32_t produced = static_cast<int32_t>(out.size() - stream->avail_out);
  // A consumer that closed its side has stopped reading: nothing more to decode for it.
  if (produced > 0 && RingBuffer_write(output, out.data(), produced) < 0) return Step::kConsumerGone;
  if (ret == LZMA_STREAM_END) return Step::kStreamEnd;
  if (ret == LZMA_OK) return Step::kGoOn;
  if (ret == LZMA_MEMLIMIT_ERROR) {
    logMessage("[Streamer] [UnLZMAer] The stream asks for %llu bytes of decoder memory, more than the %llu allowed\n",
               static_cast<unsigned long long>(lzma_memusage(stream)),
               static_cast<unsigned long long>(kUnlzmaMemoryLimit));
  } else if (ret == LZMA_BUF_ERROR && action == LZMA_FINISH) {
    logMessage("[Streamer] [UnLZMAer] The compressed stream ends before its end mark\n");
  }
  std::fprintf(stderr, "lzma_code failed: %d", static_cast<int>(ret));
  return Step::kFailed;
}

int resultOf(Step step) { return step == Step::kFailed ? 1 : 0; }

constexpr uint8_t kXzMagic[] = {0xFD, '7', 'z', 'X', 'Z', 0x00};

// An xz stream goes to the threaded decoder: blocks that record their sizes (as our tools write
// them) decode on one thread per core while the memory limit allows, anything else on one thread
// as before. Legacy LZMA streams (and bytes that are no stream at all, which it refuses) go to the
// automatic decoder.
lzma_ret startDecoder(lzma_stream* stream, const uint8_t* head, size_t length) {
  if (length < sizeof kXzMagic || std::memcmp(head, kXzMagic, sizeof kXzMagic) != 0) {
    return lzma_auto_decoder(stream, kUnlzmaMemoryLimit, 0);
  }
  lzma_mt options{};
  options.threads = std::max<uint32_t>(1, lzma_cputhreads());
  options.memlimit_threading = kUnlzmaMemoryLimit;
  options.memlimit_stop = kUnlzmaMemoryLimit;
  return lzma_stream_decoder_mt(stream, &options);
}

} // namespace

int unlzmaStage(RingBuffer* input, RingBuffer* output) {
  std::vector<uint8_t> in(kUnlzmaChunk);
  std::vector<uint8_t> out(kUnlzmaChunk);
  // The first bytes tell an xz stream from a legacy one; they are decoded like any others.
  int32_t got = 0;
  while (got < static_cast<int32_t>(sizeof kXzMagic)) {
    const int32_t more = RingBuffer_read(input, in.data() + got, kUnlzmaChunk - got);
    if (more <= 0) break;
    got += more;
  }
  lzma_stream stream = LZMA_STREAM_INIT;
  const lzma_ret init = startDecoder(&stream, in.data(), got > 0 ? static_cast<size_t>(got) : 0);
  if (init != LZMA_OK) {
    std::fprintf(stderr, "Error initializing the decoder: %s (error code %u)\n", initialisationError(init),
                 static_cast<unsigned>(init));
    RingBuffer_close(output);
    RingBuffer_close(input);
    return 1;
  }
  for (bool first = true;; first = false) {
    if (!first) got = RingBuffer_read(input, in.data(), kUnlzmaChunk);
    if (got <= 0) break;
    stream.next_in = in.data();
    stream.avail_in = static_cast<size_t>(got);
    while (stream.avail_in > 0) {
      const Step step = decodeStep(&stream, LZMA_RUN, out, output);
      if (step != Step::kGoOn) return finish(&stream, input, output, resultOf(step));
    }
  }
  // The input has ended: whatever the decoder still holds comes out now, and a stream without its
  // end mark fails here (liblzma reports a buffer error once no progress is possible).
  stream.next_in = nullptr;
  stream.avail_in = 0;
  for (;;) {
    const Step step = decodeStep(&stream, LZMA_FINISH, out, output);
    if (step != Step::kGoOn) return finish(&stream, input, output, resultOf(step));
  }
}
