// The diagnostics that unpack signed archives: "test.p2.l2" of the current folder, and an archive
// downloaded from a URL. Both check signatures with the test signer's key (loaded only here, in a
// run that ends when the diagnostic does) and unpack into a fresh folder of the user's temporary
// folder. Each returns the exit code: 0 only when the archive was verified and unpacked.
#pragma once

#include <string>

int runExtractTest();
int runUnarchiveDownloadTest(const std::string& url);
