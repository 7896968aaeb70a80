#include <gtest/gtest.h>
#include <unistd.h>

#include "host/command_line/command_line.h"
#include "host/plan/run_options.h"
#include "host/platform/messages.h"
#include "host/recorders/outputs.h"
#include "machine/opl_core.h"

namespace {

using host::Moment;
using host::ReadCommandLine;

TEST(CommandLine, OneLineBecomesOnePlan) {
  const host::CommandLine line =
      ReadCommandLine({"--headless", "--seconds", "2.5",   "--passes",
                       "40",         "--speed",   "2",     "--opl",
                       "mame",       "--rate",    "44100", "--scale",
                       "2",          "--keys",    "p1:K",  "--screenshot",
                       "s.png@p3",   "--vgm",     "v.vgm", "--screenshot",
                       "t.png",      "--audio",   "a.WAV", "--mute",
                       "--volume",   "30"});
  ASSERT_FALSE(line.exit_status) << line.message;
  EXPECT_EQ(line.front_end->option, "--headless");
  const host::RunPlan& plan = line.plan;
  EXPECT_EQ(plan.stops, (std::vector{Moment::Time(2'500'000'000), Moment::Pass(40)}));
  EXPECT_EQ(plan.speed, 2.0);
  EXPECT_EQ(plan.opl, machine::OplCoreByName("mame"));
  EXPECT_EQ(plan.rate, 44'100u);
  EXPECT_EQ(plan.scale, 2);
  EXPECT_EQ(plan.window_scale, 2);
  EXPECT_TRUE(plan.mute);
  EXPECT_EQ(plan.volume, 30);
  ASSERT_EQ(plan.keys.keys.size(), 1u);
  EXPECT_EQ(plan.keys.keys[0].when, Moment::Pass(1));
  // The outputs come in the table's order, screenshots in the order given.
  ASSERT_EQ(plan.outputs.size(), 4u);
  const struct {
    const char* option;
    const char* path;
    std::optional<Moment> when;
  } expected[] = {{"--audio", "a.WAV", {}},
                  {"--vgm", "v.vgm", {}},
                  {"--screenshot", "s.png", Moment::Pass(3)},
                  {"--screenshot", "t.png", {}}};
  for (std::size_t i = 0; i < plan.outputs.size(); ++i) {
    EXPECT_EQ(plan.outputs[i].type, host::RunOptionByName(expected[i].option)->output) << i;
    EXPECT_EQ(plan.outputs[i].path, expected[i].path) << i;
    EXPECT_EQ(plan.outputs[i].when, expected[i].when) << i;
  }
}

TEST(CommandLine, TheDefaultsNeedNoOption) {
  const host::CommandLine line = ReadCommandLine({"--headless"});
  ASSERT_FALSE(line.exit_status) << line.message;
  EXPECT_TRUE(line.plan.stops.empty());  // the headless front end adds its 10 s
  EXPECT_EQ(line.plan.opl, &machine::DefaultOplCore());
  EXPECT_EQ(line.plan.rate, host::kDefaultRate);
  EXPECT_EQ(line.plan.scale, host::kDefaultFileScale);
  EXPECT_FALSE(line.plan.window_scale);
  EXPECT_TRUE(line.plan.outputs.empty());
}

TEST(CommandLine, HelpNamesEveryCoreOutputAndFrontEndWithItsPlaceholder) {
  const host::CommandLine line = ReadCommandLine({"--help"});
  ASSERT_EQ(line.exit_status, 0);
  for (const char* placeholder : {"--seconds SECONDS", "--passes N", "--keys SCRIPT", "--speed X",
                                  "--opl CORE", "--rate HZ", "--scale N"}) {
    EXPECT_NE(line.message.find(placeholder), std::string::npos) << placeholder;
  }
  for (const host::OutputType& type : host::OutputTypes()) {
    const std::string option = std::string(type.option) + " " + std::string(type.placeholder());
    EXPECT_NE(line.message.find(option), std::string::npos) << option;
    EXPECT_NE(line.message.find(type.records), std::string::npos) << type.records;
  }
  for (const machine::OplCoreType& core : machine::OplCoreTypes()) {
    EXPECT_NE(line.message.find(core.description), std::string::npos) << core.name;
  }
  EXPECT_NE(line.message.find("serial:DEVICE"), std::string::npos);
  for (const host::FrontEnd& front_end : host::FrontEnds()) {
    EXPECT_NE(line.message.find(front_end.option), std::string::npos) << front_end.option;
  }
  EXPECT_EQ(line.message.find("TEXT"), std::string::npos) << line.message;
  for (const char* part :
       {"Front ends:", "Timing and keys:", "The emulated PC:", "Recordings:", "Pictures:",
        "Keys of the demonstration", "Ctrl+F6", "Exit status", "-V,--version"}) {
    EXPECT_NE(line.message.find(part), std::string::npos) << part;
  }
}

TEST(CommandLine, AMistakeSuggestsTheNearestOptionAndPointsToHelp) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--windw"}, "--windw: no such option; did you mean --window? (fmnoise --help lists them)"},
      {{"--screenshoot", "s.png"}, "--screenshoot: no such option; did you mean --screenshot?"},
      {{"--zzzzzzzzzz"}, "--zzzzzzzzzz: not an option (fmnoise --help lists them)"},
      {{"--trace"}, "(fmnoise --help)"},
  };
  for (const auto& [args, says] : cases) {
    const host::CommandLine line = ReadCommandLine(args);
    EXPECT_EQ(line.exit_status, 2) << args[0];
    EXPECT_NE(line.message.find(says), std::string::npos) << line.message;
  }
  EXPECT_EQ(ReadCommandLine({"-V"}).exit_status, 0);
}

// Every option of one value, given twice, is refused in our words, not the parser's.
TEST(CommandLine, AnOptionOfOneValueGivenTwiceIsRefused) {
  std::vector<std::string> options = {"--seconds", "--passes", "--keys", "--speed",
                                      "--opl",     "--rate",   "--scale"};
  for (const host::OutputType& type : host::OutputTypes()) {
    if (type.target != host::OutputType::Target::FileAtMoment) {
      options.emplace_back(type.option);
    }
  }
  for (const std::string& option : options) {
    const host::CommandLine line = ReadCommandLine({"--headless", option, "a", option, "b"});
    EXPECT_EQ(line.exit_status, 2) << option;
    EXPECT_EQ(line.message, option + ": given 2 times; it takes one value");
  }
  // Screenshots and inspections are repeatable.
  EXPECT_FALSE(ReadCommandLine({"--headless", "--screenshot", "a.png", "--screenshot", "b.png"})
                   .exit_status);
}

TEST(CommandLine, StandardOutputIsTakenByOneStreamingOutput) {
  if (::isatty(STDOUT_FILENO) != 0) {
    GTEST_SKIP() << "standard output is a terminal, where no recording streams";
  }
  const host::CommandLine line = ReadCommandLine({"--headless", "--audio", "-"});
  ASSERT_FALSE(line.exit_status) << line.message;
  EXPECT_EQ(line.plan.outputs.at(0).path, "-");
  EXPECT_EQ(ReadCommandLine({"--headless", "--trace", "-", "--vgm", "-"}).message,
            "--trace -: standard output is taken by --vgm");
  // One that does not is refused, with those that do, from the outputs' table.
  std::vector<std::string_view> streaming;
  const host::OutputType* not_streaming = nullptr;
  for (const host::OutputType& type : host::OutputTypes()) {
    if (type.streams) {
      streaming.push_back(type.option);
    } else if (type.target == host::OutputType::Target::File) {
      not_streaming = &type;
    }
  }
  ASSERT_NE(not_streaming, nullptr);
  const std::string option(not_streaming->option);
  EXPECT_EQ(ReadCommandLine({"--headless", option, "-"}).message,
            option + " -: only " + host::ListNames(streaming, "and") + " write to standard output");
}

TEST(CommandLine, EveryCoreOfTheTableIsTakenAndAnUnknownOneListsThemAll) {
  std::string names;
  for (const machine::OplCoreType& core : machine::OplCoreTypes()) {
    const host::CommandLine line = ReadCommandLine({"--headless", "--opl", std::string(core.name)});
    EXPECT_EQ(line.plan.opl, &core);
    names += (names.empty() ? "" : ", ") + std::string(core.name);
  }
  EXPECT_EQ(ReadCommandLine({"--headless", "--opl", "ymf262"}).message,
            "--opl ymf262: not an emulator core (" + names + ") or serial:DEVICE");
}

TEST(CommandLine, ARealChipIsASerialLineBesideTheDefaultCore) {
  const host::CommandLine line = ReadCommandLine({"--headless", "--opl", "serial:/dev/ttyACM0"});
  ASSERT_FALSE(line.exit_status) << line.message;
  EXPECT_EQ(line.plan.real_chip, "/dev/ttyACM0");
  EXPECT_EQ(line.plan.opl, &machine::DefaultOplCore());  // it makes the sound of --audio
  EXPECT_FALSE(ReadCommandLine({"--headless"}).plan.real_chip);
  const host::CommandLine unnamed = ReadCommandLine({"--headless", "--opl", "serial:"});
  EXPECT_EQ(unnamed.exit_status, 2);
  EXPECT_EQ(unnamed.message, "--opl serial:: name the chip's serial line (serial:/dev/ttyACM0)");
}

TEST(CommandLine, ALineThatCannotRunIsOneLineThatSaysWhy) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--speed", "0"}, "--speed 0: not a speed from 0.001 to 1000"},
      {{"--speed", "inf"}, "--speed inf: not a speed from 0.001 to 1000"},
      {{"--speed", "2000"}, "--speed 2000: not a speed from 0.001 to 1000"},
      {{"--seconds", "p5"}, "--seconds p5: not a time in seconds (30, 2.5, 300ms)"},
      {{"--passes", "0"}, "--passes 0: not a pass number of 1 or more"},
      {{"--rate", "48k"}, "--rate 48k: not a sample rate from 8000 to 192000 Hz"},
      {{"--scale", "17"}, "--scale 17: not a whole number from 1 to 16"},
      {{"--volume", "101"}, "--volume 101: not a percentage from 0 to 100"},
      {{"--volume", "-1"}, "--volume -1: not a percentage from 0 to 100"},
      // A value with a blank or a quote is echoed in quotes, so that a space at its edge shows.
      {{"--volume", " 50"}, "--volume ' 50': not a percentage from 0 to 100"},
      {{"--speed", "it's"}, "--speed 'it\\'s': not a speed from 0.001 to 1000"},
      {{"--trace", "no such/t.trace"},
       "--trace 'no such/t.trace': the folder 'no such' does not exist"},
      {{"--audio-device", "NoSuchCard"},
       "--audio-device NoSuchCard: no audio device of that name (fmnoise "
       "--list-audio-devices lists them)"},
      {{"--keys", "p1:Nope"}, "--keys: item 1 'p1:Nope': unknown key 'Nope'"},
      {{"--audio", "a.mp3"}, "--audio a.mp3: the name must end in .wav, .flac or .ogg"},
      {{"--trace", "no-such-folder/t.trace"},
       "--trace no-such-folder/t.trace: the folder no-such-folder does not exist"},
      {{"--vgm", "x.vgm", "--dro", "./x.vgm"}, "--dro ./x.vgm: the same file as --vgm x.vgm"},
      {{"--screenshot", "s.png@p0"},
       "--screenshot s.png@p0: 'p0' is pass 0, which reads no key (the first key read is p1)"},
      {{"--window", "--keys", "p1:K"},
       "--keys: a key script drives headless runs (add --headless)"},
      {{"--keys", "p1:K", "--trace", "t", "--keys", "p2:K", "--keys", "p3:K"},
       "--keys: given 3 times; it takes one value"},
  };
  for (const auto& [args, message] : cases) {
    const host::CommandLine line = ReadCommandLine(args);
    EXPECT_EQ(line.exit_status, 2) << args[0];
    EXPECT_EQ(line.message, message);
  }
}

// A trace that the speed makes huge is said to be, with its size per virtual second, by the
// largest rate a trace can have (one line a port access, which a retrace wait reaches: at 1000,
// 14 million lines a wait); a trace at speeds where it stays small, or no trace, says nothing.
TEST(CommandLine, AHugeTraceIsSaidToBeBeforeTheRun) {
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{"--trace", "t", "--speed", "1000"},
       {"--trace at --speed 1000 grows by up to 22 GB per virtual second: every port read of the "
        "flash's retrace waits is a line"}},
      {{"--trace", "t", "--speed", "100"},
       {"--trace at --speed 100 grows by up to 2.2 GB per virtual second: every port read of the "
        "flash's retrace waits is a line"}},
      {{"--trace", "t", "--speed", "10"}, {}},
      {{"--trace", "t"}, {}},
      {{"--vgm", "v.vgm", "--speed", "1000"}, {}},
  };
  for (const auto& [args, notes] : cases) {
    std::vector<std::string> line_args = {"--headless"};
    line_args.insert(line_args.end(), args.begin(), args.end());
    const host::CommandLine line = ReadCommandLine(line_args);
    ASSERT_FALSE(line.exit_status) << line.message;
    EXPECT_EQ(line.notes, notes) << args[0] << " " << args.back();
  }
}

TEST(CommandLine, TwoFrontEndsAreRefusedWithEveryFrontEndNamed) {
  std::vector<std::string_view> names;
  for (const host::FrontEnd& front_end : host::FrontEnds()) {
    names.push_back(front_end.option);
  }
  const host::CommandLine line = ReadCommandLine({"--window", "--headless"});
  EXPECT_EQ(line.exit_status, 2);
  EXPECT_EQ(line.message, host::ListNames(names, "and") + ": choose one front end");
}

}  // namespace
