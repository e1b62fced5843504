/*
 * Feeds short command scripts to a HeadlessScript and compares the exit status, the output and the
 * error text with exact expectations. The Run helpers build a new runner for a script, so typed
 * text, variables and the cursor carry over from line to line but not from one script to the next.
 * What outlives a runner is the RecordingSettingsStore that a test passes in, and tests read its
 * file and write count after the run. Status 0 means the script ran through, 2 that a line could
 * not be carried out, and 3 that output or settings could not be written. Replacement stream
 * buffers and stores stand in for full disks and for other programs writing the same file.
 */
#include "app/headless_script.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "qt/client_canvas.h"
#include "state/settings_file.h"
#include "support/recording_settings_store.h"

namespace kalvoro {
namespace {

// What one run left behind. With a capped output, `out` holds only the bytes that got through, not
// everything the runner tried to write.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs a whole script without a settings store, so the starting state is the built-in one and
// nothing a test does can reach another test through a file.
Outcome RunScript(const std::string& script, double devicePixelRatio = 1.0) {
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in(script);
  HeadlessScript runner(out, err, nullptr, devicePixelRatio);
  const int status = runner.Run(in);
  return Outcome{status, out.str(), err.str()};
}

// The kind is checked as well as the text, since 1+2 gives a Double and 7%3 a Long. Division by
// zero is a Null with empty text, not an error that stops the script, and the unset x reads as
// Integer 0. The last line keeps its space after `eval`: with it the text is empty and gives Null,
// without it the line is refused with status 2.
TEST(HeadlessScriptTest, EvalPrintsKindAndText) {
  const Outcome outcome = RunScript("eval 1+2\neval 7%3\neval 1/0\neval x\neval \n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out,
            "{\"kind\":\"Double\",\"text\":\"3\"}\n"
            "{\"kind\":\"Long\",\"text\":\"1\"}\n"
            "{\"kind\":\"Null\",\"text\":\"\"}\n"
            "{\"kind\":\"Integer\",\"text\":\"0\"}\n"
            "{\"kind\":\"Null\",\"text\":\"\"}\n");
}

// One space ends the command's name and the second belongs to the expression. Trimming it would
// turn this answer into the Double 1.
TEST(HeadlessScriptTest, EvalTakesEverythingAfterTheSpace) {
  EXPECT_EQ(RunScript("eval  1\r\n").out, "{\"kind\":\"Null\",\"text\":\"\"}\n");
}

// One evaluation leaves several numbered steps, and the highest number comes first. The line
// breaks inside the trace are written as escapes, so the whole trace takes a single output line
// however many steps it has.
TEST(HeadlessScriptTest, TraceIsOneJsonStringNewestFirst) {
  const Outcome outcome = RunScript("eval 1+2\ntrace\n");
  EXPECT_EQ(outcome.out,
            "{\"kind\":\"Double\",\"text\":\"3\"}\n"
            "\"\\r\\n3 : 2 : 2\\r\\n2 : 2 : 1\\r\\n1 : 1 : 1+2\\r\\n\"\n");
}

// The expression is a quote, a backslash, the control code 1, a three-byte character and a
// four-byte one. The first three must come out escaped, the last two as their own UTF-8 bytes.
TEST(HeadlessScriptTest, TraceEscapesWhatJsonCannotHoldAsIs) {
  const Outcome outcome = RunScript("eval \"\\\x01\xE3\x81\x82\xF0\x9F\x98\x80\ntrace\n");
  // Skips the answer to `eval`, which ends at the first newline, so that only the trace is
  // compared.
  const std::string trace = outcome.out.substr(outcome.out.find('\n') + 1);
  EXPECT_EQ(trace, "\"\\r\\n1 : 1 : \\\"\\\\\\u0001\xE3\x81\x82\xF0\x9F\x98\x80\\r\\n\"\n");
}

TEST(HeadlessScriptTest, VarsListsAll256Entries) {
  const Outcome outcome = RunScript("vars\n");
  ASSERT_EQ(outcome.status, 0);
  const std::string& out = outcome.out;
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // The same idiom is used below for `state` output and for the stored file.
  EXPECT_EQ(out.rfind("[{\"name\":\"ans\",\"kind\":\"Integer\",\"text\":\"0\"},"
                      "{\"name\":\"pi\",\"kind\":\"Double\",\"text\":\"3.141592654\"},"
                      "{\"name\":\"\",\"kind\":\"Integer\",\"text\":\"0\"},",
                      0),
            0u);
  // Counts the openings of the objects, stepping one past each match so that the same one is not
  // found twice. Entries without a name have the key too, so unused ones are counted.
  std::size_t objects = 0;
  for (std::size_t at = out.find("{\"name\""); at != std::string::npos;
       at = out.find("{\"name\"", at + 1)) {
    ++objects;
  }
  EXPECT_EQ(objects, 256u);
  EXPECT_EQ(out.substr(out.size() - 2), "]\n");
}

// The skipped lines print nothing at all: only the last line answers. A line of spaces counts as
// blank, and a comment is not run even when it holds a valid command.
TEST(HeadlessScriptTest, BlankLinesAndCommentsAreSkipped) {
  const Outcome outcome = RunScript("\n   \n# eval 1\neval 2\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "{\"kind\":\"Double\",\"text\":\"2\"}\n");
}

// A script with one line that must be refused, and the exact error text, newline included.
struct BadLine {
  std::string script;
  std::string message;
};

class HeadlessScriptErrors : public ::testing::TestWithParam<BadLine> {};

// A bad line stops the script with status 2 and a message naming the line.
TEST_P(HeadlessScriptErrors, StopAtTheBadLine) {
  const Outcome outcome = RunScript(GetParam().script);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, GetParam().message);
  // The output need not be empty, since lines before the bad one have already answered, as `eval
  // 1` does in the first case. The scripts with a following line use `eval 9`, whose answer would
  // contain this text.
  EXPECT_EQ(outcome.out.find("\"text\":\"9\""), std::string::npos) << "nothing after it runs";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HeadlessScriptErrors,
    ::testing::Values(
        BadLine{"eval 1\nfrobnicate\neval 9\n",
                "kalvoro-headless: line 2: unknown command 'frobnicate'\n"},
        BadLine{"eval\neval 9\n", "kalvoro-headless: line 1: 'eval' needs a text: eval TEXT\n"},
        BadLine{"\n\nvars all\neval 9\n", "kalvoro-headless: line 3: 'vars' takes no argument\n"},
        BadLine{"trace x\n", "kalvoro-headless: line 1: 'trace' takes no argument\n"},
        BadLine{"eval \xC3\x28\neval 9\n",
                "kalvoro-headless: line 1: the line is not valid UTF-8\n"},
        BadLine{"EVAL 1\n", "kalvoro-headless: line 1: unknown command 'EVAL'\n"}));

// Long input is quoted to 80 characters and an ellipsis, never cut inside a character.
TEST(HeadlessScriptTest, QuotedInputStopsAtEightyCharacters) {
  // Filling 79 places puts the next character exactly on the limit. In a79 + "あい" the 80th
  // character is the three-byte あ: it stays whole, making 82 bytes before the ellipsis, and only い
  // is dropped. A text of exactly 80 characters gets no ellipsis.
  const std::string a79(79, 'a');
  const std::string a80(80, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {"", "''"},
      {"frob", "'frob'"},
      {a80, "'" + a80 + "'"},
      {a80 + "b", "'" + a80 + "…'"},
      {a79 + "あい", "'" + a79 + "あ…'"},
      {a79 + "\xF0\x9F\x98\x80" + "x", "'" + a79 + "\xF0\x9F\x98\x80…'"},
      // Stray bytes are a character each, a cut sequence too: 81 of them are cut at 80.
      {std::string(81, '\x80'), "'" + std::string(80, '\x80') + "…'"},
      {a79 + "\xE3\x81" + "x", "'" + a79 + "\xE3…'"},
      {std::string(200, '\xE3'), "'" + std::string(80, '\xE3') + "…'"},
  };
  // Calls the function directly, so that bytes which are not valid UTF-8 can be tried without
  // passing through a script line.
  for (const auto& [input, quoted] : cases) {
    EXPECT_EQ(QuoteInput(input), quoted) << input;
  }

  // Every message that quotes the script does so.
  const std::string long_name = std::string(100, 'x');
  // With or without an argument, a line whose command is unknown must go through the same quoting.
  EXPECT_EQ(RunScript(long_name + "\n").err,
            "kalvoro-headless: line 1: unknown command '" + std::string(80, 'x') + "…'\n");
  EXPECT_EQ(RunScript(long_name + " 1\n").err,
            "kalvoro-headless: line 1: unknown command '" + std::string(80, 'x') + "…'\n");
  // The first part is 20 characters long, so the quoted path keeps 60 of the 100 y's. The folder
  // must not exist, since the message appears only when the picture cannot be written.
  const std::string folder = "/nonexistent-folder/" + std::string(100, 'y');
  EXPECT_EQ(RunScript("png " + folder + "\n").err,
            "kalvoro-headless: line 1: cannot write '" + folder.substr(0, 80) + "…'\n");
}

}  // namespace
}  // namespace kalvoro

