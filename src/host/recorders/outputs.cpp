#include "host/recorders/outputs.h"

#include <algorithm>
#include <cctype>

#include "host/recorders/audio_file_recorder.h"
#include "host/recorders/dro_writer.h"
#include "host/recorders/frames_recorder.h"
#include "host/recorders/inspect_recorder.h"
#include "host/recorders/key_recorder.h"
#include "host/recorders/screenshot_recorder.h"
#include "host/recorders/spectrogram_recorder.h"
#include "host/recorders/trace_writer.h"
#include "host/recorders/vgm_writer.h"
#include "host/recorders/video_recorder.h"
#include "host/recorders/wav_writer.h"

namespace host {
namespace {

template <typename Writer>
std::unique_ptr<Recorder> MakeSoundFile(const OutputRequest& request,
                                        const RecorderContext& context) {
  auto recorder = std::make_unique<Writer>(request.path, context.open(request.path), context.rate);
  context.taps.Listen(static_cast<HostAudioSink&>(*recorder));
  return recorder;
}

// WAV is our own; FLAC and Ogg Vorbis come from libsndfile.
std::unique_ptr<Recorder> MakeAudio(const OutputRequest& request, const RecorderContext& context) {
  return AudioFileRecorder::FormatFor(request.path)
             ? MakeSoundFile<AudioFileRecorder>(request, context)
             : MakeSoundFile<WavWriter>(request, context);
}

std::unique_ptr<Recorder> MakeVgm(const OutputRequest& request, const RecorderContext& context) {
  // A capture that starts mid-run begins from the chip's state; at power-on every register is 0.
  std::span<const std::uint8_t> registers;
  if (context.start_ns > 0) {
    registers = context.pc.fm_chip().registers();
  }
  auto recorder =
      std::make_unique<VgmWriter>(request.path, context.open(request.path),
                                  std::string(context.notes), context.start_ns, registers);
  context.taps.Listen(static_cast<machine::FmWriteObserver&>(*recorder));
  return recorder;
}

// A recorder of one file that listens to one kind of event.
template <typename Writer, typename Listener>
std::unique_ptr<Recorder> MakeFileWriter(const OutputRequest& request,
                                         const RecorderContext& context) {
  auto recorder = std::make_unique<Writer>(request.path, context.open(request.path));
  context.taps.Listen(static_cast<Listener&>(*recorder));
  return recorder;
}

std::unique_ptr<Recorder> MakeScreenshot(const OutputRequest& request,
                                         const RecorderContext& context) {
  return std::make_unique<ScreenshotRecorder>(request.path, request.when, context);
}

std::unique_ptr<Recorder> MakeInspection(const OutputRequest& request,
                                         const RecorderContext& context) {
  return std::make_unique<InspectRecorder>(request.path, request.when, context);
}

std::unique_ptr<Recorder> MakeSpectrogram(const OutputRequest& request,
                                          const RecorderContext& context) {
  return std::make_unique<SpectrogramRecorder>(request.path, context);
}

std::unique_ptr<Recorder> MakeFrames(const OutputRequest& request, const RecorderContext& context) {
  return std::make_unique<FramesRecorder>(request.path, context);
}

std::unique_ptr<Recorder> MakeVideo(const OutputRequest& request, const RecorderContext& context) {
  return std::make_unique<VideoRecorder>(request.path, context);
}

using Target = OutputType::Target;

// In the order of the help text; a run's recordings are completed in this order too.
const std::vector<OutputType> kOutputTypes = {
    {.option = "--audio",
     .target = Target::File,
     .records = "Record the sound to FILE (.wav, .flac or .ogg)",
     .extensions = {".wav", ".flac", ".ogg"},
     .extension_chooses_format = true,
     .needs_program = "",
     .make = MakeAudio},
    {.option = "--vgm",
     .target = Target::File,
     .records = "Record every FM register write to FILE as VGM",
     .extensions = {".vgm"},
     .extension_chooses_format = false,
     .needs_program = "",
     .make = MakeVgm},
    {.option = "--dro",
     .target = Target::File,
     .records = "Record the FM register writes to FILE as DOSBox DRO",
     .extensions = {".dro"},
     .extension_chooses_format = false,
     .needs_program = "",
     .make = MakeFileWriter<DroWriter, machine::FmWriteObserver>},
    {.option = "--trace",
     .target = Target::File,
     .records = "Write the machine trace to FILE",
     .extensions = {".trace"},
     .extension_chooses_format = false,
     .needs_program = "",
     .make = MakeFileWriter<TraceWriter, machine::OperationObserver>},
    {.option = "--record-keys",
     .target = Target::File,
     .records = "Write the run's keys to FILE as a key script that --keys @FILE replays",
     .extensions = {".keys"},
     .extension_chooses_format = false,
     .needs_program = "",
     .make = MakeFileWriter<KeyRecorder, machine::OperationObserver>},
    {.option = "--screenshot",
     .target = Target::FileAtMoment,
     .records = "PNG of the screen at FILE@WHEN (2.5s, p120), or at the final key wait",
     .extensions = {".png"},
     .extension_chooses_format = false,
     .needs_program = "",
     .make = MakeScreenshot},
    {.option = "--inspect",
     .target = Target::FileAtMoment,
     .records = "Text of the FM chip's registers, voices, operators at FILE@WHEN or the final wait",
     .extensions = {".txt"},
     .extension_chooses_format = false,
     .needs_program = "",
     .make = MakeInspection},
    {.option = "--spectrogram",
     .target = Target::File,
     .records = "The whole run's sound as a spectrogram PNG, impacts and keys marked",
     .extensions = {".png"},
     .extension_chooses_format = false,
     .needs_program = "",
     .make = MakeSpectrogram},
    {.option = "--frames",
     .target = Target::Folder,
     .records = "Every frame as DIR/frame-000000.png",
     .extensions = {},
     .extension_chooses_format = false,
     .needs_program = "",
     .make = MakeFrames},
    {.option = "--video",
     .target = Target::File,
     .records = "Record picture and sound to FILE (MP4, needs ffmpeg)",
     .extensions = {".mp4"},
     .extension_chooses_format = false,
     .needs_program = kVideoEncoder,
     .make = MakeVideo},
};

}  // namespace

std::string_view OutputType::placeholder() const {
  switch (target) {
    case Target::FileAtMoment:
      return "FILE[@WHEN]";
    case Target::Folder:
      return "DIR";
    case Target::File:
      break;
  }
  return "FILE";
}

bool OutputType::KnowsExtension(const std::filesystem::path& path) const {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

std::span<const OutputType> OutputTypes() {
  return kOutputTypes;
}

const OutputType* OutputByOption(std::string_view option) {
  for (const OutputType& type : kOutputTypes) {
    if (type.option == option) {
      return &type;
    }
  }
  return nullptr;
}

}  // namespace host
