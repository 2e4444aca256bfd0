package ommel.hidden;

import java.util.ArrayList;
import ommel.kxutils.eventlog.KXWindowsEventLogRecord;
import ommel.kxutils.wmi.KXWmiQueryResult;

/** Host OS services. Handles cross as long values. */
public class KXNativeAPI {
  public static native boolean initKXCom();
  public static native KXWmiQueryResult queryKXCom(String query);
  public static native void disconnectKXCom();

  public static native long openEventLog(String server, String source);
  public static native int closeEventLog(long handle);
  public static native long getNumberOfEventLogRecords(long handle);
  public static native ArrayList<KXWindowsEventLogRecord> readEventLog(
      long handle, String logName, int readFlags, int recordOffset, int maxRecords);

  public static native String regGet(String root, String subKey, String valueName);
  public static native boolean regSet(String root, String subKey, String valueName, String value, String type);
  public static native boolean regSetBinary(
      String root, String subKey, String valueName, byte[] data, int length, String type);
  public static native boolean regCreateKey(String root, String subKey);
  public static native boolean regDeleteKey(String root, String subKey, String keyName);
  public static native boolean regDeleteValue(String root, String subKey, String valueName);
  public static native String[] regGetChildren(String root, String subKey);

  public static native String[] getRDPSessions();
  public static native int getTsMySessionId();
  public static native int getTsConsoleSessionId();
  public static native String getUsernameForSession(int sessionId);
  public static native String getDomainForSession(int sessionId);
  public static native String getCurrentUserSid();
  public static native String getSidForUsername(String accountName);
  public static native boolean verifyPassword(String user, String password);

  /** Called on the object that receives processKey(IZ)V. */
  public native int installHook();
  public static native int uninstallHook();
  public static native void setHookEnabled(boolean on);
  public static native void setInputHookEnabled(boolean on);
  public static native int installMouseHook();
  public static native int uninstallMouseHook();
  public static native void setMouseHookEnabled(boolean on);

  public static native void createShortcut(
      String linkFile, String description, String target, String arguments, String iconFile, int iconIndex);
  public static native void createShortcutWithID(String linkFile, String description, String target,
      String arguments, String iconFile, int iconIndex, String appId);
  public static native boolean setAppID(String appId);
  public static native String getSpecialFolderPath(int csidl);
  public static native String getWindowsUserProgramsFolder();
  public static native String getWindowsAllProgramsFolder();
  public static native String getShortPath(String path);
  public static native String getEnvShortPath(String variableName);
  public static native String getWindowsEnv(String variableName);

  public static native String[][] getNetworkInfo();
  public static native String getHostname();
  public static native void getWindowsVersionInfo(Object info);
  public static native long getWindowsTotalMemory();
  public static native long getWindowsFreeMemory();
  public static native boolean is32Bit();
  public static native int getProcessID();
  public static native boolean setProcessPriorityHigh(int processId);
  public static native boolean setProcessPriorityLow(int processId);
  public static native boolean setProcessPriorityNormal(int processId);
  public static native boolean terminateProcess(int processId);
  public static native boolean isProcessDPIAware();
  public static native boolean setCurrentDirectory(String path);
  public static native String getKeyboardLayoutName();
  public static native void loadKeyboardLayoutName(String layoutId);
  public static native long getCurrentKeyboardLayout();
  public static native long getCurrentKeyboardLayoutForThread(int threadId);
  public static native long[] getKeyboardLayoutList();

  public static native int getPointerX();
  public static native int getPointerY();
  public static native int getCaretX();
  public static native int getCaretY();
  public static native void setPointer(int x, int y);
  public static native int jiggleMouseBySendInput();
  public static native int mouseDown(int button);
  public static native int mouseUp(int button);
  public static native void mouseDown_SENDINPUT(int button);
  public static native void mouseUp_SENDINPUT(int button);
  public static native int bringWindowToFront(long window);
  public static native int setForegroundWindow(long window);
  public static native void setForceOnTop(String windowTitle);
  public static native boolean notifyUser(String windowTitle, int count);
}
