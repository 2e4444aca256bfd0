package com.nvk.utils.com;

import com.nvk.utils.NativeCOMUtil;

/** A VARIANT of the library's heap, held by its pointer. */
public class Variant {
  public long variantID = NativeCOMUtil.newVariant();
}
