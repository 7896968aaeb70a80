// The web page's room where it is plain C++: its memory files, its links, and its headless run
// against the binary's (its keys are keys_test.cpp's).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/plan/key_script_syntax.h"
#include "host/web/memory_sink.h"
#include "host/web/page_run.h"
#include "machine/bios_keys.h"
#include "run_binary.h"

namespace {

TEST(MemoryFiles, KeepACommittedFileWithItsHeaderRewrittenAndDropAnUncommittedOne) {
  host::MemoryFiles files;
  const host::SinkOpener open = files.opener();
  std::unique_ptr<host::ByteSink> kept = open("kept.bin");
  kept->Write("HEADxxxx");
  kept->Write("data");
  kept->WriteAt(4, "1234");
  EXPECT_EQ(kept->size(), 12u);
  EXPECT_EQ(kept->Commit(), std::nullopt);
  open("dropped.bin")->Write("bytes");
  ASSERT_NE(files.Find("kept.bin"), nullptr);
  EXPECT_EQ(*files.Find("kept.bin"), "HEAD1234data");
  EXPECT_EQ(files.Find("dropped.bin"), nullptr);
}

TEST(PageRun, RefusesWhatThePageCannotHave) {
  const std::pair<host::PageRunOptions, std::string> cases[] = {
      {{.given = {{"rate", "44100"}}},
       "rate: not an option of run() (seconds, passes, speed, opl, keys)"},
      {{.given = {{"opl", "serial:/dev/ttyACM0"}}},
       "--opl serial:/dev/ttyACM0: the page has no serial line"},
      {{.given = {{"keys", "@keys.txt"}}},
       "--keys @keys.txt: cannot read the key script file: the page has no files; give the key "
       "script itself"},
      // A NUL is a byte of the script, shown escaped, never its end.
      {{.given = {{"keys", std::string("p5:K\0,p6:X", 10)}}},
       "--keys: item 1 'p5:K\\x00': unknown key 'K\\x00'"},
  };
  for (const auto& [options, line] : cases) {
    try {
      host::RunInPage(options);
      ADD_FAILURE() << "accepted: " << line;
    } catch (const host::PlanRefusal& e) {
      EXPECT_EQ(e.what(), line);
    }
  }
}

TEST(PageRun, GivesWhatTheHeadlessBinaryWritesToItsFilesAndStandardOutput) {
  const std::filesystem::path folder = testing_support::TestFolder("page-run");
  const std::string keys = "p3:K,p40:P,1s:k,p90:X,2s:Enter";
  const testing_support::RunResult binary = testing_support::RunFmnoise(
      {"--headless", "--opl", "mame", "--speed", "4", "--keys", keys, "--trace",
       (folder / "run.trace").string(), "--audio", (folder / "run.wav").string()},
      folder);
  const host::PageRunResult page = host::RunInPage(
      {.given = {{"speed", "4"}, {"opl", "mame"}, {"keys", keys}}, .trace = true, .audio = true});
  EXPECT_EQ(page.status, binary.status);
  EXPECT_EQ(page.screen, binary.out);
  EXPECT_EQ(page.trace, testing_support::ReadFile(folder / "run.trace"));
  EXPECT_EQ(page.wav, testing_support::ReadFile(folder / "run.wav"));
  const host::PageRunResult plain = host::RunInPage({.given = {{"seconds", "300ms"}}});
  EXPECT_EQ(plain.status, 0);
  EXPECT_TRUE(plain.trace.empty());
  EXPECT_TRUE(plain.wav.empty());
  std::filesystem::remove_all(folder);
}

TEST(PageLink, ItsFieldsAreTheRunsOptionsPercentDecodedAndAStrangerIsRefused) {
  using Given = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(host::LinkOptions("core=mame&speed=2.5&&keys=1s:K%2C2s:%20,p9:Shift-Tab").given,
            (Given{{"opl", "mame"}, {"speed", "2.5"}, {"keys", "1s:K,2s: ,p9:Shift-Tab"}}));
  // A field's value is checked by the run plan, with the command line's line; a field that is
  // not one of a link's is refused at once.
  for (const auto& [fragment, line] : std::vector<std::pair<std::string, std::string>>{
           {"speed=fast", "--speed fast: not a speed from 0.001 to 1000"},
           {"speed=", "--speed '': an empty value"},
           {"core=ymf262",
            "--opl ymf262: not an emulator core (nuked, mame, woody) or serial:DEVICE"},
           {"seconds=3", "'seconds' is not a field of a link (core, speed, keys)"},
       }) {
    SCOPED_TRACE(fragment);
    try {
      host::PagePlan(host::LinkOptions(fragment));
      ADD_FAILURE() << "accepted";
    } catch (const host::PlanRefusal& e) {
      EXPECT_EQ(e.what(), line);
    }
  }
}

TEST(PageLink, TheLinkOfAPlayGivesBackItsCoreSpeedAndKeysExactly) {
  const host::RunPlan plan = host::PagePlan({.given = {{"speed", "0.5"}, {"opl", "woody"}}});
  // Keys as --record-keys writes them, one a line; the comma and the space are keys too.
  const struct {
    std::string recorded;
    std::string link;
    std::string keys;  // as the link gives them back
  } cases[] = {
      {"p3:K\np40:%\n1.5s:Enter\n", "core=woody&speed=0.5&keys=p3:K,p40:%25,1.5s:Enter",
       "p3:K,p40:%,1.5s:Enter"},
      {"p3:,\np4: \n", "core=woody&speed=0.5&keys=p3:,%0Ap4:%20", "p3:,\np4: "},
      {"", "core=woody&speed=0.5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    EXPECT_EQ(host::LinkOf(plan, c.recorded), c.link);
    const host::RunPlan back = host::PagePlan(host::LinkOptions(c.link));
    EXPECT_EQ(back.opl->name, "woody");
    EXPECT_EQ(back.speed, 0.5);
    EXPECT_EQ(back.keys.keys.size(), host::ParseKeyScript(c.recorded).keys.size());
    EXPECT_EQ(back.keys.keys.size(), host::ParseKeyScript(c.keys).keys.size());
  }
}

}  // namespace