namespace kalvoro {
namespace {

// The lines of `screen` output.
std::vector<std::string> ScreenLines(const std::string& out) {
  // Also splits `state` output, which is one JSON line for each command. The final newline adds no
  // empty entry, so the number of entries is the number of lines printed.
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The grid starts as 22 columns by 13 rows. A printed row is padded with blanks to 21 cells and
// ends in ¶ in the last column, so trailing blanks are part of the comparison.
TEST(HeadlessWindowTest, StartsAtTheDesignSizeAndShowsTypedText) {
  const Outcome outcome = RunScript("type ab c\nscreen\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> lines = ScreenLines(outcome.out);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "ab c                 ¶");
  EXPECT_EQ(lines[12], "                     ¶");
}

// Code 10 printed as it is would break the row in two and shift the rows after it. Three symbols
// and 18 blanks fill the 21 cells before the ¶.
TEST(HeadlessWindowTest, ControlCodesShowAsTheirSymbolsSoRowsStayWhole) {
  const Outcome outcome = RunScript("press 10\nesc\npress 127\nscreen\n");
  EXPECT_EQ(ScreenLines(outcome.out)[0], "␊␛␡" + std::string(18, ' ') + "¶");
}

// Typing 7 moves the position to 1 and the right key to 2; at 8 pixels a cell that puts the cursor
// at 16. The board opens with 55, the code of "7", then 32 for a blank.
TEST(HeadlessWindowTest, StateReportsTheScreenAndTheWindow) {
  const Outcome outcome = RunScript("type 7\nkey right\nstate\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string& out = outcome.out;
  EXPECT_EQ(out.rfind("{\"bWidth\":22,\"bHeight\":13,\"locate\":2,\"board\":[55,32,", 0), 0u)
      << out;
  // The "Label4" text is still there because no resize has taken place; a resize replaces it with
  // a number. The last field ends in two braces, which also pins it as the end of the whole
  // object.
  for (const char* field :
       {"\"title\":\"Kalvoro v1.00 (10進数)\"", "\"radixMode\":\"d\"", "\"resultShown\":0",
        "\"timerEnabled\":true", "\"cursorVisible\":true", "\"cursorLeft\":16", "\"cursorTop\":0",
        "\"labLocate\":\"0\"", "\"txtbWidth\":\"Label4\"", "\"clientWidth\":178",
        "\"clientHeight\":186", "\"windowState\":\"normal\"", "\"ended\":false",
        "\"resultValue\":{\"kind\":\"Empty\",\"text\":\"\"}}"}) {
    EXPECT_NE(out.find(field), std::string::npos) << field << " in " << out;
  }
}

// Minimising and restoring must not count as a resize, or the typed x would be gone from the first
// screen. The real resize does clear it: 320 by 168 pixels at 8 by 14 a cell gives 40 columns and
// 12 rows, with the position back at 0.
TEST(HeadlessWindowTest, ResizeRebuildsTheGridAndMinimisingKeepsIt) {
  const Outcome outcome =
      RunScript("type x\nminimize\nrestore\nscreen\nresize 320 168\nstate\nscreen\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The first screen fills entries 0 to 12, `state` is entry 13 and the second screen starts at
  // 14.
  const std::vector<std::string> lines = ScreenLines(outcome.out);
  EXPECT_EQ(lines[0], "x                    ¶");
  EXPECT_NE(lines[13].find("\"bWidth\":40,\"bHeight\":12,\"locate\":0"), std::string::npos);
  EXPECT_NE(lines[13].find("\"txtbWidth\":\"40\",\"txtbHeight\":\"12\""), std::string::npos);
  EXPECT_EQ(lines[14], std::string(39, ' ') + "¶");
}

// The cursor starts visible and a tick flips it. One tick hides it, and two more show and hide it
// again, so the second answer would be true if the count were ignored.
TEST(HeadlessWindowTest, TicksBlinkTheCursor) {
  const Outcome outcome = RunScript("tick\nstate\ntick 2\nstate\n");
  const std::vector<std::string> lines = ScreenLines(outcome.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"cursorVisible\":false"), std::string::npos);
  EXPECT_NE(lines[1].find("\"cursorVisible\":false"), std::string::npos);
}

// The dropped characters do not move the position either: the d typed under mode 2 lands in the
// first cell.
TEST(HeadlessWindowTest, AnInputMethodThatIsOnDropsTypedCharacters) {
  const Outcome outcome = RunScript("ime 1\ntype abc\nime 2\ntype d\nscreen\n");
  EXPECT_EQ(ScreenLines(outcome.out)[0], "d                    ¶");
}

// Input after a close is ignored without an error, so the status stays 0. The position stays at 1,
// where the a left it, and the width at its starting 178. The comma after the 1 keeps the search
// from matching 10 or more.
TEST(HeadlessWindowTest, AfterCloseKeysAreIgnoredButOutputStillAnswers) {
  const Outcome outcome = RunScript("type a\nclose\ntype b\nkey right\nresize 400 400\nstate\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("\"ended\":true"), std::string::npos);
  EXPECT_NE(outcome.out.find("\"locate\":1,"), std::string::npos);
  EXPECT_NE(outcome.out.find("\"clientWidth\":178"), std::string::npos);
}

// Where to probe a picture at one pixel ratio. Apart from the scale, the values are in device
// pixels and written out instead of computed in the test, so that rounding is checked as well.
struct PngCase {
  double scale;
  QSize size;
  QPoint insideCursor;  // device pixels
  // The first pixel column of the vertical border line to the right of the grid.
  int line1X;
  int afterLine1;  // where the margin starts
};

// Pictures go into a folder of the test's own: CTest runs tests as separate programs at the same
// time, and a fixed name in a shared folder may be left by a run as another user.
class PictureFolder {
 protected:
  // Gives a path inside the temporary folder as UTF-8 text, ready to be put into a `png` command.
  std::string PathOf(const char* name) const { return folder.filePath(name).toStdString(); }

  // Removed with its contents when the fixture goes. GoogleTest makes a new fixture for every
  // test, so no two tests share it. Creating it can fail, so a test that writes pictures checks
  // isValid() first.
  QTemporaryDir folder;
};

// PictureFolder is not itself a GoogleTest fixture. That lets it be added beside TestWithParam
// here and beside Test in the selection tests without a second Test base.
class PngTable : public ::testing::TestWithParam<PngCase>, public PictureFolder {};

// In device pixels at the runner's ratio, as the window shows the client on such a screen.
TEST_P(PngTable, PngWritesTheClientAreaAsSeen) {
  const PngCase& c = GetParam();
  ASSERT_TRUE(folder.isValid());
  const std::string path = PathOf("screen.png");
  const Outcome outcome = RunScript("type 1\npng " + path + "\n", c.scale);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // Reads the file back from disk, so the check covers the written picture and not something still
  // in memory. An image that is missing or cannot be decoded is null.
  QImage picture(QString::fromStdString(path));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), c.size);
  // The cursor block over cell 1 inverts the black cell to white.
  EXPECT_EQ(picture.pixelColor(c.insideCursor), QColor(Qt::white));
  // Row 50 lies below the typed text and the cursor at all three ratios. The first and last pixel
  // of the line and the first one after it are probed, which fixes its width: at ratio 1.5 it
  // covers columns 264 and 265.
  EXPECT_EQ(picture.pixelColor(c.line1X, 50), ClientCanvas::BorderLineColor());
  EXPECT_EQ(picture.pixelColor(c.afterLine1 - 1, 50), ClientCanvas::BorderLineColor());
  EXPECT_EQ(picture.pixelColor(c.afterLine1, 50), QColor(Qt::black));
}

// The rows scale the values of ratio 1: at 1.5 the client's 178 by 186 becomes 267 by 279. The
// line starts after 22 cells of 8 pixels, at 176, and ends before 177; times 1.5 that is 264 and
// 265.5, rounded up to 266. The cursor point (12, 7) is the middle of cell 1, which spans 8 to 15
// across, and becomes (18, 11).
INSTANTIATE_TEST_SUITE_P(Ratios, PngTable,
                         ::testing::Values(PngCase{1, {178, 186}, {12, 7}, 176, 177},
                                           PngCase{1.5, {267, 279}, {18, 11}, 264, 266},
                                           PngCase{2, {356, 372}, {24, 14}, 352, 354}));

// Counts and codes outside their range are refused, not clamped. A picture that cannot be written
// is treated as a bad line with status 2, unlike lost output or a failed settings save, which end
// with 3.
TEST(HeadlessWindowTest, BadWindowCommandsNameTheirLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"resize 10\n",
       "kalvoro-headless: line 1: 'resize' needs a width and a height from 0 to 8192 pixels\n"},
      {"resize 100000 10\n",
       "kalvoro-headless: line 1: 'resize' needs a width and a height from 0 to 8192 pixels\n"},
      {"key sideways\n",
       "kalvoro-headless: line 1: 'key' needs left, up, right, down, insert, delete or a key "
       "code\n"},
      {"press x\n", "kalvoro-headless: line 1: 'press' needs a code from -32768 to 32767\n"},
      {"press 40000\n", "kalvoro-headless: line 1: 'press' needs a code from -32768 to 32767\n"},
      {"tick -1\n", "kalvoro-headless: line 1: 'tick' takes a count from 0 to 1000000\n"},
      {"type\n", "kalvoro-headless: line 1: 'type' needs a text: type TEXT\n"},
      {"state now\n", "kalvoro-headless: line 1: 'state' takes no argument\n"},
      {"close x\n", "kalvoro-headless: line 1: 'close' takes no argument\n"},
      {"png\n", "kalvoro-headless: line 1: 'png' needs a file\n"},
      {"png /nonexistent-folder/x.png\n",
       "kalvoro-headless: line 1: cannot write '/nonexistent-folder/x.png'\n"},
      {"reset now\n", "kalvoro-headless: line 1: 'reset' takes no argument\n"},
  };
  for (const auto& [script, message] : cases) {
    const Outcome outcome = RunScript(script);
    EXPECT_EQ(outcome.status, 2) << script;
    EXPECT_EQ(outcome.err, message);
  }
}

}  // namespace
}  // namespace kalvoro

