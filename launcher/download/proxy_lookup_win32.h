// The WinHTTP call behind detectWpadProxy. Discovery by DHCP or DNS finds nothing on a test machine,
// so tests put a stand-in here: it sees exactly what WinHTTP would be asked and answers for it.
#pragma once

#include <windows.h>
#include <winhttp.h>

using ProxyForUrlCall = BOOL (*)(HINTERNET session, LPCWSTR url, WINHTTP_AUTOPROXY_OPTIONS* options,
                                 WINHTTP_PROXY_INFO* info);

// nullptr restores WinHttpGetProxyForUrl. A stand-in's result texts must come from GlobalAlloc.
void setProxyForUrlCall(ProxyForUrlCall call);
