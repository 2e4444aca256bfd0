// Owners for COM objects and COM strings: released at scope end, never copied.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>

template <typename Interface> class ComPtr {
public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(ComPtr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = other.object_;
      other.object_ = nullptr;
    }
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  // A second owner of the same object.
  ComPtr share() const {
    ComPtr copy;
    if (object_) object_->AddRef();
    copy.object_ = object_;
    return copy;
  }

  Interface* get() const { return object_; }
  Interface* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // For the functions that hand out a new object through an out parameter.
  Interface** receive() {
    reset();
    return &object_;
  }
  void** receiveVoid() { return reinterpret_cast<void**>(receive()); }
  void reset() {
    if (object_) object_->Release();
    object_ = nullptr;
  }

private:
  Interface* object_ = nullptr;
};

class OwnedBstr {
public:
  OwnedBstr() = default;
  explicit OwnedBstr(BSTR owned) : text_(owned) {} // takes over a string the caller allocated
  ~OwnedBstr() { SysFreeString(text_); }
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;

  BSTR get() const { return text_; }
  BSTR* receive() {
    SysFreeString(text_);
    text_ = nullptr;
    return &text_;
  }
  UINT length() const { return SysStringLen(text_); }

private:
  BSTR text_ = nullptr;
};

// A COM string from text in the ANSI code page; null when it cannot be converted.
inline BSTR bstrFromAnsi(const char* text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return nullptr;
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
  if (result) MultiByteToWideChar(CP_ACP, 0, text, -1, result, length);
  return result;
}

// UTF-16 text as UTF-8, for trace lines.
inline std::string utf8FromWide(const wchar_t* text, int length) {
  if (!text || length <= 0) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string result(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
  return result;
}
