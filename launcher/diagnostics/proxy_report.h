// The proxy lines the network diagnostics print.
#pragma once

#include "download/proxy_settings.h"

// "ProxyList: ..." or "Proxy list was empty!", then "ProxyBypassList: ..." or "Proxy bypass list was
// empty!".
void printProxySettings(const ProxySettings& settings);
