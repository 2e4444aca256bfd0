package ommel.kxutils.eventlog;

/** One event-log record; its fields belong to the event-log reader. */
public class KXWindowsEventLogRecord {}
