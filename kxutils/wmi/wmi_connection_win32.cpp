/*
 * Keeps one WMI connection for the process in a mutex-guarded slot. wmiConnect initialises COM on
 * its thread, creates the locator, connects to ROOT\CIMV2 and sets the proxy blanket. Only a fully
 * made connection replaces the stored one, and the replaced one is released after the lock is
 * dropped. wmiServices hands out a shared reference under the lock, and wmiDisconnect swaps in an
 * empty connection and releases the old one. Each connection records the thread that initialised
 * COM for it, so that releasing it uninitialises COM only on that thread.
 */
#include "wmi/wmi_connection_win32.h"

#include <mutex>
#include <utility>

#include "frame/trace_log.h"

namespace {

constexpr const char* kTag = "KXCom";

struct Connection {
  ComPtr<IWbemLocator> locator;
  ComPtr<IWbemServices> services;
  DWORD comThread = 0; // the thread whose COM initialisation this connection holds
};

struct ConnectionSlot {
  std::mutex lock;
  Connection current;
};

ConnectionSlot& slot() {
  // Never destroyed: COM objects must not be released by the runtime after COM has gone.
  static ConnectionSlot* const instance = new ConnectionSlot;
  return *instance;
}

void release(Connection connection) {
  // The services object goes before the locator that made it, and both go before CoUninitialize,
  // so no COM object outlives COM on this thread.
  connection.services.reset();
  connection.locator.reset();
  // Balances the CoInitializeEx made by wmiConnect. A comThread of 0, as in an empty connection,
  // uninitialises nothing.
  if (connection.comThread && connection.comThread == GetCurrentThreadId()) CoUninitialize();
}

// Lets an HRESULT print with %08x, so a negative failure code shows as its eight hex digits.
unsigned hex(HRESULT result) { return static_cast<unsigned>(result); }

} // namespace

bool wmiConnect() {
  traceLog(kTag, "Initialising COM Library\n");
  const HRESULT initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(initialised)) {
    traceLog(kTag, "Failed to initialise COM library. Error: 0x%08x\n", hex(initialised));
    return false;
  }
  traceLog(kTag, "CoInitializeEx worked!\n");
  // Fails harmlessly when the process's security was set before.
  CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                       EOAC_NONE, nullptr);
  traceLog(kTag, "CoInitializeSecurity worked!\n");

  Connection made;
  // Recorded before the first point that can fail, so release on any failure path undoes this
  // call's CoInitializeEx.
  made.comThread = GetCurrentThreadId();
  HRESULT result =
      CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator, made.locator.receiveVoid());
  if (FAILED(result)) {
    traceLog(kTag, "Failed to initialise COM IWbemLocator object. Error: 0x%08x\n", hex(result));
    release(std::move(made));
    return false;
  }
  traceLog(kTag, "CoCreateInstance worked!\n");
  const OwnedBstr nameSpace(SysAllocString(L"ROOT\\CIMV2"));
  result = made.locator->ConnectServer(nameSpace.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                       made.services.receive());
  if (FAILED(result)) {
    traceLog(kTag, "Failed to connect to COM server. Error: 0x%08x\n", hex(result));
    release(std::move(made));
    return false;
  }
  traceLog(kTag, "Connected to WMI namespace\n");
  result = CoSetProxyBlanket(made.services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                             RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
  if (FAILED(result)) {
    traceLog(kTag, "Failed to set proxy blanked. Error: 0x%08x\n", hex(result));
    release(std::move(made));
    return false;
  }
  Connection earlier;
  {
    std::lock_guard<std::mutex> guard(slot().lock);
    // Only the swap happens under the lock. The earlier connection's COM objects are released
    // outside it.
    earlier = std::exchange(slot().current, std::move(made));
  }
  release(std::move(earlier));
  return true;
}

void wmiDisconnect() {
  Connection connection;
  {
    std::lock_guard<std::mutex> guard(slot().lock);
    connection = std::exchange(slot().current, Connection());
  }
  release(std::move(connection));
}

ComPtr<IWbemServices> wmiServices() {
  std::lock_guard<std::mutex> guard(slot().lock);
  return slot().current.services.share();
}
