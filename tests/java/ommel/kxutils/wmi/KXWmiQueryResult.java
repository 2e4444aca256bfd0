package ommel.kxutils.wmi;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/** Rows of a WQL query, filled by the library through these methods. */
public class KXWmiQueryResult {
  public final List<String> propertyNames = new ArrayList<>();
  public final List<Map<String, String>> rows = new ArrayList<>();

  public void newResult() { rows.add(new LinkedHashMap<>()); }
  public void addPropertyName(String name) { propertyNames.add(name); }
  public void addPropertyValue(String name, String value) { rows.get(rows.size() - 1).put(name, value); }
}
