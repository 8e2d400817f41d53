// The access list: a file of 35-byte name records at `listPath`, opened and
// closed by each operation. Opening creates a missing list, empty.
//
//   countRecords            the record count (length / 35, to the nearest)
//   loadNames               every record, trailing blanks removed
//   open/readRecord/close   record by record for the menu's view and removal
//   appendName              a new record after the last
//   removeRecord            the list without one record, never lost meanwhile
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/Door.h"
#include "platform/files/DosFiles.h"

namespace gw {

inline constexpr int kMaxLoadedNames = 999;
inline constexpr const char* kListCopyName = "GATE-LST.TMP";
// The copy's name when the list itself is called GATE-LST.TMP here.
inline constexpr const char* kOtherListCopyName = "GATE-LS2.TMP";

// The record count of a file of `length` bytes.
int64_t recordCountForLength(int64_t length);

// The text of a record without trailing blanks, in proper case.
std::string recordName(std::string_view record);

class AccessList {
 public:
  AccessList(const DosFiles& files, std::string listPath);

  int64_t countRecords();
  // Every record in order, trailing blanks removed (not yet proper-cased).
  // Empty when the list is empty (shorter than 18 bytes: no whole record).
  std::vector<std::string> loadNames();

  // Held open by the menu while it steps through the records.
  int64_t open();                      // opens (creating when missing); the record count
  std::string readRecord(int64_t k);   // 35 bytes, blanks included; opens when closed
  void close();

  // Opens the list and fixes the new record's number (count + 1), then asks
  // `askName` for the name (already in proper case) while the list is open,
  // writes it as a blank-filled 35-byte record and closes. Gives the number.
  int64_t appendName(const std::function<std::string()>& askName);

  // Rewrites the list without record k through GATE-LST.TMP in the current
  // directory; closes the list held open first and pauses 36 ticks. The list
  // file is replaced atomically, so that it is at every moment the old list
  // or the new one; when no record is left it is deleted. `replacing`, when
  // given, is told once the copy is done and the list is about to change.
  void removeRecord(int64_t k, Door& door, const std::function<void()>& replacing = {});

  // FEXIST on the list path.
  bool exists() const;

 private:
  const DosFiles& files_;
  std::string listPath_;
  RecordFile file_;
};

}  // namespace gw