namespace kalvoro {
namespace {

// As RunScript, but with a store that the caller keeps, so its file and write count can be read
// after the runner is gone. Leaving out the area stands for running without a screen.
Outcome RunWithSettings(const std::string& script, RecordingSettingsStore& store,
                        std::optional<PixelRect> availableArea = std::nullopt) {
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in(script);
  HeadlessScript runner(out, err, &store, 1.0, availableArea);
  const int status = runner.Run(in);
  return Outcome{status, out.str(), err.str()};
}

// An output that takes no more than `room` bytes, as a full disk or a closed pipe does.
class CappedOutput : public std::streambuf {
 public:
  // No buffer is set up, so every character written goes through overflow() and the limit holds to
  // the exact byte.
  explicit CappedOutput(std::size_t room) : room_(room) {}
  const std::string& Taken() const { return taken_; }

 protected:
  // Called with end-of-file there is no character to store, and the answer only has to differ from
  // end-of-file to mean success. When the room is used up, returning end-of-file makes the stream
  // that writes here go bad, which is how a writer can notice the loss.
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (taken_.size() >= room_) return traits_type::eof();
    taken_.push_back(static_cast<char>(c));
    return c;
  }

 private:
  std::size_t room_;
  std::string taken_;
};

// The same behind a buffer, as a file or a pipe is: bytes reach the output only when the
// buffer is full or flushed, and a flush fails when they do not all fit.
class BufferedCappedOutput : public std::streambuf {
 public:
  // Offering the array as the put area makes written bytes wait there. Until a flush or the 4096th
  // byte, a writer sees no failure even when the sink has no room left.
  explicit BufferedCappedOutput(std::size_t room) : sink_(room) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  const std::string& Taken() const { return sink_.Taken(); }

