/*
 * Compresses a byte stream with liblzma and hands the compressed output to a caller-supplied sink
 * as it is produced. The constructor picks one of three encoders through startEncoder: legacy
 * .lzma, single-block xz, or multithreaded xz with a fixed block size. Calls go in a set order:
 * write any number of times, then finish once. Both of those drive run, which drains the encoder
 * through a 64 KiB stack buffer. The destructor releases the encoder with lzma_end. lzmaCompress
 * wraps the whole sequence and collects the output into a string.
 */
#include "tools/archive/lzma_writer.h"

#include <algorithm>
#include <stdexcept>

namespace {

lzma_ret startEncoder(lzma_stream* stream, LzmaFormat format, uint32_t preset, uint64_t blockSize) {
  if (format == LzmaFormat::kLegacy) {
    lzma_options_lzma options;
    // lzma_lzma_preset returns true for a preset it does not support; that case becomes
    // LZMA_OPTIONS_ERROR so the constructor throws.
    if (lzma_lzma_preset(&options, preset)) return LZMA_OPTIONS_ERROR;
    return lzma_alone_encoder(stream, &options);
  }
  if (format == LzmaFormat::kXzOneBlock) return lzma_easy_encoder(stream, preset, LZMA_CHECK_CRC64);
  // The threaded encoder writes each block's sizes into its header, which the threaded decoder
  // needs; the stream is the same whatever the thread count.
  lzma_mt options{};
  // lzma_cputhreads returns 0 when it cannot tell the count; max keeps at least one thread.
  options.threads = std::max<uint32_t>(1, lzma_cputhreads());
  options.block_size = blockSize;
  options.preset = preset;
  options.check = LZMA_CHECK_CRC64;
  return lzma_stream_encoder_mt(stream, &options);
}

} // namespace

LzmaWriter::LzmaWriter(LzmaFormat format, uint32_t preset, Sink sink, uint64_t blockSize) : sink_(std::move(sink)) {
  if (startEncoder(&stream_, format, preset, blockSize) != LZMA_OK) {
    throw std::runtime_error("lzma encoder initialisation failed");
  }
}

LzmaWriter::~LzmaWriter() { lzma_end(&stream_); }

lzma_ret LzmaWriter::run(lzma_action action) {
  uint8_t out[65536];
  lzma_ret ret;
  do {
    stream_.next_out = out;
    stream_.avail_out = sizeof out;
    ret = lzma_code(&stream_, action);
    if (ret != LZMA_OK && ret != LZMA_STREAM_END) throw std::runtime_error("lzma encoding failed");
    // avail_out is the space lzma_code left unused, so only produced bytes go to the sink; 65000
    // left means 536 bytes.
    if (stream_.avail_out < sizeof out) sink_(out, sizeof out - stream_.avail_out);
  } while (ret == LZMA_OK && (stream_.avail_in > 0 || (action == LZMA_FINISH) || stream_.avail_out == 0));
  return ret;
}

void LzmaWriter::write(const void* bytes, size_t length) {
  // Calling the encoder with no input would only spin run's loop for nothing, so empty writes
  // return early.
  if (length == 0) return;
  stream_.next_in = static_cast<const uint8_t*>(bytes);
  stream_.avail_in = length;
  run(LZMA_RUN);
}

void LzmaWriter::finish() {
  stream_.next_in = nullptr;
  stream_.avail_in = 0;
  // Only LZMA_STREAM_END shows the stream's trailer has been emitted; anything else means the
  // output is incomplete.
  if (run(LZMA_FINISH) != LZMA_STREAM_END) throw std::runtime_error("lzma encoding failed");
}

std::string lzmaCompress(const std::string& bytes, LzmaFormat format, uint32_t preset, uint64_t blockSize) {
  std::string out;
  // The sink appends to out by reference, and the writer is destroyed before out is returned.
  LzmaWriter writer(
      format, preset, [&out](const uint8_t* b, size_t n) { out.append(reinterpret_cast<const char*>(b), n); },
      blockSize);
  writer.write(bytes.data(), bytes.size());
  writer.finish();
  return out;
}
