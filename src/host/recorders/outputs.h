// Every kind of output a run can record, as one table: the command line's options and their
// help, the hotkeys' recordings and the checks of a request all read it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "host/moment/moment.h"
#include "host/recorders/recorder.h"

namespace host {

struct OutputRequest;

// Each kind of output, as the code names it (the hotkeys' recordings, the page's run).
enum class OutputKind {
  Audio,
  Vgm,
  Dro,
  Trace,
  RecordKeys,
  Screenshot,
  Inspect,
  Spectrogram,
  Frames,
  Video
};

struct OutputType {
  enum class Target {
    File,          // FILE
    FileAtMoment,  // FILE or FILE@WHEN, any number of them
    Folder,        // DIR, a file a frame
  };
  OutputKind kind;
  std::string_view option;  // "--vgm"
  Target target;
  std::string_view section;  // its part of --help
  std::string_view records;  // what it records, for --help
  // The names it is known by, the usual one first (the one hotkey files get); when the
  // extension chooses the format, a name must end in one of them.
  std::vector<std::string_view> extensions;
  bool extension_chooses_format;
  bool streams;                           // it can be written to standard output, named "-"
  std::string_view needs_program;         // a program it runs, which must be installed, or ""
  std::string_view program_package = "";  // the Debian package that installs that program
  std::unique_ptr<Recorder> (*make)(const OutputRequest& request, const RecorderContext& context);

  std::string_view placeholder() const;  // "FILE", "FILE[@WHEN]", "DIR"
  // Whether the name's extension is one this output knows.
  bool KnowsExtension(const std::filesystem::path& path) const;
};

struct OutputRequest {
  const OutputType* type;
  std::filesystem::path path;  // a file, or the folder of --frames
  std::optional<Moment> when;  // a screenshot's or an inspection's moment; none: the
                               // final key wait
};

std::span<const OutputType> OutputTypes();
// The output of that kind; every build has all but Video.
const OutputType& OutputOf(OutputKind kind);

}  // namespace host