 protected:
  // Reached when the buffer is full. It must be emptied first: only then does the sputc below find
  // room for the waiting character instead of calling overflow() again.
  int overflow(int c) override {
    if (Drain() != 0) return traits_type::eof();
    if (c != traits_type::eof()) sputc(static_cast<char>(c));
    return traits_type::not_eof(c);
  }
  // A flush of the stream ends here, and a result of -1 marks the stream as bad.
  int sync() override { return Drain(); }

 private:
  // Hands the waiting bytes on one at a time, so those that still fit do arrive before the
  // failure. On failure the put area is left as it was; a later flush offers the same bytes again,
  // and the sink, once full, stays full and takes none of them.
  int Drain() {
    for (const char* at = pbase(); at != pptr(); ++at) {
      if (sink_.sputc(*at) == traits_type::eof()) return -1;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return 0;
  }

  CappedOutput sink_;
  std::array<char, 4096> buffer_{};
};

// Runs a script against an unbuffered limit of `room` bytes. The buffer is declared before the
// stream that points to it, so it also outlives that stream.
Outcome RunIntoCappedOutput(const std::string& script, std::size_t room,
                            RecordingSettingsStore& store) {
  CappedOutput buffer(room);
  std::ostream out(&buffer);
  std::ostringstream err;
  std::istringstream in(script);
  HeadlessScript runner(out, err, &store);
  const int status = runner.Run(in);
  return Outcome{status, buffer.Taken(), err.str()};
}

// The answer to `eval 1`, 29 bytes with its newline. The limits of 40 bytes used below therefore
// let one such answer through and cut the second after 11 bytes.
constexpr char kEvalOne[] = "{\"kind\":\"Double\",\"text\":\"1\"}\n";

// Builds a settings file with the program's own writer, so the tests follow its format. Only the
// geometry, in twips, and the radix vary; the variables are those of a first run.
std::string StoredFile(const WindowGeometry& geometry, Radix radix) {
  std::ostringstream out;
  WriteSettings(out, geometry, radix, modState::FirstRunTable());
  return out.str();
}

// At 15 twips a pixel, 4800 by 2100 is 320 by 140 pixels, which makes 40 columns of 8 and 10 rows
// of 14. The stored radix reaches both the mode and the title.
TEST(HeadlessSettingsTest, StartsAtTheStoredSizeAndWritesOnClose) {
  RecordingSettingsStore store;
  store.file = StoredFile({4800, 2100, 100, 200}, Radix::Binary);
  const Outcome outcome = RunWithSettings("state\ntype x=5\nenter\nclose\n", store);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  for (const char* field :
       {"\"bWidth\":40,\"bHeight\":10,", "\"clientWidth\":320", "\"clientHeight\":140",
        "\"radixMode\":\"b\"", "\"title\":\"Kalvoro v1.00 (2進数)\""}) {
    EXPECT_NE(outcome.out.find(field), std::string::npos) << field;
  }
  EXPECT_EQ(store.writes, 1);
  // The file opens with the width, then height and left on one line, then the top and the radix
  // letter. The place of 100 and 200 twips is not a whole number of pixels and must still come
  // back unchanged.
  EXPECT_EQ(store.file->rfind("4800\r\n2100,100\r\n200\r\n\"b\"\r\n", 0), 0u);
  EXPECT_NE(store.file->find("\"x\"\r\n5\r\n"), std::string::npos);
}

// As a window without a window manager does, the runner gets a resize only for a stored size
// that differs from the one it starts at, and then one for each side that differs.
TEST(HeadlessSettingsTest, AStoredSizeResizesOnlyWhenItDiffers) {
  // A stored size and two pieces of `state` output. The starting size is 178 by 186 pixels, or
  // 2670 by 2790 twips, so the first case causes no resize and "Label4" stays. 3000 twips are 200
  // pixels: 25 columns across or 14 rows down, with the remainder dropped.
  struct Case {
    int widthTwips, heightTwips;
    const char* fields[2];
  };
  const Case cases[] = {
      {2670,
       2790,
       {"\"cursorVisible\":true", "\"txtbWidth\":\"Label4\",\"txtbHeight\":\"Label4\""}},
      {2670, 3000, {"\"bWidth\":22,\"bHeight\":14,", "\"txtbWidth\":\"22\",\"txtbHeight\":\"14\""}},
      {3000, 2790, {"\"bWidth\":25,\"bHeight\":13,", "\"txtbWidth\":\"25\",\"txtbHeight\":\"13\""}},
  };
  for (const Case& c : cases) {
    RecordingSettingsStore store;
    store.file = StoredFile({c.widthTwips, c.heightTwips, 1320, 2265}, Radix::Decimal);
    const Outcome outcome = RunWithSettings("state\n", store);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    for (const char* field : c.fields)
      EXPECT_NE(outcome.out.find(field), std::string::npos) << field << " in " << outcome.out;
  }
}

// A stored 1, 0 or negative size becomes one cell, 8 by 14 pixels, while the command `resize 1 1`
// gives a client of exactly 1 by 1.
TEST(HeadlessSettingsTest, StoredSizesBelowOneCellAreRaisedToItButResizeIsTakenAsGiven) {
  for (const int twips : {1, 0, -600}) {
    SCOPED_TRACE(twips);
    RecordingSettingsStore store;
    store.file = StoredFile({twips, twips, 100, 200}, Radix::Decimal);
    const Outcome outcome = RunWithSettings("state\nresize 1 1\nstate\n", store);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The end of the first `state` answer. Splitting here, and searching from here on below, keeps
    // a match in one answer from passing for the other.
    const std::size_t resized = outcome.out.find('\n');
    ASSERT_NE(resized, std::string::npos);
    const std::string loaded = outcome.out.substr(0, resized);
    for (const char* field :
         {"\"bWidth\":1,\"bHeight\":1,", "\"clientWidth\":8,", "\"clientHeight\":14,"}) {
      EXPECT_NE(loaded.find(field), std::string::npos) << field;
    }
    // A window system may give less than the minimum; the runner stands for it.
    EXPECT_NE(outcome.out.find("\"clientWidth\":1,\"clientHeight\":1,", resized),
              std::string::npos);
  }
}

// The `close` after `exit` must not save again, or there would be three writes. `vars` runs after
// the reset: x is gone, but ans still holds the 7 of the last result.
TEST(HeadlessSettingsTest, ExitWritesOnceAndResetFreesTheUserVariables) {
  RecordingSettingsStore store;
  const Outcome outcome = RunWithSettings(
      "type x=5\nenter\ntype 7\nenter\nreset\nvars\ntype exit\nenter\nclose\n", store);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(store.writes, 2);  // the reset's save and the exit's
  EXPECT_EQ(outcome.out.find("\"name\":\"x\""), std::string::npos);
  EXPECT_NE(outcome.out.find("{\"name\":\"ans\",\"kind\":\"Integer\",\"text\":\"7\"}"),
            std::string::npos);
}

// A close or exit that cannot write the file ends the script there with status 3, after what
// came before it has been written out.
TEST(HeadlessSettingsTest, AFailedCloseOrExitEndsWithStatusThree) {
  const std::pair<std::string, long> cases[] = {
      {"eval 1\ntype x=5\nenter\nclose\neval 9\n", 4},
      {"eval 1\ntype exit\nenter\neval 9\n", 3},
  };
  for (const auto& [script, line] : cases) {
    RecordingSettingsStore store;
    store.writable = false;
    const Outcome outcome = RunWithSettings(script, store);
    EXPECT_EQ(outcome.status, 3) << script;
    // The answer from before the failure must have reached the output, and `eval 9` must not have
    // run.
    EXPECT_EQ(outcome.out, kEvalOne) << script;
    EXPECT_EQ(outcome.err, "kalvoro-headless: line " + std::to_string(line) +
                               ": the settings file could not be written: " +
                               RecordingSettingsStore::kRefusedWrite + "\n");
  }
}

// The reset carries on when its save fails, as the window's does, and says so.
TEST(HeadlessSettingsTest, AFailedResetIsReportedAndTheScriptGoesOn) {
  // Unlike a failed close, this leaves the status at 0. The script has no `close`, and the single
  // message shows that reaching the end of a script makes no save of its own.
  RecordingSettingsStore store;
  store.writable = false;
  const Outcome outcome = RunWithSettings("type x=5\nenter\nreset\neval 1\n", store);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, kEvalOne);
  EXPECT_EQ(outcome.err, std::string("kalvoro-headless: line 3: the settings file could not be "
                                     "written: ") +
                             RecordingSettingsStore::kRefusedWrite + "\n");
}

// Output that cannot be written ends the script with status 3, the settings saved as a close
// saves them.
TEST(HeadlessSettingsTest, OutputThatCannotBeWrittenSavesAndEndsWithStatusThree) {
  RecordingSettingsStore store;
  const Outcome outcome =
      RunIntoCappedOutput("type x=5\nenter\nvars\ntype y=6\nenter\n", 100, store);
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.err, "kalvoro-headless: line 3: the output could not be written\n");
  EXPECT_EQ(store.writes, 1);
  ASSERT_TRUE(store.file);
  EXPECT_NE(store.file->find("\"x\"\r\n5\r\n"), std::string::npos);
  EXPECT_EQ(store.file->find("\"y\""), std::string::npos) << "nothing after it runs";

