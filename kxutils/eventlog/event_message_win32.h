// Texts of event-log records that only the system can give: the formatted message from the source's
// message file, and the account of a SID.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "eventlog/event_record.h"

// The message of the record's event id from the message file that the registry names for
// (logName, record.source), with the record's strings as inserts; nothing when there is no such
// file or message.
std::optional<std::string> eventMessage(const std::string& logName, const EventRecord& record);

// The account name and domain of a SID on the local computer; both empty when it is unknown.
void accountOfSid(const std::vector<unsigned char>& sid, std::string* user, std::string* domain);
