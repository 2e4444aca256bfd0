package com.nvk.utils;

/** Power and session notifications; the object itself is the listener called back. */
public class NativeEventUtil {
  public native void setNativeEventListener();
  public native void removeNativeEventListener();
}
