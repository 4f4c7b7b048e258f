/*
 * Writes messages and a redrawable status line to one stream under one mutex. derniere_ keeps the
 * status text, so Dire can erase it, print its message and draw it again below.
 */
#include "client/Console.h"

// The caller holds mutex_, which is not recursive.
void Console::EffacerSousVerrou() {
  if (!ligne_) return;
  // Back to the start of the line, and the line cleared to its end.
  flux_ << "\r\x1b[K";
  ligne_ = false;
}

void Console::Dire(const std::string& raison) {
  std::lock_guard<std::mutex> verrou(mutex_);
  EffacerSousVerrou();
  flux_ << "quelvar: " << raison << '\n';
  if (terminal_ && !derniere_.empty()) {
    flux_ << derniere_;
    ligne_ = true;
  }
  flux_.flush();
}

void Console::Progression(const std::string& ligne) {
  if (!terminal_) return;
  std::lock_guard<std::mutex> verrou(mutex_);
  EffacerSousVerrou();
  flux_ << ligne;
  flux_.flush();
  derniere_ = ligne;
  ligne_ = true;
}

void Console::Effacer() {
  if (!terminal_) return;
  std::lock_guard<std::mutex> verrou(mutex_);
  EffacerSousVerrou();
  derniere_.clear();
  flux_.flush();
}
