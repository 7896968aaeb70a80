// The web page's room where it is plain C++: its memory files, its links, and its headless run
// against the binary's (its keys are keys_test.cpp's).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/plan/key_script_syntax.h"
#include "host/web/memory_sink.h"
#include "host/web/page_run.h"
#include "host/web/page_text.h"
#include "machine/bios_keys.h"
#include "run_binary.h"

namespace {

// The opener comes from `files` and hands out sinks. A name can be found in `files` once its sink
// has been committed, while a sink destroyed before that leaves nothing behind.
TEST(MemoryFiles, KeepACommittedFileWithItsHeaderRewrittenAndDropAnUncommittedOne) {
  host::MemoryFiles files;
  const host::SinkOpener open = files.opener();
  std::unique_ptr<host::ByteSink> kept = open("kept.bin");
  kept->Write("HEADxxxx");
  kept->Write("data");
  kept->WriteAt(4, "1234");
  // 8 bytes and then 4 make 12. `WriteAt(4, ...)` replaces bytes 4 to 7, which were already
  // written, so it adds nothing to the size.
  EXPECT_EQ(kept->size(), 12u);
  EXPECT_EQ(kept->Commit(), std::nullopt);
  // The sink is a temporary, destroyed at the end of this statement without a `Commit()`; that is
  // what makes the file an uncommitted one.
  open("dropped.bin")->Write("bytes");
  // An assertion rather than an expectation, because the next line dereferences the pointer.
  ASSERT_NE(files.Find("kept.bin"), nullptr);
  EXPECT_EQ(*files.Find("kept.bin"), "HEAD1234data");
  EXPECT_EQ(files.Find("dropped.bin"), nullptr);
}

TEST(PageRun, RefusesWhatThePageCannotHave) {
  const std::pair<std::vector<host::PageField>, std::string> cases[] = {
      {{{"opl", "serial:/dev/ttyACM0"}}, "--opl serial:/dev/ttyACM0: the page has no serial line"},
      {{{"keys", "@keys.txt"}},
       "--keys @keys.txt: cannot read the key script file: the page has no files; give the key "
       "script itself"},
  };
  for (const auto& [fields, line] : cases) {
    // Only a `PlanRefusal` counts as the refusal: a run that returns reaches `ADD_FAILURE`, and an
    // exception of another type leaves the test and fails it.
    try {
      host::RunInPage(fields);
      ADD_FAILURE() << "accepted: " << line;
    } catch (const host::PlanRefusal& e) {
      // `line` is a `std::string`, so this compares the text of the two messages, not their
      // addresses.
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
  using Kind = host::PageField::Kind;
  // The same core, speed and keys as the binary's run, or the outputs could not match byte for
  // byte. Where the binary takes paths for the trace and the audio, the page takes booleans and
  // returns the contents in the result.
  const host::PageRunResult page = host::RunInPage({{"speed", "4", Kind::Number},
                                                    {"opl", "mame"},
                                                    {"keys", keys},
                                                    {"trace", "true", Kind::Boolean},
                                                    {"audio", "true", Kind::Boolean}});
  EXPECT_EQ(page.status, binary.status);
  EXPECT_EQ(page.screen, binary.out);
  EXPECT_EQ(page.trace, testing_support::ReadFile(folder / "run.trace"));
  EXPECT_EQ(page.wav, testing_support::ReadFile(folder / "run.wav"));
  // An output left out (trace) and one asked for with false (audio) must both come back empty.
  const host::PageRunResult plain =
      host::RunInPage({{"seconds", "300ms"}, {"audio", "false", Kind::Boolean}});
  EXPECT_EQ(plain.status, 0);
  EXPECT_TRUE(plain.trace.empty());
  EXPECT_TRUE(plain.wav.empty());
  std::filesystem::remove_all(folder);
}

TEST(PageLink, ItsFieldsArePercentDecoded) {
  std::vector<std::pair<std::string, std::string>> fields;
  // One fragment holds several edge cases: the empty piece in `&&` gives no field, `%2C` and `%20`
  // become a comma and a space, `+` stays a plus, and names are decoded too, so `sp%65ed` is
  // `speed`. Having no `=`, it gets an empty value, and the repeated name is kept as a second
  // field, in order.
  for (const host::PageField& field :
       host::LinkFields("core=mame&speed=2.5&&keys=1s:K%2C2s:%20,p9:Shift-Tab+&sp%65ed")) {
    EXPECT_EQ(field.kind, host::PageField::Kind::Text);
    fields.emplace_back(field.name, field.value);
  }
  EXPECT_EQ(
      fields,
      (std::vector<std::pair<std::string, std::string>>{
          {"core", "mame"}, {"speed", "2.5"}, {"keys", "1s:K,2s: ,p9:Shift-Tab+"}, {"speed", ""}}));
}

TEST(PageLink, TheLinkOfAPlayGivesBackItsFieldsAndTheKeysItWasGivenExactly) {
  // Keys as --record-keys writes them, one a line; the comma and the space are keys too.
  const struct {
    std::string recorded;
    // The keys field comes last and its final newline is dropped. The newlines between keys become
    // commas, except in the second case, where a comma is itself a key and the separator stays a
    // newline, written `%0A`. With no recorded keys the field is left out altogether.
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
    // The link's own keys give way to those the play was given.
    EXPECT_EQ(host::LinkOf("core=woody&keys=1s:K&speed=0.5", c.recorded), c.link);
    const host::RunPlan back = host::LinkPlan(c.link);
    EXPECT_EQ(back.opl->name, "woody");
    EXPECT_EQ(back.speed, 0.5);
    // Counts only: the first case must give three keys by way of the link, the recording and the
    // expected text alike, the last none.
    EXPECT_EQ(back.keys.keys.size(), host::ParseKeyScript(c.recorded).keys.size());
    EXPECT_EQ(back.keys.keys.size(), host::ParseKeyScript(c.keys).keys.size());
  }
}

// What a link says before it plays: its core, a speed that is not 1, its keys (the first
// eight, then how many more) at their moments as a sentence says them, and whether it flashes.
TEST(PageLink, ItsSummarySaysWhatItPlaysAndWhetherItFlashesTooFast) {
  // Without a core field the summary names nuked, and a speed of 1 goes unsaid. Moments are given
  // in seconds to at most three decimals: `300ms` reads 0.3 s, and 2.0625 s, halfway between two
  // roundings, goes up to 2.063. Of the ten keys in the last case eight are named, leaving "2
  // more".
  const struct {
    std::string fragment;
    std::string plays;
    bool flashes;
  } cases[] = {
      {"core=mame&keys=1s:K,2s:X", "This link plays a run: core mame, keys K at 1 s, X at 2 s.",
       false},
      {"speed=1&keys=p12:Enter,300ms:Ctrl-C,2.0625s:%20",
       "This link plays a run: core nuked, keys Enter at pass 12, Ctrl-C at 0.3 s, Space at "
       "2.063 s.",
       false},
      {"speed=0.25", "This link plays a run: core nuked, speed 0.25.", false},
      {"speed=2&keys=1s:K,2s:K,3s:K,4s:K,5s:K,6s:K,7s:K,8s:P,9s:P,10s:X",
       "This link plays a run: core nuked, speed 2, keys K at 1 s, K at 2 s, K at 3 s, K at 4 s, "
       "K at 5 s, K at 6 s, K at 7 s, P at 8 s and 2 more.",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fragment);
    const host::LinkSummary summary = host::SummaryOf(c.fragment);
    EXPECT_EQ(summary.plays, c.plays);
    if (c.flashes) {
      // Only the start and the end of the sentence are checked, so the flash rate between them can
      // change without breaking this test.
      EXPECT_TRUE(summary.flashes.starts_with("At speed 2 the picture flashes "))
          << summary.flashes;
      EXPECT_TRUE(
          summary.flashes.ends_with(" times a second: the page shows at most 3 of its "
                                    "flashes a second in full and softens the others."))
          << summary.flashes;
    } else {
      EXPECT_EQ(summary.flashes, "");
    }
  }
  // A fragment that cannot be planned throws, as `LinkPlan` does, instead of giving a summary.
  EXPECT_THROW(host::SummaryOf("speed=fast"), host::PlanRefusal);
}

// The text screen as the page's text: 25 lines, what the picture draws of each character.
TEST(PageText, IsTheTextScreensRowsAsThePictureShowsThem) {
  // Value-initialised, so each cell not set below holds character 0, which the text must show as a
  // blank.
  machine::TextScreen screen{};
  const std::string title = "ZORVAK  ";
  for (std::size_t i = 0; i < title.size(); ++i) {
    screen[i].character = static_cast<std::uint8_t>(title[i]);
  }
  // Cells run row by row, so this is row 2, column 3. It becomes a space like the three zero cells
  // before it, which puts the `x` after four spaces.
  screen[machine::kTextColumns * 2 + 3].character = 0xB0;  // a shade the font has no glyph for
  screen[machine::kTextColumns * 2 + 4].character = 'x';
  screen[machine::kTextColumns * 24 + 79].character = '!';
  const std::string text = host::PageText(screen);
  // Blanks at a row's end are cut, so the title loses its two spaces, but those before a character
  // stay, as the 79 before `!` do. The newlines add up to 25: three for rows 0 to 2, 21 for the
  // empty rows 3 to 23, and one after the last row.
  EXPECT_EQ(text, "ZORVAK\n\n    x\n" + std::string(21, '\n') + std::string(79, ' ') + "!\n");
}

}  // namespace
