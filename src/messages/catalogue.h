#pragma once
// The message catalogue: the English table and the translation table, of
// which exactly one is active.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "messages/message_id.h"

namespace installer {

struct MessageRecord {
  std::int32_t id;
  std::string text;  // one line, without newline
};

class Catalogue {
 public:
  // State of the catalogue: -1 no load attempted yet, 0 English table
  // active, 1 translation table active. Only 0 selects the English table.
  int MessagesLoaded() const { return messages_loaded_; }
  int numrec() const { return numrec_; }

  // Makes the English table active (MessagesLoaded 0, numrec its size).
  void UseEnglish();
  // Makes the given records the active translation table (MessagesLoaded 1).
  // Records stay in the order given: lookup never sorts.
  void UseTranslation(std::vector<MessageRecord> records);
  // Releases the translated texts: every record's id becomes 0 so that no
  // lookup finds it; MessagesLoaded and numrec stay as they are.
  void Unload();

  // Calls `line` for each line of message `id` in the active table. The walk
  // stops at the first record with a greater id (signed comparison); a
  // record after it is never found. `line` returns false to stop early.
  void ForEachLine(MessageId id, const std::function<bool(std::string_view)>& line) const;

 private:
  int messages_loaded_ = -1;
  int numrec_ = 0;
  std::vector<MessageRecord> messagecache_;
};

}  // namespace installer
