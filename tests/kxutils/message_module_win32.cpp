// A resource-only library: the event messages of tests/kxutils/event_messages.mc. No code of its own.