  // Found only when the last output goes out at the end, and the save failing too.
  store.writable = false;
  // Two answers need 58 bytes and 40 fit. Both failures are reported, the lost output first and
  // then the refused save, and the status is 3 for the two together.
  const Outcome atTheEnd = RunIntoCappedOutput("eval 1\neval 2\n", 40, store);
  EXPECT_EQ(atTheEnd.status, 3);
  EXPECT_EQ(atTheEnd.err, std::string("kalvoro-headless: line 2: the output could not be written\n"
                                      "kalvoro-headless: line 2: the settings file could not be "
                                      "written: ") +
                              RecordingSettingsStore::kRefusedWrite + "\n");

  // Output that fits changes nothing.
  const Outcome fits = RunIntoCappedOutput("eval 1\n", 1000, store);
  // The store still refuses writes here, so a status of 0 with no message also shows that no save
  // was tried.
  EXPECT_EQ(fits.status, 0);
  EXPECT_EQ(fits.out, kEvalOne);
  EXPECT_EQ(fits.err, "");
}

// Behind a buffer the failure is still found at the line whose output did not fit, not where
// the buffer would next have been written out, and nothing after that line runs.
TEST(HeadlessSettingsTest, ABufferedOutputFailsAtTheLineWhoseOutputDidNotFit) {
  RecordingSettingsStore store;
  BufferedCappedOutput buffer(40);
  std::ostream out(&buffer);
  std::ostringstream err;
  std::istringstream in("type x=5\nenter\neval 1\neval 2\ntype y=6\nenter\neval 3\n");
  HeadlessScript runner(out, err, &store);
  EXPECT_EQ(runner.Run(in), 3);
  EXPECT_EQ(err.str(), "kalvoro-headless: line 4: the output could not be written\n");
  ASSERT_TRUE(store.file);
  EXPECT_NE(store.file->find("\"x\"\r\n5\r\n"), std::string::npos);
  EXPECT_EQ(store.file->find("\"y\""), std::string::npos) << "nothing after it runs";
}

