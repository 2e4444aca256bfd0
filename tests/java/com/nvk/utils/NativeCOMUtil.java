package com.nvk.utils;

import com.nvk.utils.com.Variant;

/** COM automation: IDispatch and VARIANT pointers cross as long values. */
public final class NativeCOMUtil {
  private NativeCOMUtil() {}

  public static native long CoCreateInstance(String progId);
  public static native void finished(long dispatch);
  public static native Variant invoke(long dispatch, String member, int kind);
  public static native Variant invokeArgs(long dispatch, String member, int kind, Object[] args);
  public static native long newVariant();
  public static native void cleanupVariant(long variant);
  public static native short getVariantType(long variant);
  public static native String getVariantAsString(long variant);
  public static native boolean getVariantAsBoolean(long variant);
  public static native long getVariantAsDate(long variant);
  public static native short getVariantAsShort(long variant);
  public static native int getVariantAsInteger(long variant);
  public static native long getVariantAsDispatch(long variant);
  public static native void setVariantAsString(long variant, String value);
  public static native void setVariantAsInteger(long variant, int value);
  public static native void setVariantAsShort(long variant, short value);
  public static native void setVariantAsBoolean(long variant, boolean value);
}
