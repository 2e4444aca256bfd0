package com.nvk.utils;

import java.awt.Rectangle;

/** One monitor as getMonitorSizes reports it; the library fills the two rectangles in place. */
public class NativeUtilsMonitor {
  public Rectangle bounds = new Rectangle();
  public Rectangle logicalBounds = new Rectangle();
  public String monitorName;
  public String adapterName;
  public int adapter;
}