// A termination signal saves as a close does: the script so far reaches the file, a failed
// save ends with status 3 and says so, and after a close or exit there is nothing to save.
TEST(HeadlessSettingsTest, TerminateSavesAsACloseDoes) {
  // `writable` takes effect just before the signal; `status` is what Terminate() returns, and
  // `writes` counts saves that went through, so a refused one leaves it at 0.
  struct Case {
    const char* what;
    std::string script;
    bool writable;
    int status;
    int writes;
    std::string err;
  };
  const Case cases[] = {
      {"saved", "type x=5\nenter\n", true, 0, 1, ""},
      {"save fails", "type x=5\nenter\neval 1\n", false, 3, 0,
       std::string("kalvoro-headless: ended by a signal after line 3: the settings file could "
                   "not be written: ") +
           RecordingSettingsStore::kRefusedWrite + "\n"},
      {"already closed", "type x=5\nenter\nclose\n", true, 0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSettingsStore store;
    std::ostringstream out;
    std::ostringstream err;
    HeadlessScript runner(out, err, &store);
    // Goes line by line instead of through Run(), because Terminate() has to be called on a runner
    // stopped between two lines. An empty result from RunLine() means that the script may go on.
    std::istringstream lines(c.script);
    for (std::string line; std::getline(lines, line);)
      ASSERT_EQ(runner.RunLine(line), std::nullopt) << line;
    // Set only after the lines have run, so that the save made by Terminate() is the one that
    // meets it.
    store.writable = c.writable;
    EXPECT_EQ(runner.Terminate(), c.status);
    EXPECT_EQ(store.writes, c.writes);
    EXPECT_EQ(err.str(), c.err);
    if (c.writable) {
      ASSERT_TRUE(store.file);
      EXPECT_NE(store.file->find("\"x\"\r\n5\r\n"), std::string::npos);
    }
  }

  // Output lost before the signal is reported too, and the settings still saved.
  RecordingSettingsStore store;
  // With no room at all, the text written straight to the stream below makes it bad while no line
  // is running. Terminate() has to find that out itself, and it names the last line that ran.
  CappedOutput capped(0);
  std::ostream out(&capped);
  std::ostringstream err;
  HeadlessScript runner(out, err, &store);
  ASSERT_EQ(runner.RunLine("type x=5"), std::nullopt);
  out << "lost";
  EXPECT_EQ(runner.Terminate(), 3);
  EXPECT_EQ(err.str(), "kalvoro-headless: line 1: the output could not be written\n");
  EXPECT_EQ(store.writes, 1);
}

// The store reports the name under which it kept the earlier file. Passing it on is a notice, not
// a failure: the status stays 0 and the save still takes place.
TEST(HeadlessSettingsTest, AFileKeptAsideIsNamedOnStderr) {
  RecordingSettingsStore store;
  store.keptAsideAs = "set.ini.unreadable";
  const Outcome outcome = RunWithSettings("close\n", store);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err,
            "kalvoro-headless: the unreadable settings file was kept as set.ini.unreadable\n");
  EXPECT_EQ(store.writes, 1);
}

// A damaged file is marked in the title from the load until the end, and the copy kept aside
// before the first save is named as a damaged file's.
TEST(HeadlessSettingsTest, ADamagedFileIsMarkedAndItsKeptCopyNamed) {
  RecordingSettingsStore store;
  std::string damaged = StoredFile({2670, 2790, 1320, 2265}, Radix::Decimal);
  // A zero byte ahead of the "pi" entry is the damage. It is built as a string of length one,
  // because a literal "\0" would be taken as an empty string and change nothing.
  damaged.insert(damaged.find("\"pi\""), std::string(1, '\0'));
  store.file = damaged;
  store.keptAsideAs = "set.ini.damaged-20270104-051000";
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in("state\nclose\nstate\n");
  HeadlessScript runner(out, err, &store);
  // The damage is known from the load, before any line has run.
  EXPECT_NE(runner.SettingsLoad().DamageNotice(), "");
  ASSERT_EQ(runner.Run(in), 0) << err.str();
  const std::vector<std::string> lines = ScreenLines(out.str());
  ASSERT_EQ(lines.size(), 2u);
  // The two answers lie before and after the save that `close` makes, so a successful save must
  // not take the mark away.
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("\"title\":\"Kalvoro v1.00 (10進数) - 設定ファイル破損\","),
              std::string::npos)
        << line;
  }
  EXPECT_EQ(err.str(),
            "kalvoro-headless: the damaged settings file was kept as "
            "set.ini.damaged-20270104-051000\n");
}

// A store on which another program has just filled every free entry: each save is merged.
class FilledByAnotherStore : public RecordingSettingsStore {
 public:
  // Ignores the bytes offered and calls the merge with the other program's file instead, as if
  // that had changed in the meantime. The merged text then goes through the base's Write(), so
  // `writable` and the write count still apply.
  SettingsWriteResult WriteMerging(const std::string& bytes, const SettingsMerge& merge) override {
    (void)bytes;
    std::array<VarEntry, modState::kEntryCount> table = modState::FirstRunTable();
    // Fills every entry from the first user index to 255 with a name of its own, such as o255,
    // which leaves no free place for x or y.
    for (std::size_t i = modState::kFirstUserIndex; i < table.size(); ++i) {
      table[i] = {u"o" + EncodeUtf16(std::to_string(i)), Value::Integer(1)};
    }
    std::ostringstream theirs;
    WriteSettings(theirs, {2670, 2790, 1320, 2265}, Radix::Decimal, table);
    SettingsWriteResult result = Write(merge(theirs.str()));
    result.merged = true;
    return result;
  }

 private:
  // Widens character by character, which is right only for ASCII; the decimal digits passed in
  // are.
  static std::u16string EncodeUtf16(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
  }
};

