// The commands that the README and the manual page show, each run as a user would type it, in
// the state the text says it is run in (in a shell, in an empty folder: `build/src/fmnoise` in
// a clone's folder after make run, `fmnoise` on the PATH once installed) and held to what its
// text says. Every command of the README's code blocks and inline commands and of the manual
// page's EXAMPLES must have its row here: a new example without one fails.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <functional>

#include "png_reader.h"
#include "run_binary.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

const fs::path kSource = FMNOISE_SOURCE_DIR;

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
  fs::path folder;
};

// Runs a shell command line in `folder`, the built fmnoise first on the PATH and at
// build/src/fmnoise as in a clone after make run, and no display, so that no window opens and no
// sound device is needed.
Ran RunShell(const std::string& command, const fs::path& folder) {
  fs::create_directories(folder / "build/src");
  fs::create_symlink(FMNOISE_BINARY, folder / "build/src/fmnoise");
  std::ofstream(folder / "command.sh") << command << "\n";
  const std::string line =
      "cd '" + folder.string() + "' && env -u DISPLAY SDL_AUDIODRIVER=dummy PATH='" +
      fs::path(FMNOISE_BINARY).parent_path().string() + ":" + std::getenv("PATH") +
      "' sh command.sh >stdout.txt 2>stderr.txt </dev/null";
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(folder / "stdout.txt"),
          ReadFile(folder / "stderr.txt"), folder};
}

// The virtual time of a trace's line that ends with `event`, in seconds; -1 when none does.
double SecondsOf(const std::string& trace, const std::string& event) {
  const std::size_t at = trace.find(" " + event + "\n");
  if (at == std::string::npos) {
    return -1;
  }
  const std::size_t start = trace.rfind('\n', at) + 1;
  return std::stod(trace.substr(start, at - start)) / 1e9;
}

struct Example {
  std::string command;  // as the docs print it
  std::string run;      // what the test runs, when it differs (a file the command needs first)
  std::function<void(const Ran&)> check;
};

