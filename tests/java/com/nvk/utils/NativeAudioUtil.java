package com.nvk.utils;

/** Loopback audio capture; the listener receives SetFormat(III)V and SetData([BI)V. */
public final class NativeAudioUtil {
  private NativeAudioUtil() {}

  public static native int initialise(Object listener);
  public static native int terminate();
}