// Variables that found no room in the file are named on stderr at every save that left them
// out, written or not, and marked in the title while they are.
TEST(HeadlessSettingsTest, VariablesLeftOutOfAFullFileAreNamedAndMarked) {
  const std::string notice =
      "kalvoro-headless: variables left out of the settings file, whose 256 entries are taken: "
      "x, y\n";
  const std::string script = "type x=5\nenter\ntype y=6\nenter\nstate\nclose\nstate\n";
  FilledByAnotherStore store;
  const Outcome outcome = RunWithSettings(script, store);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> lines = ScreenLines(outcome.out);
  // The first answer comes before any save, so its title has no mark. The second follows the
  // close, whose merge found no room.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"title\":\"Kalvoro v1.00 (10進数)\","), std::string::npos);
  EXPECT_NE(lines[1].find("\"title\":\"Kalvoro v1.00 (10進数) - 変数を保存しきれません\","),
            std::string::npos)
      << lines[1];
  EXPECT_EQ(outcome.err, notice);
  ASSERT_TRUE(store.file);
  EXPECT_NE(store.file->find("\"o255\""), std::string::npos) << "the other program's stay";

  FilledByAnotherStore refusing;
  refusing.writable = false;
  const Outcome failed = RunWithSettings(script, refusing);
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.err, notice +
                            "kalvoro-headless: line 6: the settings file could not be written: " +
                            RecordingSettingsStore::kRefusedWrite + "\n");
}

// On a screen the runner fits a stored place as the window fits its frame (the runner has none):
// wholly within the available area, in whole pixels; a stored size larger than the area is cut
// to it first. `state` shows the size and place and the file keeps them.
TEST(HeadlessSettingsTest, OnAScreenAStoredPlaceAndSizeComeWithinTheAvailableArea) {
  // The stored values are in twips and the expected ones in pixels, 15 twips to a pixel. The area
  // is given as left, top, width and height.
  struct Case {
    const char* what;
    PixelRect area;
    int widthTwips, heightTwips, leftTwips, topTwips;
    int width, height, left, top;
  };
  // The size is cut first and the place then moved only as far as needed. At the bottom right, a
  // 200 by 240 window on 1024 by 768 ends up at 824, 528. In the panel case a top of -10 becomes
  // 24, where the area begins. When 840 pixels of height meet an area of 744, the height is cut to
  // 744 and the top has to be 24.
  const Case cases[] = {
      {"inside: kept, to the pixel", {0, 0, 1024, 768}, 3000, 3600, 1501, 2250, 200, 240, 100, 150},
      {"far off to the top-left", {0, 0, 1024, 768}, 3000, 3600, -30000, -30000, 200, 240, 0, 0},
      {"far off to the bottom-right",
       {0, 0, 1024, 768},
       3000,
       3600,
       30000,
       30000,
       200,
       240,
       824,
       528},
      {"above a panel along the top",
       {0, 24, 1024, 744},
       3000,
       3600,
       1500,
       -150,
       200,
       240,
       100,
       24},
      {"right of an area left of a panel",
       {0, 0, 900, 768},
       3000,
       3600,
       15000,
       1500,
       200,
       240,
       700,
       100},
      {"wider than the screen", {0, 0, 150, 600}, 3000, 3600, 1500, 4500, 150, 240, 0, 300},
      {"larger both ways", {0, 0, 1024, 768}, 16500, 12600, 3000, 3000, 1024, 768, 0, 0},
      {"taller than an area below a panel",
       {0, 24, 1024, 744},
       3000,
       12600,
       6000,
       0,
       200,
       744,
       400,
       24},
      {"exactly the area", {0, 0, 1024, 768}, 15360, 11520, 0, 0, 1024, 768, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSettingsStore store;
    store.file = StoredFile({c.widthTwips, c.heightTwips, c.leftTwips, c.topTwips}, Radix::Decimal);
    const Outcome outcome = RunWithSettings("state\nclose\n", store, c.area);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string shown = "\"clientWidth\":" + std::to_string(c.width) +
                              ",\"clientHeight\":" + std::to_string(c.height) +
                              ",\"left\":" + std::to_string(c.left) +
                              ",\"top\":" + std::to_string(c.top) + ",";
    EXPECT_NE(outcome.out.find(shown), std::string::npos) << shown << " in " << outcome.out;
    // With an area the file gets the fitted values, as whole pixels times 15: the stored left of
    // 1501 twips becomes pixel 100 and is written back as 1500.
    const std::string saved = std::to_string(c.width * 15) + "\r\n" +
                              std::to_string(c.height * 15) + "," + std::to_string(c.left * 15) +
                              "\r\n" + std::to_string(c.top * 15) + "\r\n";
    ASSERT_TRUE(store.file);
    EXPECT_EQ(store.file->rfind(saved, 0), 0u) << *store.file;
  }

  // Without a screen the place is kept as stored, off the screen or not.
  RecordingSettingsStore store;
  // -30001 twips are shown as -2000 pixels, but the file must keep the odd twip. Only fitting to
  // an area rounds what is stored.
  store.file = StoredFile({3000, 3600, -30001, 30000}, Radix::Decimal);
  const Outcome outcome = RunWithSettings("state\nclose\n", store);
  EXPECT_NE(outcome.out.find("\"left\":-2000,\"top\":2000,"), std::string::npos) << outcome.out;
  EXPECT_EQ(store.file->rfind("3000\r\n3600,-30001\r\n30000\r\n", 0), 0u);
}

// The runner's title is the window's: marked from a save that failed (a reset's, after which
// the script goes on) until one succeeds.
TEST(HeadlessSettingsTest, WhileTheLastSaveFailedTheTitleIsMarked) {
  RecordingSettingsStore store;
  store.writable = false;
  const Outcome outcome = RunWithSettings("state\nreset\nstate\n", store);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The end of the first answer. The unmarked title has to come before it and the marked one after
  // it; a title that is not found gives npos, which fails the first of these checks too.
  const std::size_t second = outcome.out.find('\n');
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(outcome.out.find("\"title\":\"Kalvoro v1.00 (10進数)\","), second);
  EXPECT_NE(outcome.out.find("\"title\":\"Kalvoro v1.00 (10進数) - 保存できません\",", second),
            std::string::npos)
      << outcome.out;
}

}  // namespace
}  // namespace kalvoro

