// Java's modified UTF-8 (NUL as C0 80, supplementary characters as two 3-byte surrogates) and UTF-16.
#ifndef KX_JNI_HOST_MODIFIED_UTF8_H
#define KX_JNI_HOST_MODIFIED_UTF8_H

#include <string>

namespace jnihost {

// Decodes bytes up to their NUL. Standard 4-byte UTF-8 becomes a surrogate pair; a byte that starts no
// valid sequence stands for itself (as the JVM reads it), so system code page text survives as Latin-1.
std::u16string decodeModifiedUtf8(const char* bytes);
std::string encodeModifiedUtf8(const char16_t* chars, std::size_t count);
// Standard UTF-8 for test output: surrogate pairs joined, NUL as one zero byte.
std::string encodeUtf8(const std::u16string& chars);

} // namespace jnihost

#endif
