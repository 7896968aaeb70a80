#include "host/recorders/picture_file.h"

#include <fmt/format.h>

#include "host/picture/png_encoder.h"
#include "host/recorders/recorder.h"

namespace host {

std::optional<std::string> WritePictureFile(const Picture& picture,
                                            const std::filesystem::path& path,
                                            const SinkOpener& open) {
  const std::optional<std::string> png = EncodePng(picture);
  if (!png) {
    return fmt::format("cannot write {}: the PNG encoder failed", path.string());
  }
  const std::unique_ptr<ByteSink> sink = open(path);
  sink->Write(*png);
  return CommitFile(*sink, path);
}

}  // namespace host
