/*
 * Writes a shell link file from a ShortcutRequest through COM. A ShellLink object gets the target,
 * description, arguments and icon, and optionally an app user model id in its property store; it
 * is then saved through IPersistFile. ComScope brackets the calls, and each failure is traced and
 * reported as false.
 */
#include <windows.h>

#include <objbase.h>
#include <propsys.h>
#include <shlobj.h>

#include "frame/com_ptr_win32.h"
#include "frame/trace_log.h"
#include "shell/shortcut_win32.h"

namespace {

constexpr const char* kTag = "CreateLink";

// System.AppUserModel.ID.
constexpr PROPERTYKEY kAppUserModelId = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}},
                                         5};

// COM for the calling thread for one scope: initialised apartment-threaded unless the thread has an
// apartment already (then that one serves), and uninitialised only if this scope initialised it.
class ComScope {
public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    // S_FALSE, meaning COM was already initialised in this mode, also counts as success here and
    // needs its CoUninitialize to balance the count.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

  // RPC_E_CHANGED_MODE means the thread already has a multithreaded apartment; COM works there,
  // but the destructor must not uninitialise it.
  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
  HRESULT result_;
};

unsigned hex(HRESULT result) { return static_cast<unsigned>(result); }

void stampAppId(IShellLinkW* link, const std::wstring& appId) {
  ComPtr<IPropertyStore> store;
  // Failures here are silent: the link is still saved, only without the id.
  if (FAILED(link->QueryInterface(IID_IPropertyStore, store.receiveVoid()))) return;
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  value.pwszVal = const_cast<wchar_t*>(appId.c_str()); // not cleared: the text stays ours
  // SetValue and then Commit put the id into the link object; it reaches disk only with the Save
  // in createShortcutFile, which is why stamping comes first.
  store->SetValue(kAppUserModelId, value);
  store->Commit();
}

} // namespace

bool createShortcutFile(const ShortcutRequest& request) {
  traceLog(kTag, "Start");
  bool saved = false;
  {
    // com is declared before link and file, so both interfaces are released before CoUninitialize
    // runs at the end of this block.
    const ComScope com;
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    HRESULT result = S_OK;
    if (!com.usable()) {
      traceLog(kTag, "Unable to create shortcut (CoInitialize failed)\n");
    } else if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       link.receiveVoid()))) {
      traceLog(kTag, "Unable to create shortcut (CoCreateInstance)\n");
    } else {
      link->SetPath(request.target.c_str());
      link->SetDescription(request.description.c_str());
      link->SetArguments(request.arguments.c_str());
      link->SetIconLocation(request.iconFile.c_str(), request.iconIndex);
      if (request.appId) stampAppId(link.get(), *request.appId);
      if (FAILED(link->QueryInterface(IID_IPersistFile, file.receiveVoid()))) {
        traceLog(kTag, "Unable to create shortcut (QueryInterface)\n");
      } else if (FAILED(result = file->Save(request.linkFile.c_str(), TRUE))) {
        traceLog(kTag, "Unable to create shortcut (Save failed). Error: 0x%08x\n", hex(result));
      } else {
        saved = true;
      }
    }
  }
  traceLog(kTag, "End");
  return saved;
}
