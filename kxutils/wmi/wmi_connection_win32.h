// The process-wide connection to WMI's ROOT\CIMV2 namespace, made in the multithreaded apartment so
// that queries may come from any thread while it stands.
#pragma once

#include <windows.h>

#include <wbemidl.h>

#include "frame/com_ptr_win32.h"

// Connects on the calling thread (initialising COM there), replacing and releasing an earlier
// connection. On failure an earlier connection stays as it was. Traced under "KXCom".
bool wmiConnect();

// Releases the connection. COM is uninitialised only on the thread that initialised it for the
// connection: a thread that never did keeps its own COM state.
void wmiDisconnect();

// The services object of the connection (a reference of the caller's own), or null when there is
// no connection.
ComPtr<IWbemServices> wmiServices();
