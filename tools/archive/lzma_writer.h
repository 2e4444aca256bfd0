// An xz (or legacy LZMA) encoder fed piece by piece, handing its output on as it goes, so that
// archives of any size are compressed without holding them whole.
#pragma once

#include <lzma.h>

#include <cstdint>
#include <functional>
#include <string>

// Blocks of this many input bytes are compressed independently, so the launcher decodes them on one
// thread per core; two threads' buffers (dictionary, compressed and decoded block) stay within its
// 64 MiB decoder limit. At preset 6, 8 MiB blocks made the runtime payload 1.03 % larger than one
// block; the loss shrinks with the block size.
constexpr uint64_t kArchiveXzBlockSize = UINT64_C(12) * 1024 * 1024;

enum class LzmaFormat { kXzOneBlock, kXzBlocks, kLegacy };

class LzmaWriter {
public:
  using Sink = std::function<void(const uint8_t* bytes, size_t length)>;
  // Throws std::runtime_error when the encoder cannot start.
  LzmaWriter(LzmaFormat format, uint32_t preset, Sink sink, uint64_t blockSize = kArchiveXzBlockSize);
  ~LzmaWriter();
  LzmaWriter(const LzmaWriter&) = delete;
  LzmaWriter& operator=(const LzmaWriter&) = delete;

  void write(const void* bytes, size_t length);
  // Ends the stream; nothing may be written afterwards.
  void finish();

private:
  lzma_ret run(lzma_action action);

  lzma_stream stream_ = LZMA_STREAM_INIT;
  Sink sink_;
};

// The whole of bytes in one go.
std::string lzmaCompress(const std::string& bytes, LzmaFormat format, uint32_t preset,
                         uint64_t blockSize = kArchiveXzBlockSize);
