package com.nvk.utils;

/** Screen and cursor capture. */
public final class NativeScreenUtil {
  private NativeScreenUtil() {}

  public static native boolean nativeUpdateGrab(int offsetX, int offsetY, int unusedWidth, int unusedHeight);
  public static native void fetchLine(int x, int y, int count, int[] dest, int destOffset);
  public static native boolean nativeIsBlank();
  public static native void useCaptureBLTGrabs(boolean prefer);
  public static native boolean memcmpAndMemset(int[] a, int aOffset, int[] b, int bOffset, int count);
  public static native int nativeAllScreensWidth();
  public static native int nativeAllScreensHeight();
  public static native boolean cursorHasChanged();
  public static native int getCursor(Object cursor);
}
