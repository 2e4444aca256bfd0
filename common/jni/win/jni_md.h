/* Machine-dependent JNI types for Windows builds (MinGW-w64, 32 and 64 bits). */
#ifndef KX_JNI_MD_H
#define KX_JNI_MD_H

/* The 32-bit libraries take their export names from a .def file generated from the export list
   ("_name@N"); dllexport would add MinGW's own decoration, without the underscore, beside them. */
#if defined(_WIN64)
#define JNIEXPORT __declspec(dllexport)
#else
#define JNIEXPORT
#endif
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
