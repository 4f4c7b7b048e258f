// What the tree mode says on standard error while it runs: one message per
// failure, and on a terminal one line that keeps being redrawn with the
// progress (files done of the total, MB/s, the file being converted).
//
// Shared by the tree's threads: every call is thread-safe. A message first
// clears the progress line, so the two never mix.
#ifndef CLIENT_CONSOLE_H_
#define CLIENT_CONSOLE_H_

#include <mutex>
#include <ostream>
#include <string>

class Console {
 public:
  // terminal: whether flux is a terminal, on which the progress line is
  // drawn. REQUIRES: flux outlives the object.
  Console(std::ostream& flux, bool terminal) : flux_(flux), terminal_(terminal) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool Terminal() const { return terminal_; }

  // "quelvar: " and raison, on a line of its own.
  void Dire(const std::string& raison);

  // Redraws the progress line (on a terminal only).
  void Progression(const std::string& ligne);

  // Clears the progress line, for good (on a terminal only).
  void Effacer();

 private:
  void EffacerSousVerrou();

  std::ostream& flux_;
  const bool terminal_;
  std::mutex mutex_;
  bool ligne_ = false;  // a progress line is shown
  std::string derniere_;
};

#endif  // CLIENT_CONSOLE_H_
