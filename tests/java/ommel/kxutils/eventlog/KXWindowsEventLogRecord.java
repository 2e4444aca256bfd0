package ommel.kxutils.eventlog;

/** One event-log record, filled by the event-log reader. */
public class KXWindowsEventLogRecord {
  public long recordNumber;
  public long timeGenerated;
  public long timeWritten;
  public long eventID;
  public int eventType;
  public int numStrings;
  public int eventCategory;
  public String[] strings;
  public String source;
  public String computerName;
  public String message;
  public String userName;
  public String domainName;
}