const std::vector<Example>& Examples() {
  static const std::vector<Example> examples = {
      {"build/src/fmnoise --headless --seconds 12 --keys 1s:K,4s:P --audio noise.wav", "",
       [](const Ran& ran) {
         ASSERT_EQ(ran.status, 0) << ran.err;
         const double seconds = testing_support::SoundFrames(ran.folder / "noise.wav") / 48000.0;
         EXPECT_GE(seconds, 12);
         EXPECT_LT(seconds, 12.5);
       }},
      {"build/src/fmnoise --headless --seconds 3 --screenshot impact.png@2.96s"
       " --inspect chip.txt@2.96s",
       "",
       [](const Ran& ran) {
         ASSERT_EQ(ran.status, 0) << ran.err;
         const auto picture = testing_support::ReadPng(ran.folder / "impact.png");
         ASSERT_TRUE(picture);
         EXPECT_EQ(picture->width, 1280);
         EXPECT_EQ(picture->height, 960);
         const std::string chip = ReadFile(ran.folder / "chip.txt");
         EXPECT_NE(chip.find("\nvoice 0: "), std::string::npos) << chip;
       }},
      {"build/src/fmnoise --headless --keys 1s:K,3s:X --trace run.trace", "",
       [](const Ran& ran) {
         ASSERT_EQ(ran.status, 0) << ran.err;
         EXPECT_NE(ran.out.find("(1st value is register, 2nd is data)"), std::string::npos);
         const std::string trace = ReadFile(ran.folder / "run.trace");
         EXPECT_NEAR(SecondsOf(trace, "key 4B"), 1, 0.01);
         EXPECT_NEAR(SecondsOf(trace, "key 58"), 3, 0.01);
       }},
      {"build/src/fmnoise --help", "",
       [](const Ran& ran) {
         EXPECT_EQ(ran.status, 0);
         EXPECT_NE(ran.out.find("Ctrl+F8"), std::string::npos) << "the hotkeys";
         EXPECT_NE(ran.out.find("Ctrl-Break"), std::string::npos) << "the key names";
       }},
      // Once installed: man finds the page beside the fmnoise on the PATH, as after
      // make install PREFIX=~/.local.
      {"man fmnoise",
       "cmake --install '" FMNOISE_BUILD_DIR "' --prefix \"$PWD/prefix\" >/dev/null &&"
       " PATH=\"$PWD/prefix/bin:$PATH\" MANWIDTH=100 man fmnoise",
       [](const Ran& ran) {
         EXPECT_EQ(ran.status, 0) << ran.err;
         EXPECT_NE(ran.out.find("THE WEB PAGE"), std::string::npos) << ran.out;
       }},
      // With no display and no terminal, as here, the plain command runs headless; the window
      // and the terminal that it opens elsewhere are window_test's and terminal_test's.
      {"fmnoise", "",
       [](const Ran& ran) {
         ASSERT_EQ(ran.status, 0) << ran.err;
         EXPECT_NE(ran.out.find("(1st value is register, 2nd is data)"), std::string::npos);
       }},
      // Ten virtual seconds, the final text screen (the help page) on standard output.
      {"fmnoise --headless", "fmnoise --headless --trace run.trace",
       [](const Ran& ran) {
         ASSERT_EQ(ran.status, 0) << ran.err;
         EXPECT_NE(ran.out.find("(1st value is register, 2nd is data)"), std::string::npos);
         EXPECT_NEAR(SecondsOf(ReadFile(ran.folder / "run.trace"), "key 1B"), 10, 0.01);
       }},
      {"fmnoise --headless --seconds 30 --keys 3s:K --audio run.flac", "",
       [](const Ran& ran) {
         ASSERT_EQ(ran.status, 0) << ran.err;
         // Thirty seconds of sound at the host rate, 48000 Hz.
         const double seconds = testing_support::SoundFrames(ran.folder / "run.flac") / 48000.0;
         EXPECT_GE(seconds, 30);
         EXPECT_LT(seconds, 30.5);
       }},
      {"fmnoise --headless --audio - | ffplay -nodisp -autoexit -loglevel error -", "",
       [](const Ran& ran) {
         EXPECT_EQ(ran.status, 0) << ran.err;
         EXPECT_EQ(ran.err, "");
       }},
      {"fmnoise --headless --passes 200 --trace run.trace --screenshot help.png", "",
       [](const Ran& ran) {
         ASSERT_EQ(ran.status, 0) << ran.err;
         const std::string trace = ReadFile(ran.folder / "run.trace");
         EXPECT_NE(trace.find(" keywait "), std::string::npos);  // the help page's wait
         EXPECT_TRUE(trace.ends_with(" end 0\n"));
         const auto picture = testing_support::ReadPng(ran.folder / "help.png");
         ASSERT_TRUE(picture);
         EXPECT_EQ(picture->width, 1280);
         EXPECT_EQ(picture->height, 960);
       }},
      {"fmnoise --headless --keys @FILE",
       "fmnoise --headless --seconds 2 --keys 1s:K --record-keys FILE --trace first.trace &&"
       " fmnoise --headless --keys @FILE --trace run.trace",
       [](const Ran& ran) {
         ASSERT_EQ(ran.status, 0) << ran.err;
         EXPECT_EQ(ReadFile(ran.folder / "run.trace"), ReadFile(ran.folder / "first.trace"));
       }},
      {"fmnoise -V", "",
       [](const Ran& ran) {
         EXPECT_EQ(ran.status, 0);
         EXPECT_TRUE(ran.out.starts_with("fmnoise ")) << ran.out;
       }},
      // Plain CMake's configure, into a folder of the test's; its build and install are those
      // that make deb makes (the Debian package's test).
      {"cmake -S . -B build -DCMAKE_BUILD_TYPE=Release",
       "cmake -S '" + kSource.string() + "' -B build -DCMAKE_BUILD_TYPE=Release",
       [](const Ran& ran) {
         EXPECT_EQ(ran.status, 0) << ran.err;
         EXPECT_TRUE(fs::exists(ran.folder / "build/Makefile"));
       }},
      {"cmake --build build -j", "", nullptr},
      {"cmake --install build --prefix /usr/local", "", nullptr},
  };
  return examples;
}

// What a make target of the docs does, shown by make's dry run: the target is there and its
// recipe reads. (The targets themselves are what make test and CI run.)
const std::vector<std::pair<std::string, std::string>>& MakeExamples() {
  static const std::vector<std::pair<std::string, std::string>> examples = {
      {"make run", ""},
      {"make test", ""},
      {"make web", ""},
      {"make web-test", "web-test-chromium web-test-firefox web-test-webkit"},
      {"make web-serve", "--bind 127.0.0.1"},
      {"make web-serve HOST=0.0.0.0", "--bind 0.0.0.0"},
      {"make build", "cmake --build"},
      {"make check", "ctest"},
      {"make deb", "cpack"},
      {"make install", "cmake --install"},
      {"make soak", "-L soak"},
      {"make fuzz", "build-fuzz"},
      // The recipe's shell expands the ~ where the command's did not.
      {"make install PREFIX=~/.local", "--prefix ~/.local"},
  };
  return examples;
}

