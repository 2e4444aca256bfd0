package com.nvk.utils;

/** Rows of ints kept in native memory. */
public final class NativeLogicalArray {
  private NativeLogicalArray() {}

  public static native boolean nativeSetup();
  public static native void nativeSetSize(int row, int size);
  public static native void nativeRelease(int row);
  public static native void nativeBlank(int row);
  public static native void nativeSet(int row, int col, int value);
  public static native int nativeGet(int row, int col);
  public static native void nativeGetScanline(int row, int[] array, int arrayOffset, int col, int count);
  public static native void nativeSetScanline(int row, int[] array, int arrayOffset, int col, int count);
  public static native void nativeSetScanlineSlow(int row, int[] array, int arrayOffset, int col, int count);
}
