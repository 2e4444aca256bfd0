package com.nvk.utils;

import java.awt.Point;

/** Session services: capture, overlay, geometry, input, desktops, toggles, process utilities. */
public final class NativeUtils {
  private NativeUtils() {}

  public static native int windowsNativeBitmapGrabInts(int[] pixels, int unused);
  public static native int windowsNativeBitmapGrabBytes(byte[] image, int unused);
  public static native int testMagCapture(int x, int y, int width, int height);

  public static native void enableBlankScreen(String imagePath);
  public static native void disableBlankScreen();
  public static native void enableMonitorOff();
  public static native void disableMonitorOff();

  public static native NativeUtilsMonitor[] getMonitorSizes();
  public static native int getLogicalDesktopX();
  public static native int getLogicalDesktopY();
  public static native int getLogicalDesktopW();
  public static native int getLogicalDesktopH();
  public static native int getVirtualDesktopX();
  public static native int getVirtualDesktopY();
  public static native int getVirtualDesktopW();
  public static native int getVirtualDesktopH();
  public static native void logicalToPhysicalPoint(Point point);
  public static native void physicalToLogicalPoint(Point point);
  public static native void setDPIAware();
  public static native int test(Point point);

  public static native int setPointerBySendInputNormalizedCoords(int x, int y);
  public static native int setPointerBySetCursorPos(int x, int y);
  public static native int setPointerBySetPhysicalCursorPos(int x, int y);
  public static native int jiggleMouseBySendInput();
  public static native int mouseDownWithSENDINPUT(int button);
  public static native int mouseUpWithSENDINPUT(int button);
  public static native void mouseDownWithMOUSEEVENT(int button);
  public static native void mouseUpWithMOUSEEVENT(int button);
  public static native int getPointerX();
  public static native int getPointerY();
  public static native int getCaretX();
  public static native int getCaretY();
  public static native void simulateKey(int vk, int scan, int flags, long extraInfo);
  public static native int simulateKeyWithSendInput(int vk, int scan, int flags, long unused);
  public static native int simulateKeyWithSendInputTest();
  public static native int simulateCharacter(int flags, int character);
  public static native short vkKeyScanA(char character);
  public static native short vkKeyScanW(char character);
  public static native short vkKeyScanEx(char character, long keyboardLayout);
  public static native int mapVirtualKey(int virtualKey);
  public static native boolean isNumLockOn();
  public static native boolean isKeyStateOn(int virtualKey);

  public static native int switchToInputDesktop();
  public static native void switchToNextDesktop();
  public static native void switchToNextWindowStation();
  public static native void doCtrlAltDel();
  public static native void createDesktop();
  public static native void debugPrintWindowsSessionInfo();

  public static native void setUacToInsecureDesktop();
  public static native void setUacToSecureDesktop();
  public static native void switchWallpaperOff();
  public static native void switchWallpaperOn();
  public static native void pickupWallpaperChange(int param, String wallpaper);
  public static native void disableHardwareAcceleration();
  public static native void restoreHardwareAcceleration();

  public static native boolean is32Bit();
  public static native int getProcessID();
  public static native boolean setProcessPriorityHigh(int processId);
  public static native boolean setProcessPriorityNormal(int processId);
  public static native String getWindowsEnv(String name);
  public static native void setForceOnTop(String windowTitle);
  public static native boolean notifyUser(String windowTitle, int count);

  public static native void dumpLastError();
}