bool IsCommand(std::string_view line) {
  return line == "fmnoise" || line.starts_with("fmnoise ") || line.starts_with("build/src/") ||
         line.starts_with("make ") || line.starts_with("cmake ") || line.starts_with("scripts/") ||
         line.starts_with("man ");
}

// The commands of the README's code blocks and of the manual page's EXAMPLES.
std::vector<std::string> DocumentedCommands() {
  std::vector<std::string> commands;
  std::string readme;  // the prose, without the code blocks
  bool in_block = false;
  std::istringstream lines(ReadFile(kSource / "README.md"));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("```")) {
      in_block = !in_block;
      continue;
    }
    if (!in_block) {
      readme += line + "\n";
    }
    line = line.substr(0, line.find("  #"));  // a comment beside the command
    line.erase(line.find_last_not_of(' ') + 1);
    if (in_block && IsCommand(line)) {
      commands.push_back(line);
    }
  }
  // Inline commands, but for the forms with a placeholder for the groups.
  for (std::size_t open = readme.find('`'); open != std::string::npos;) {
    const std::size_t close = readme.find('`', open + 1);
    if (close == std::string::npos) {
      break;
    }
    const std::string text = readme.substr(open + 1, close - open - 1);
    if (IsCommand(text) && text.find(' ') != std::string::npos &&
        text.find("GROUP") == std::string::npos) {
      commands.push_back(text);
    }
    open = readme.find('`', close + 1);
  }
  std::istringstream manual(ReadFile(FMNOISE_BUILD_DIR "/share/fmnoise.1"));
  bool in_examples = false;
  for (std::string line; std::getline(manual, line);) {
    if (line.starts_with(".SH")) {
      in_examples = line == ".SH EXAMPLES";
    } else if (in_examples && line.starts_with(".B ")) {
      std::string command;  // roff's \- is a minus
      for (std::size_t i = 3; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-') {
          continue;
        }
        command += line[i];
      }
      commands.push_back(command);
    }
  }
  return commands;
}

TEST(DocsExamples, EveryCommandOfTheReadmeAndTheManualHasItsRow) {
  const std::vector<std::string> commands = DocumentedCommands();
  ASSERT_FALSE(commands.empty());
  for (const std::string& command : commands) {
    const bool run = std::any_of(Examples().begin(), Examples().end(),
                                 [&](const Example& e) { return e.command == command; });
    const bool made = std::any_of(MakeExamples().begin(), MakeExamples().end(),
                                  [&](const auto& e) { return e.first == command; });
    EXPECT_TRUE(run || made) << "no row for the documented command: " << command;
  }
  // And no row for a command the docs no longer show.
  for (const Example& example : Examples()) {
    EXPECT_NE(std::find(commands.begin(), commands.end(), example.command), commands.end())
        << example.command;
  }
}

class RunsAsDocumented : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RunsAsDocumented, AndDoesWhatItsTextSays) {
  const Example& example = Examples()[GetParam()];
  if (!example.check) {
    GTEST_SKIP() << "made by the Debian package's test";
  }
  const fs::path folder = testing_support::TestFolder("docs-example");
  example.check(RunShell(example.run.empty() ? example.command : example.run, folder));
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Docs, RunsAsDocumented,
                         ::testing::Range<std::size_t>(0, Examples().size()));

// A README a terminal shows as it is written: no line past 100 characters.
TEST(DocsExamples, TheReadmesLinesAreAtMostAHundredCharacters) {
  std::istringstream lines(ReadFile(kSource / "README.md"));
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    EXPECT_LE(line.size(), 100u) << "README.md:" << number << ": " << line;
  }
}

TEST(DocsExamples, TheMakeTargetsOfTheDocsAreThere) {
  for (const auto& [command, shows] : MakeExamples()) {
    const fs::path folder = testing_support::TestFolder("docs-make");
    const Ran ran = RunShell(command.substr(0, 5) + "-n -C '" + kSource.string() + "' " +
                                 command.substr(5) + " BUILD='" + FMNOISE_BUILD_DIR + "'",
                             folder);
    EXPECT_EQ(ran.status, 0) << command << ": " << ran.err;
    EXPECT_NE(ran.out.find(shows), std::string::npos) << command << ": " << ran.out;
    fs::remove_all(folder);
  }
}

}  // namespace
