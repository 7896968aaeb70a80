#include "host/recorders/key_recorder.h"

#include <fmt/format.h>

#include "host/moment/moment.h"
#include "machine/bios_keys.h"

namespace host {

KeyRecorder::KeyRecorder(const std::filesystem::path& path, std::unique_ptr<ByteSink> sink)
    : path_(path), file_(std::move(sink)) {}

std::optional<std::string> KeyRecorder::KeyItem(std::string_view key_text) {
  if (key_text.size() == 2 && key_text[0] == 0) {
    const machine::BiosKey key{0, static_cast<std::uint8_t>(key_text[1])};
    if (const auto name = machine::NameOfKey(key)) {
      return *name;
    }
    return std::nullopt;
  }
  if (key_text.size() != 1) {
    return std::nullopt;
  }
  const char c = key_text[0];
  if (c > 0x20 && c < 0x7F) {
    return std::string(1, c);
  }
  // Space, Enter, Esc, Tab, Backspace, Ctrl and a letter, and the 0 of an extended key in the
  // final wait.
  for (const std::string_view name : {"Space", "Enter", "Esc", "Tab", "Backspace"}) {
    if (machine::KeyForName(name)->character == static_cast<std::uint8_t>(c)) {
      return std::string(name);
    }
  }
  if (c >= 1 && c <= 26) {
    return "Ctrl-" + std::string(1, static_cast<char>('A' + c - 1));
  }
  return c == 0 ? std::optional<std::string>("Ctrl-Break") : std::nullopt;
}

void KeyRecorder::KeyTaken(std::uint64_t, machine::BiosKey key) {
  taken_ = key;
}

std::optional<std::string> KeyRecorder::TakenItem(std::string_view key_text) const {
  if (const auto name = machine::NameOfKey(taken_)) {
    return name;
  }
  return KeyItem(key_text);  // a key word that no key of ours types: by what the program read
}

void KeyRecorder::KeyPolled(std::uint64_t, std::uint64_t polls, std::string_view key_text) {
  if (key_text.empty()) {
    return;
  }
  if (const auto item = TakenItem(key_text)) {
    file_->Write(fmt::format("{}:{}\n", FormatMoment(Moment::Pass(polls)), *item));
  }
}

void KeyRecorder::KeyWaited(std::uint64_t time_ns, std::uint8_t character) {
  const std::string text(1, static_cast<char>(character));
  file_->Write(fmt::format("{}:{}\n", FormatMoment(Moment::Time(time_ns)),
                           TakenItem(text).value_or("Enter")));
}

std::optional<std::string> KeyRecorder::Finish(std::uint64_t) {
  return CommitFile(*file_, path_);
}

}  // namespace host
