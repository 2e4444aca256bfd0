// The pipelines that start with a download: a body saved to a file, and a compressed signed archive
// decoded and extracted while it arrives. Each stage runs on its own thread, joined by RingBuffers.
#pragma once

#include <functional>
#include <string>

#include "stream/ring_buffer.h"

constexpr int32_t kDownloadBufferCapacity = 102400;

// Fills output with the body at url and closes it; 0 on success, -1 otherwise. The race of
// HttpDownloader_download by default; tests put a scripted one in its place.
using DownloadStage = std::function<int(const std::string& url, RingBuffer* output)>;

// Downloader and FileSaver: url saved as path. 1 when the whole body was downloaded and written;
// 0 otherwise, and then no file is left at path. A path that cannot be opened fails before anything
// is downloaded.
int streamDownloadToFile(const std::string& url, const std::string& path, const DownloadStage& download = {});

// Downloader, UnLZMAer, UnArchiver: the compressed archive at url extracted below destination. 1
// only when the download, the decoder and the extraction all succeeded and the archive carried a
// verified signature; 0 otherwise, with destination emptied. Without a public key nothing
// downloaded is accepted, so nothing is downloaded.
int streamDownloadAndUnarchive(const std::string& url, const std::string& destination,
                               const DownloadStage& download = {});
