// A file whose header is written last, on its way to a sink that cannot be written over
// (standard output): its bytes are held until it is complete, then handed on in one go.
#pragma once

#include <memory>

#include "host/platform/byte_sink.h"

namespace host {

class HeldSink final : public ByteSink {
 public:
  explicit HeldSink(std::unique_ptr<ByteSink> out) : out_(std::move(out)) {}

  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    bytes_.resize(std::max<std::size_t>(bytes_.size(), offset + bytes.size()));
    bytes_.replace(offset, bytes.size(), bytes);
  }
  std::uint64_t size() const override { return bytes_.size(); }
  std::optional<std::string> Commit() override {
    out_->Write(bytes_);
    return out_->Commit();
  }

 private:
  std::unique_ptr<ByteSink> out_;
  std::string bytes_;
};

// The sink itself when it can be written over, else the sink behind a HeldSink.
inline std::unique_ptr<ByteSink> Seekable(std::unique_ptr<ByteSink> sink) {
  return sink->seekable() ? std::move(sink) : std::make_unique<HeldSink>(std::move(sink));
}

}  // namespace host
