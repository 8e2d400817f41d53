// The access list: a file of 35-byte name records at `listPath`, opened and
// closed by each operation. Opening creates a missing list, empty. The list
// is read in large blocks and nothing of it is kept beyond one block, so
// memory does not grow with the list.
//
//   countRecords            the record count (length / 35, to the nearest)
//   contains                a name among the records: the access check
//   open/readRecord/close   record by record for the menu's view and removal
//   appendName              a new record after the last
//   removeRecord            the list without one record, never lost meanwhile
//
// An add and a removal on one list take turns through an advisory write
// lock on the list file; readers (the check, the count, the view) never wait
// for it. With the session's clock, the wait for a turn runs the session's
// supervision (the sysop's keys, the carrier, the time limit; signals end
// it in the idle wait as anywhere else) and gives up after 30 seconds with
// error 70, the list untouched: a node that holds the lock for good (a
// stopped door, a reader's lock) cannot hold up the call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "door/Door.h"
#include "platform/Ticks.h"
#include "platform/files/FileServices.h"

namespace gw {

inline constexpr const char* kListCopyName = "GATE-LST.TMP";
// The copy's name when the list itself is called GATE-LST.TMP here.
inline constexpr const char* kOtherListCopyName = "GATE-LS2.TMP";

// The record count of a file of `length` bytes.
int64_t recordCountForLength(int64_t length);

// The text of a record without trailing blanks, in proper case.
std::string recordName(std::string_view record);

// recordName(record) == name, compared in place; an empty name matches no
// record, not even a blank one.
bool recordNameIs(std::string_view record, std::string_view name);

// What the streaming check notices of a damaged list on its way, at no
// cost beyond the blocks it reads anyway (up to the match): a size that is
// no whole number of records, a record that holds CR or LF (a list edited
// as text). The verdict does not change; the sysop is told.
struct ListDamage {
  bool partialRecord = false;
  bool lineBreak = false;
  // "" when whole; else what is wrong and the command that shows it, for
  // the configuration `configPath` that names the list.
  std::string text(std::string_view listPath, std::string_view configPath) const;
};

// How long a change waits for its turn on the list: 30 seconds.
inline constexpr uint32_t kListTurnTicks = 546;

// On a list held under its lock, `length` bytes long (the menu's add,
// gatewd-list's): `name` written as the record after those it counts, whose
// number is returned. A write that fails (a disk full) takes back what it
// wrote, so that no part of a name is left to shift the next add.
int64_t appendRecord(RecordFile& list, int64_t length, std::string_view name);

// On a list held under its lock (the menu's removal, gatewd-list): the
// number of the first record whose recordName is `name`, 0 for none; and
// the list copied into `copy` without that record, in one pass.
int64_t findRecord(RecordFile& list, std::string_view name);
struct CopyWithout {
  int64_t written = 0;  // bytes
  int64_t removed = 0;  // the record left out, 0 for none
};
CopyWithout copyWithout(RecordFile& list, std::string_view name, RecordFile& copy);

class AccessList {
 public:
  // `clock`: the session's; without one a wait for the lock is plain tick
  // pauses without an end (the list on its own, in tests).
  AccessList(const FileServices& files, std::string listPath, TickSource* clock = nullptr);

  int64_t countRecords();
  // Some record's recordName equals `callerName` without its trailing
  // blanks (a one-word handle). A file too short for a whole record (under
  // 18 bytes) holds none; a caller without a name is on no list. `damage`,
  // when given, gets what the check saw wrong with the list (nothing said
  // when all is well): see ListDamage.
  bool contains(std::string_view callerName, ListDamage* damage = nullptr);

  // Held open by the menu while it steps through the records.
  int64_t open();                      // opens (creating when missing); the record count
  // 35 bytes, blanks included, valid until the next call; opens when closed.
  std::string_view readRecord(int64_t k);
  void close();

  // Opens the list, asks `askName` for the name (already in proper case)
  // while it is open, and then, in turn with other adds and removals
  // (waiting as above, nothing said), writes it as a blank-filled 35-byte
  // record after the records the list holds by then (count + 1), and
  // closes. Gives the record's number; an empty or all-blank name is
  // not stored and gives 0.
  int64_t appendName(const std::function<std::string()>& askName, Door& door);

  // Rewrites the list without the first record whose recordName is `name`,
  // through GATE-LST.TMP in the current directory; closes the list held
  // open first. Waits for its turn (as appendName does), finds
  // the record again, copies the others, pauses 36 ticks and puts the copy
  // in the list's place atomically, so that the list is at every moment
  // the old one or the new one; when no record is left it is deleted, and
  // when the name is gone meanwhile the list stays as it is (gives false).
  // `replacing`, when given, is told once the copying loop has ended.
  bool removeRecord(std::string_view name, Door& door, const std::function<void()>& replacing = {});

  // The list file is there (any length of path; see FileServices::Exists).
  bool exists() const;

 private:
  // Between tries for the change lock or the copy's turn: the door's
  // pauses, at most 30 seconds (with a clock).
  std::function<void()> waitForTurn(Door& door) const;
  RecordFile lockList(Door& door);

  const FileServices& files_;
  std::string listPath_;
  TickSource* clock_;
  RecordFile file_;
  int64_t records_ = 0;  // the count when opened
  // The block of records readRecord serves from: records first_ to
  // first_ + count_ - 1.
  std::string block_;
  int64_t first_ = 0;
  int64_t count_ = 0;
};

}  // namespace gw