namespace kalvoro {
namespace {

class HeadlessSelectionTest : public ::testing::Test, public PictureFolder {};

// The script leaves "1234*5" in row 0 and " 6170" in row 1. Corners may be given backwards: 1 4 to
// 0 2 reads from row 0, column 2, to row 1, column 4. Blanks at a row's end and the ¶ are left
// out, so the whole grid gives 13 rows joined by 12 line breaks. `copy result` does not depend on
// the selection and still answers after a key has ended it.
TEST_F(HeadlessSelectionTest, SelectCopiesCellsInReadingOrderAndAKeyEndsIt) {
  const Outcome outcome = RunScript(
      "type 1234*5\nenter\nselect 1 1 1 4\ncopy\ncopy result\n"
      "select 1 4 0 2\ncopy\nselect 0 0 12 21\ncopy\ntype 7\ncopy\ncopy result\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "\"6170\"\n\"6170\"\n"
            "\"34*5\\n 6170\"\n"
            "\"1234*5\\n 6170\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\"\n"
            "null\n\"6170\"\n");
}

// Row 2 holds "&h00FF+1E+15", with column 3 in its first word and column 7 in the number 1E+15,
// whose inner plus does not split it. The double-click drag therefore takes both words and the
// sign between them. Dragging back from row 1, column 4, to column 1 gives "6170", and a drag that
// stays on one cell selects that cell, where a single click selects nothing.
TEST_F(HeadlessSelectionTest, ClicksAndDragsSelectAsTheWindowsMouseDoes) {
  // A click alone selects nothing; two in a row a word, three a logical line, four nothing
  // again. A drag after N clicks extends by that unit; each command is a run of its own.
  const Outcome outcome = RunScript(
      "type 1234*5\nenter\ntype &h00FF+1E+15\n"
      "click 2 3\ncopy\nclick 2 3 2\ncopy\nclick 2 3 3\ncopy\nclick 2 3 4\ncopy\n"
      "click 2 3 2\nclick 2 3\ncopy\n"
      "drag 2 2 2 7 2\ncopy\ndrag 2 2 0 9 3\ncopy\ndrag 1 4 1 1\ncopy\ndrag 1 1 1 1\ncopy\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "null\n\"&h00FF\"\n\"&h00FF+1E+15\"\nnull\n"
            "null\n"
            "\"&h00FF+1E+15\"\n\"1234*5\\n 6170\\n&h00FF+1E+15\"\n\"6170\"\n\"6\"\n");
}

TEST_F(HeadlessSelectionTest, PngShowsTheSelectionInverted) {
  ASSERT_TRUE(folder.isValid());
  const std::string plain = PathOf("unselected.png");
  const std::string selected = PathOf("selected.png");
  const Outcome outcome =
      RunScript("type 12\npng " + plain + "\nselect 0 0 0 0\npng " + selected + "\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const QImage before(QString::fromStdString(plain));
  const QImage after(QString::fromStdString(selected));
  ASSERT_EQ(before.size(), after.size());
  for (int y = 0; y < before.height(); ++y) {
    for (int x = 0; x < before.width(); ++x) {
      // The selected cell is the first one, 8 by 14 pixels at ratio 1. The mask flips red, green
      // and blue and leaves alpha alone; pixels outside the cell must be the same in both
      // pictures.
      const bool inverted = x < 8 && y < 14;
      const QRgb expected = inverted ? before.pixel(x, y) ^ 0x00ffffffu : before.pixel(x, y);
      ASSERT_EQ(after.pixel(x, y), expected) << x << "," << y;
    }
  }
}

// "4+5" in row 2 shows that CR LF made one Enter and that the tab vanished without a gap. The last
// CR evaluates x=" and leaves an error in row 5, so the second paste goes into row 6.
TEST_F(HeadlessSelectionTest, PasteDecodesJsonAndTypesWhatTheWindowWould) {
  // CR LF, LF and CR are Enter; a tab, an escaped control code and a character beyond the
  // plane are dropped.
  const Outcome outcome = RunScript(
      "paste \"2*3\\r\\n4\\t+5\\n\\u001b\\ud83d\\ude00x=\\\"\\r\"\nscreen\n"
      "paste \"\\u3042\\/\"\nscreen\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> lines = ScreenLines(outcome.out);
  ASSERT_EQ(lines.size(), 26U);
  EXPECT_EQ(lines[0].substr(0, 3), "2*3");
  EXPECT_EQ(lines[1].substr(0, 2), " 6");
  EXPECT_EQ(lines[2].substr(0, 3), "4+5");
  EXPECT_EQ(lines[3].substr(0, 2), " 9");
  EXPECT_EQ(lines[4].substr(0, 3), "x=\"");
  EXPECT_EQ(lines[5].substr(0, 9), " SN Error");
  // The second screen starts at entry 13, so this is its row 6. Four bytes are compared: three for
  // あ and one for the slash, which JSON allows to be escaped.
  EXPECT_EQ(lines[13 + 6].substr(0, 4), "あ/");
}

TEST_F(HeadlessSelectionTest, BadSelectionCommandsNameTheirLine) {
  const std::string select =
      "kalvoro-headless: line 1: 'select' needs two cells on the grid: select ROW COL ROW COL\n";
  const std::string paste =
      "kalvoro-headless: line 1: 'paste' needs a JSON string: paste \"TEXT\"\n";
  const std::string click =
      "kalvoro-headless: line 1: 'click' needs a cell on the grid and a count from 1 to 1000: "
      "click ROW COL [N]\n";
  const std::string drag =
      "kalvoro-headless: line 1: 'drag' needs two cells on the grid and a count from 1 to 1000: "
      "drag ROW COL ROW COL [N]\n";
  const std::pair<std::string, std::string> cases[] = {
      {"select\n", select},
      {"select 0 0 0\n", select},
      {"select 0 0 0 0 0\n", select},
      {"select 0 0 13 0\n", select},  // 13 rows: 0 to 12
      {"select 0 22 0 0\n", select},
      {"select -1 0 0 0\n", select},
      {"select 0 0 0 0 1\n", select},  // a count is for drag
      {"click\n", click},
      {"click 0\n", click},
      {"click 0 0 0\n", click},
      {"click 0 0 1001\n", click},
      {"click 0 0 1 1\n", click},
      {"click 13 0\n", click},
      {"drag 0 0 0\n", drag},
      {"drag 0 0 0 0 0\n", drag},
      {"drag 0 0 0 0 1 1\n", drag},
      {"drag 0 0 0 22\n", drag},
      {"copy all\n", "kalvoro-headless: line 1: 'copy' takes nothing or 'result'\n"},
      {"paste\n", paste},
      {"paste 1+2\n", paste},
      {"paste \"1+2\n", paste},
      {"paste \"a\"b\"\n", paste},
      {"paste \"\\q\"\n", paste},
      {"paste \"\\u12\"\n", paste},
      {"paste \"a\tb\"\n", paste},  // a raw control character
  };
  for (const auto& [script, message] : cases) {
    const Outcome outcome = RunScript(script);
    EXPECT_EQ(outcome.status, 2) << script;
    EXPECT_EQ(outcome.err, message) << script;
  }
}

}  // namespace
}  // namespace kalvoro
