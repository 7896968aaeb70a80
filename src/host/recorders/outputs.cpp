#include "host/recorders/outputs.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#ifdef FMNOISE_COMPRESSED_AUDIO
#include "host/recorders/audio_file_recorder.h"
#endif
#include "host/recorders/dro_writer.h"
#include "host/recorders/frames_recorder.h"
#include "host/recorders/held_sink.h"
#include "host/recorders/inspect_recorder.h"
#include "host/recorders/key_recorder.h"
#include "host/recorders/screenshot_recorder.h"
#include "host/recorders/spectrogram_recorder.h"
#include "host/recorders/trace_writer.h"
#include "host/recorders/vgm_writer.h"
#ifdef FMNOISE_VIDEO
#include "host/recorders/video_recorder.h"
#endif
#include "host/recorders/wav_writer.h"

namespace host {
namespace {

template <typename Writer>
std::unique_ptr<Recorder> MakeSoundFile(const OutputRequest& request,
                                        const RecorderContext& context) {
  auto recorder = std::make_unique<Writer>(request.path, context.open(request.path), context.rate,
                                           context.tags);
  context.taps.Listen(static_cast<HostAudioSink&>(*recorder));
  return recorder;
}

// WAV is our own; FLAC and Ogg Vorbis come from libsndfile, in the builds that have it.
#ifdef FMNOISE_COMPRESSED_AUDIO
const std::vector<std::string_view> kAudioExtensions = {".wav", ".flac", ".ogg"};
#else
const std::vector<std::string_view> kAudioExtensions = {".wav"};
#endif

std::unique_ptr<Recorder> MakeAudio(const OutputRequest& request, const RecorderContext& context) {
#ifdef FMNOISE_COMPRESSED_AUDIO
  if (AudioFileRecorder::FormatFor(request.path)) {
    return MakeSoundFile<AudioFileRecorder>(request, context);
  }
#endif
  return MakeSoundFile<WavWriter>(request, context);
}

std::unique_ptr<Recorder> MakeVgm(const OutputRequest& request, const RecorderContext& context) {
  // A capture that starts mid-run begins from the chip's state; at power-on every register is 0.
  std::span<const std::uint8_t> registers;
  if (context.start_ns > 0) {
    registers = context.pc.fm_chip().registers();
  }
  auto recorder = std::make_unique<VgmWriter>(request.path, Seekable(context.open(request.path)),
                                              context.tags, context.start_ns, registers);
  context.taps.Listen(static_cast<machine::FmWriteObserver&>(*recorder));
  return recorder;
}

// A recorder of one file that listens to one kind of event. A file whose header is written last
// is held while its sink cannot be written over (standard output); the others stream.
template <typename Writer, typename Listener, bool kHeaderLast>
std::unique_ptr<Recorder> MakeFileWriter(const OutputRequest& request,
                                         const RecorderContext& context) {
  std::unique_ptr<ByteSink> sink = context.open(request.path);
  auto recorder = std::make_unique<Writer>(
      request.path, kHeaderLast ? Seekable(std::move(sink)) : std::move(sink));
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

#ifdef FMNOISE_VIDEO
std::unique_ptr<Recorder> MakeVideo(const OutputRequest& request, const RecorderContext& context) {
  return std::make_unique<VideoRecorder>(request.path, context);
}
#endif

using Target = OutputType::Target;

// In the order of the help text; a run's recordings are completed in this order too.
const std::vector<OutputType> kOutputTypes = {
    {.kind = OutputKind::Audio,
     .option = "--audio",
     .target = Target::File,
     .section = "Recordings",
     .records = "Record the sound to FILE: .wav, .flac or .ogg (- streams WAV to standard output)",
     .extensions = kAudioExtensions,
     .extension_chooses_format = true,
     .streams = true,
     .needs_program = "",
     .make = MakeAudio},
    {.kind = OutputKind::Vgm,
     .option = "--vgm",
     .target = Target::File,
     .section = "Recordings",
     .records = "Record every FM register write to FILE as VGM (- for standard output)",
     .extensions = {".vgm"},
     .extension_chooses_format = false,
     .streams = true,
     .needs_program = "",
     .make = MakeVgm},
    {.kind = OutputKind::Dro,
     .option = "--dro",
     .target = Target::File,
     .section = "Recordings",
     .records = "Record the FM register writes to FILE as DOSBox DRO (- for standard output)",
     .extensions = {".dro"},
     .extension_chooses_format = false,
     .streams = true,
     .needs_program = "",
     .make = MakeFileWriter<DroWriter, machine::FmWriteObserver, true>},
    {.kind = OutputKind::Trace,
     .option = "--trace",
     .target = Target::File,
     .section = "Recordings",
     .records = "Write the machine trace to FILE (- for standard output)",
     .extensions = {".trace"},
     .extension_chooses_format = false,
     .streams = true,
     .needs_program = "",
     .make = MakeFileWriter<TraceWriter, machine::OperationObserver, false>},
    {.kind = OutputKind::RecordKeys,
     .option = "--record-keys",
     .target = Target::File,
     .section = "Recordings",
     .records = "Write the run's keys to FILE as a key script that --keys @FILE replays",
     .extensions = {".keys"},
     .extension_chooses_format = false,
     .streams = false,
     .needs_program = "",
     .make = MakeFileWriter<KeyRecorder, machine::OperationObserver, false>},
    {.kind = OutputKind::Screenshot,
     .option = "--screenshot",
     .target = Target::FileAtMoment,
     .section = "Pictures",
     .records = "PNG of the screen at FILE@WHEN (2.5s, p120), or at the final key wait",
     .extensions = {".png"},
     .extension_chooses_format = false,
     .streams = false,
     .needs_program = "",
     .make = MakeScreenshot},
    {.kind = OutputKind::Inspect,
     .option = "--inspect",
     .target = Target::FileAtMoment,
     .section = "The chip inspector",
     .records = "The FM chip's registers, voices and operators as text at FILE@WHEN, or at the "
                "final key wait",
     .extensions = {".txt"},
     .extension_chooses_format = false,
     .streams = false,
     .needs_program = "",
     .make = MakeInspection},
    {.kind = OutputKind::Spectrogram,
     .option = "--spectrogram",
     .target = Target::File,
     .section = "The chip inspector",
     .records = "The whole run's sound as a spectrogram PNG, impacts and keys marked",
     .extensions = {".png"},
     .extension_chooses_format = false,
     .streams = false,
     .needs_program = "",
     .make = MakeSpectrogram},
    {.kind = OutputKind::Frames,
     .option = "--frames",
     .target = Target::Folder,
     .section = "Pictures",
     .records = "Every frame as DIR/frame-000000.png",
     .extensions = {},
     .extension_chooses_format = false,
     .streams = false,
     .needs_program = "",
     .make = MakeFrames},
#ifdef FMNOISE_VIDEO
    {.kind = OutputKind::Video,
     .option = "--video",
     .target = Target::File,
     .section = "Recordings",
     .records = "Record picture and sound to FILE (MP4, needs ffmpeg)",
     .extensions = {".mp4"},
     .extension_chooses_format = false,
     .streams = false,
     .needs_program = kVideoEncoder,
     .program_package = kVideoEncoderPackage,
     .make = MakeVideo},
#endif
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

const OutputType& OutputOf(OutputKind kind) {
  for (const OutputType& type : kOutputTypes) {
    if (type.kind == kind) {
      return type;
    }
  }
  throw std::logic_error("an output that this build does not have");
}

}  // namespace host
