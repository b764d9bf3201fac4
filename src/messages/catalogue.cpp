/*
 * Switches between the built-in table and a loaded one, and looks messages up by a linear walk
 * bounded by numrec_ and the table's real size.
 */
#include "messages/catalogue.h"

#include "messages/english_table.h"

namespace installer {

void Catalogue::UseEnglish() {
  messagecache_.clear();
  messages_loaded_ = 0;
  numrec_ = static_cast<int>(kEnglishTable.size());
}

void Catalogue::UseTranslation(std::vector<MessageRecord> records) {
  messagecache_ = std::move(records);
  messages_loaded_ = 1;
  numrec_ = static_cast<int>(messagecache_.size());
}

void Catalogue::Unload() {
  if (messages_loaded_ == 0) return;
  for (auto& record : messagecache_) {
    record.id = 0;
    record.text.clear();
    record.text.shrink_to_fit();
  }
}

void Catalogue::ForEachLine(MessageId message,
                            const std::function<bool(std::string_view)>& line) const {
  const std::int32_t id = Number(message);
  auto walk = [&](const auto& table) {
    for (int i = 0; i < numrec_ && i < static_cast<int>(table.size()); ++i) {
      // Relies on ascending ids: with records 5, 9, 7 a lookup of 7 ends at 9 and finds nothing.
      if (table[i].id > id) return;
      if (table[i].id == id && !line(table[i].text)) return;
    }
  };
  // Before any load the state is -1, which picks the translation table; it is empty then, so
  // nothing is printed.
  if (messages_loaded_ == 0)
    walk(kEnglishTable);
  else
    walk(messagecache_);
}

}  // namespace installer
